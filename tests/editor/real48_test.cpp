/*
 * Checks a six-byte floating-point type from text to bytes, through arithmetic and back to text.
 * The tests build their operands with R, which reports text that does not parse, and compare exact
 * bit patterns through Hex, so an error in the last bit shows even where the printed decimals
 * would hide it.
 */
#include "editor/real48.h"

#include <gtest/gtest.h>

namespace {

Real48 R(const char* text) {
  Real48 r;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // return.
  EXPECT_TRUE(Real48::Parse(text, r)) << text;
  return r;
}

std::string Hex(const Real48& r) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : r.ToBytes()) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// For example 10 is 1.25 x 2^3: the exponent byte is 129 + 3 = 0x84, and the fraction 0.25 of 128
// gives 0x20 in the last byte.
TEST(Real48, KnownValuesHaveTheirBitPatterns) {
  struct Case {
    const char* text;
    const char* hex;  // exponent byte first, sign in the top bit of the last byte
  } cases[] = {
      {"0", "000000000000"},   {"1", "810000000000"},   {"-1", "810000000080"},
      {"0.5", "800000000000"}, {"10", "840000000020"},  {"100", "870000000048"},
      {"0.1", "7DCDCCCCCC4C"}, {"1E3", "8A000000007A"}, {"3", "820000000040"},
  };
  for (const auto& c : cases) {
    Real48 r = R(c.text);
    EXPECT_EQ(Hex(r), c.hex) << c.text;
    EXPECT_EQ(Hex(Real48::FromBytes(r.ToBytes())), c.hex) << c.text;
  }
}

TEST(Real48, QuotientsRoundToNearestInTheLastBit) {
  // 1/3 = 1.0101...b x 2^-2: the 40th bit onwards is 1010..., so it rounds up.
  EXPECT_EQ(Hex(R("1") / R("3")), "7FABAAAAAA2A");
  EXPECT_EQ(Hex(R("2") / R("3")), "80ABAAAAAA2A");
  // The parsed decimal must round to the same last bit as the quotient.
  EXPECT_EQ(R("1") / R("3"), R("0.333333333333333333"));
}

// The product 123456789012000 lies between 2^46 and 2^47, where 40 significant bits step by 128;
// the nearest multiple is 123456789011968, hence the odd last digits.
TEST(Real48, ArithmeticAndFixedPointText) {
  struct Case {
    const char *a, op, *b, *fixed;
  } cases[] = {
      {"1", '/', "3", "0.3333333333"},
      {"2", '/', "3", "0.6666666667"},
      {"10", '/', "4", "2.5000000000"},
      {"2", '+', "3", "5.0000000000"},
      {"2", '-', "3", "-1.0000000000"},
      // About 12 significant digits: the format's own rounding shows beyond them.
      {"12345", '/', "7", "1763.5714285709"},
      {"99999", '/', "7", "14285.5714285672"},
      {"0.1", '+', "0.2", "0.3000000000"},
      {"123456789012", '*', "1000", "123456789011968.0000000000"},
      {"-50", '*', "0.1", "-5.0000000000"},
  };
  for (const auto& c : cases) {
    Real48 a = R(c.a), b = R(c.b), r;
    switch (c.op) {
      case '+':
        r = a + b;
        break;
      case '-':
        r = a - b;
        break;
      case '*':
        r = a * b;
        break;
      default:
        r = a / b;
        break;
    }
    EXPECT_EQ(r.Fixed(10), c.fixed) << c.a << c.op << c.b;
  }
}

TEST(Real48, ErrorsShowAsTooLongOrOverflowed) {
  // Division by zero raises nothing; the result itself carries the mark.
  EXPECT_TRUE((R("1") / R("0")).Overflowed());
  std::string big = (R("1000000000000000")).Fixed(10);  // 10^15: 16 digits before the point
  // 16 digits, the point and 10 decimals.
  EXPECT_EQ(big.size(), 27u);
}

TEST(Real48, ParseRejectsWhatIsNotANumber) {
  Real48 r;
  // Digits may be absent on one side of the point but not on both, and an exponent letter needs
  // digits after it.
  for (const char* bad : {"", "-", ".", "1.2.3", "12a", "1E", "--1"})
    EXPECT_FALSE(Real48::Parse(bad, r)) << bad;
  for (const char* good : {"0.", " 5", "-0", "+7", ".5", "1e-3"})
    EXPECT_TRUE(Real48::Parse(good, r)) << good;
}

TEST(Real48, CompareOrdersValues) {
  EXPECT_TRUE(R("-2") < R("1"));
  EXPECT_FALSE(R("1") < R("1"));
  EXPECT_TRUE(R("0.1") < R("0.2"));
  EXPECT_EQ(R("-0"), R("0"));
}

}  // namespace
