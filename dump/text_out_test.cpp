/*
 * Checks PutDecimal and PutSigned against std::to_string around every digit-count boundary, and
 * checks that a TextOut filled past its buffer many times hands all its text on in order.
 */
#include "dump/text_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Decimal(uint32_t value) {
  // Room for ten digits, and for the three bytes PutDecimal always copies for small values.
  char text[16];
  return std::string(text, PutDecimal(text, value));
}

std::string Signed(int32_t value) {
  char text[16];
  return std::string(text, PutSigned(text, value));
}

// Each way of printing changes at a digit-count boundary, so every one of
// them is checked there, one below and one above.
TEST(PutDecimal, PrintsAsToStringAtEveryDigitCountBoundary) {
  std::vector<uint32_t> values = {
      0, 1, 255, 256, 257, std::numeric_limits<uint32_t>::max()};
  for (uint64_t power = 10; power <= 1000000000; power *= 10) {
    for (uint64_t value : {power - 1, power, power + 1})
      values.push_back(static_cast<uint32_t>(value));
  }
  for (uint32_t value : values) {
    EXPECT_EQ(std::to_string(value), Decimal(value)) << value;
    // Masking the top bit keeps the value positive as int32_t, so its negation also fits.
    int32_t positive = static_cast<int32_t>(value & 0x7FFFFFFF);
    EXPECT_EQ(std::to_string(positive), Signed(positive)) << positive;
    EXPECT_EQ(std::to_string(-positive), Signed(-positive)) << -positive;
  }
  const int32_t lowest = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(std::to_string(lowest), Signed(lowest));
}

TEST(TextOut, HandsOnEverythingInOrderWhenTheBufferFills) {
  auto out = std::make_unique<TextOut>();
  std::string expected;
  for (uint32_t i = 0; i < 20000; ++i) {
    char* at = Room(*out, 16);
    at = PutDecimal(at, i);
    *at++ = '\n';
    Done(*out, at);
    expected += std::to_string(i) + "\n";
  }
  Flush(*out);
  EXPECT_EQ(expected, out->kept);
}

}  // namespace
