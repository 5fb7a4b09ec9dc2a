/*
 * Does 48-bit real arithmetic with integer operations. Values come in through Parse(), FromInt()
 * or FromBytes(), the operators compute in 128-bit intermediates, and Pack() normalises and rounds
 * what they get. A finite nonzero value has bit 39 of its significand set, and the operators'
 * widths rely on that. Overflow is a flag of its own with exponent 0, so it has to be tested
 * before an exponent of 0 is taken for zero.
 */
#include "editor/real48.h"

#include <algorithm>
#include <cmath>

namespace {

using Wide = unsigned __int128;

int BitLength(Wide v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

std::string Decimal(Wide v) {
  if (v == 0) return "0";
  std::string out;
  while (v) {
    out.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Doubles a decimal digit string in place.
void DoubleDecimal(std::string& digits) {
  int carry = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = (*it - '0') * 2 + carry;
    *it = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  // The last carry is at most 1, since 9 * 2 + 1 = 19.
  if (carry) digits.insert(digits.begin(), '1');
}

}  // namespace

// A set sticky says that nonzero bits below m are already lost. It only counts when m has more
// than 40 bits, so a caller passing it must supply that many. FromInt(1) arrives as m = 1, is
// shifted to 2^39 with e2 = -39, and gets the exponent -39 + 129 + 39 = 129.
Real48 Real48::Pack(bool negative, Wide m, int e2, bool sticky) {
  Real48 r;
  if (m == 0) return r;
  int n = BitLength(m);
  if (n > 40) {
    int shift = n - 40;
    Wide rest = m & ((Wide(1) << shift) - 1);
    Wide half = Wide(1) << (shift - 1);
    m >>= shift;
    e2 += shift;
    // An exact half goes to the even neighbour, unless sticky shows that the true value lies above
    // the half.
    bool up = rest > half || (rest == half && (sticky || (m & 1)));
    // Rounding up forty one-bits gives 2^40, one bit too wide. Halving it is exact.
    if (up && ++m == (Wide(1) << 40)) {
      m >>= 1;
      ++e2;
    }
  } else if (n < 40) {
    m <<= (40 - n);
    e2 -= (40 - n);
  }
  int exp = e2 + kBias + kFractionBits;
  r.negative_ = negative;
  if (exp <= 0) return Real48{};  // below the smallest value: zero
  if (exp > 255) {
    // The sign is kept, while exponent and significand stay 0.
    r.overflow_ = true;
    return r;
  }
  r.exp_ = exp;
  r.mant_ = static_cast<uint64_t>(m);
  return r;
}

Real48 Real48::FromBytes(const Bytes& b) {
  Real48 r;
  if (b[0] == 0) return r;
  r.exp_ = b[0];
  uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = fraction << 8 | b[i];
  // Bit 39 of the stored fraction is the sign. In mant_ the implied leading one takes its place.
  r.negative_ = (fraction >> 39) & 1;
  r.mant_ = (fraction & ((uint64_t(1) << 39) - 1)) | (uint64_t(1) << 39);
  return r;
}

Real48::Bytes Real48::ToBytes() const {
  Bytes b{};
  if (exp_ == 0) return b;
  b[0] = static_cast<uint8_t>(exp_);
  uint64_t fraction = (mant_ & ((uint64_t(1) << 39) - 1)) | (uint64_t(negative_) << 39);
  for (int i = 1; i <= 5; ++i) {
    b[i] = static_cast<uint8_t>(fraction);
    fraction >>= 8;
  }
  return b;
}

Real48 Real48::FromInt(int64_t value) {
  bool negative = value < 0;
  // Negated as unsigned, because the smallest int64_t has no positive counterpart.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return Pack(negative, magnitude, 0);
}

bool Real48::Parse(std::string_view text, Real48& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  Wide digits = 0;
  int scale = 0;  // value = digits * 10^scale
  bool any = false, sticky = false, point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    any = true;
    // Below 2^100 another digit always fits. Later digits only set sticky and, before the point,
    // raise the scale, so long input loses no magnitude.
    if (digits < Wide(1) << 100) {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      if (point) --scale;
    } else {
      sticky |= c != '0';
      if (!point) ++scale;
    }
  }
  if (!any) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    int e = 0;
    bool expDigits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // The cap keeps a long exponent from overflowing int; 10000 is already far outside the
      // format's range.
      e = std::min(e * 10 + (text[i] - '0'), 10000);
      expDigits = true;
    }
    if (!expDigits) return false;
    scale += expNegative ? -e : e;
  }
  if (i != text.size()) return false;
  if (digits == 0) {
    out = Real48{};
    return true;
  }
  // Scale up exactly while the product fits, then by powers of ten in the format.
  while (scale > 0 && digits < Wide(1) << 120) {
    digits *= 10;
    --scale;
  }
  if (scale >= 0) {
    Real48 r = Pack(negative, digits, 0, sticky);
    for (; scale > 0 && !r.overflow_; --scale) r = r * FromInt(10);
    out = r;
    return true;
  }
  // digits / 10^-scale by binary long division, to 42 significant bits and a sticky bit.
  Wide divisor = 1;
  int divides = -scale;
  // Stopping at a twentieth of the maximum keeps the divisor within half of it after the last
  // step, so rest <<= 1 below cannot overflow.
  while (divides > 0 && divisor <= (~Wide(0)) / 20) {
    divisor *= 10;
    --divides;
  }
  Wide q = digits / divisor, rest = digits % divisor;
  int e2 = 0;
  // Each turn yields one more quotient bit. For "0.1" the rest goes 1, 2, 4, 8, 16, and the first
  // one-bit appears at e2 = -4. Running to 64 bits leaves Pack() enough bits below the 40 it keeps
  // for sticky to work.
  while (BitLength(q) < 64) {
    rest <<= 1;
    q <<= 1;
    --e2;
    if (rest >= divisor) {
      rest -= divisor;
      q |= 1;
    }
  }
  Real48 r = Pack(negative, q, e2, sticky || rest != 0);
  for (; divides > 0 && !r.IsZero(); --divides) r = r / FromInt(10);
  out = r;
  return true;
}

