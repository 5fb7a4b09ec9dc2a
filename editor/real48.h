// The 48-bit real of the calculator: an 8-bit exponent biased by 129 (0 means zero), a sign
// bit and a 39-bit fraction with a hidden leading one, about 11 to 12 significant decimal
// digits. Arithmetic works on the format itself with integer operations and rounds to
// nearest (ties to even) in the last bit, so results are those of the format, not of a
// wider type.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Real48 {
 public:
  using Bytes = std::array<uint8_t, 6>;  // exponent first, sign in bit 7 of the last byte

  Real48() = default;  // zero
  static Real48 FromBytes(const Bytes& bytes);
  static Real48 FromInt(int64_t value);
  Bytes ToBytes() const;

  // Decimal text: blanks, optional sign, digits with an optional point, optional exponent
  // ("E-3"). False for anything else.
  static bool Parse(std::string_view text, Real48& out);
  // Fixed point with `decimals` digits after the point, rounded half away from zero;
  // "-" in front of negative values. An overflowed value gives a text of 40 "9" digits,
  // longer than any display.
  std::string Fixed(int decimals) const;

  bool IsZero() const { return exp_ == 0 && !overflow_; }
  bool Overflowed() const { return overflow_; }
  bool Negative() const { return negative_; }
  double ToDouble() const;  // for diagnostics and tests only

  friend Real48 operator+(const Real48& a, const Real48& b);
  friend Real48 operator-(const Real48& a, const Real48& b);
  friend Real48 operator*(const Real48& a, const Real48& b);
  // Division by zero gives an overflowed value; callers test for zero first.
  friend Real48 operator/(const Real48& a, const Real48& b);
  friend bool operator==(const Real48& a, const Real48& b);
  friend bool operator<(const Real48& a, const Real48& b);

 private:
  using Wide = unsigned __int128;
  static constexpr int kBias = 129;
  static constexpr int kFractionBits = 39;

  // value = m * 2^e2, rounded into the format.
  static Real48 Pack(bool negative, Wide m, int e2, bool sticky = false);
  int Exp2() const { return exp_ - kBias - kFractionBits; }  // of the 40-bit significand

  bool negative_ = false;
  bool overflow_ = false;
  int exp_ = 0;        // biased exponent, 0 for zero
  uint64_t mant_ = 0;  // 40 bits with the hidden one at bit 39
};