std::string Real48::Fixed(int decimals) const {
  if (overflow_) return std::string(40, '9');
  std::string digits;  // the value times 10^decimals, rounded, as decimal digits
  Wide scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  int e2 = Exp2();
  if (exp_ == 0) {
    digits = "0";
  } else if (e2 >= 0) {
    // With up to 14 decimals this product stays below 2^127. Larger exponents would not fit, so
    // they are doubled as decimal text instead.
    if (e2 <= 40) {
      digits = Decimal((Wide(mant_) << e2) * scale);
    } else {
      digits = Decimal(Wide(mant_) * scale);
      for (int i = 0; i < e2; ++i) DoubleDecimal(digits);
    }
  } else {
    int s = -e2;
    Wide product = Wide(mant_) * scale;  // below 2^40 * 10^decimals
    if (s >= 127) {
      digits = "0";
    } else {
      // Adding half of the divisor before the shift rounds halves up in magnitude: 2.5 with no
      // decimals becomes "3".
      digits = Decimal((product + (Wide(1) << (s - 1))) >> s);
    }
  }
  // Leading zeros guarantee a digit before the point: 0.05 with two decimals has the digits "5",
  // padded to "005" and split as "0.05".
  if (digits.size() <= static_cast<size_t>(decimals))
    digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string out = digits.substr(0, digits.size() - decimals);
  if (decimals > 0) out += "." + digits.substr(digits.size() - decimals);
  // A negative value that rounds to nothing loses its sign: -0.001 with two decimals gives "0.00".
  bool allZero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
  if (negative_ && !allZero) out.insert(out.begin(), '-');
  return out;
}

double Real48::ToDouble() const {
  if (overflow_) return negative_ ? -HUGE_VAL : HUGE_VAL;
  if (exp_ == 0) return 0.0;
  double v = std::ldexp(static_cast<double>(mant_), Exp2());
  return negative_ ? -v : v;
}

Real48 operator+(const Real48& a, const Real48& b) {
  if (a.overflow_ || b.overflow_) return a.overflow_ ? a : b;
  if (a.exp_ == 0) return b;
  if (b.exp_ == 0) return a;
  const Real48& big = a.exp_ >= b.exp_ ? a : b;
  const Real48& small = a.exp_ >= b.exp_ ? b : a;
  int diff = big.exp_ - small.exp_;
  if (diff > 80) return big;  // far below half a unit in the last place
  // Shifting the larger operand up rather than the smaller one down drops no bits. With diff at
  // most 80 it needs 120 bits, so the sum is exact and Pack() rounds just once.
  Wide x = Wide(big.mant_) << diff, y = small.mant_;
  int e2 = small.Exp2();
  if (big.negative_ == small.negative_) return Real48::Pack(big.negative_, x + y, e2);
  if (x == y) return Real48{};
  // With equal exponents the operand called small can still have the larger significand, and then
  // its sign wins.
  return x > y ? Real48::Pack(big.negative_, x - y, e2) : Real48::Pack(small.negative_, y - x, e2);
}

Real48 operator-(const Real48& a, const Real48& b) {
  Real48 negated = b;
  // Zero is left alone so that it never gains a sign. Overflow also has exponent 0 and needs the
  // second test.
  if (negated.exp_ != 0 || negated.overflow_) negated.negative_ = !negated.negative_;
  return a + negated;
}

Real48 operator*(const Real48& a, const Real48& b) {
  bool negative = a.negative_ != b.negative_;
  if (a.overflow_ || b.overflow_) {
    Real48 r;
    r.overflow_ = true;
    r.negative_ = negative;
    return r;
  }
  if (a.exp_ == 0 || b.exp_ == 0) return Real48{};
  return Real48::Pack(negative, Wide(a.mant_) * b.mant_, a.Exp2() + b.Exp2());
}

Real48 operator/(const Real48& a, const Real48& b) {
  bool negative = a.negative_ != b.negative_;
  if (a.overflow_ || b.IsZero()) {
    Real48 r;
    r.overflow_ = true;
    r.negative_ = negative;
    return r;
  }
  if (a.exp_ == 0 || b.overflow_) return Real48{};
  // The shift makes the quotient at least 79 bits long, so the remainder can go into sticky and
  // still round correctly.
  Wide n = Wide(a.mant_) << 80;
  Wide q = n / b.mant_;
  bool sticky = n % b.mant_ != 0;
  return Real48::Pack(negative, q, a.Exp2() - 80 - b.Exp2(), sticky);
}

bool operator==(const Real48& a, const Real48& b) {
  if (a.IsZero() && b.IsZero()) return true;
  // Normalised significands give each finite nonzero value one representation, so comparing the
  // fields is enough.
  return a.negative_ == b.negative_ && a.overflow_ == b.overflow_ && a.exp_ == b.exp_ &&
         a.mant_ == b.mant_;
}

bool operator<(const Real48& a, const Real48& b) {
  Real48 d = a - b;
  return !d.IsZero() && d.negative_;
}
