#include "midi/varlen.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"

namespace {

struct VarLenCase {
  uint32_t value;
  const char* bytes;
};

const VarLenCase kCases[] = {
    {0, "00"},          {60, "3C"},         {120, "78"},
    {127, "7F"},        {128, "81 00"},     {240, "81 70"},
    {360, "82 68"},     {480, "83 60"},     {720, "85 50"},
    {960, "87 40"},     {1920, "8F 00"},    {2880, "96 40"},
    {16383, "FF 7F"},   {16384, "81 80 00"}, {2097151, "FF FF 7F"},
    {2097152, "81 80 80 00"}, {0x0FFFFFFF, "FF FF FF 7F"},
};

TEST(VarLen, WritesEachValueInTheFewestGroups) {
  for (const VarLenCase& c : kCases) {
    std::vector<uint8_t> out = {0xAA};  // bytes already there stay
    int count = WriteVarLen(c.value, out);
    std::vector<uint8_t> expected = Bytes(std::string("AA ") + c.bytes);
    EXPECT_EQ(Hex(expected), Hex(out)) << c.value;
    EXPECT_EQ(static_cast<int>(expected.size()) - 1, count) << c.value;
  }
}

TEST(VarLen, RefusesValuesBeyondFourGroupsWithoutWriting) {
  for (uint32_t value : {0x10000000u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> out;
    EXPECT_EQ(0, WriteVarLen(value, out)) << value;
    EXPECT_TRUE(out.empty()) << value;
  }
}

TEST(VarLen, ReadsBackEachValueAndStopsBehindIt) {
  for (const VarLenCase& c : kCases) {
    std::vector<uint8_t> data = Bytes(c.bytes);
    data.push_back(0x55);  // the next event's byte must not be taken
    size_t pos = 0;
    uint32_t value = 0;
    ASSERT_TRUE(ReadVarLen(data.data(), data.size(), pos, value)) << c.bytes;
    EXPECT_EQ(c.value, value) << c.bytes;
    EXPECT_EQ(data.size() - 1, pos) << c.bytes;
  }
}

TEST(VarLen, ReadsFromTheCursorAndWrapsLongQuantities) {
  struct {
    const char* bytes;
    size_t start;
    uint32_t value;
  } cases[] = {
      {"93 40", 0, 2496},
      {"00 93 40", 1, 2496},
      {"88 80 80 80 00", 0, 0x80000000u},  // five groups wrap in 32 bits
      {"81 80 80 80 80 00", 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data = Bytes(c.bytes);
    size_t pos = c.start;
    uint32_t value = 1;
    ASSERT_TRUE(ReadVarLen(data.data(), data.size(), pos, value)) << c.bytes;
    EXPECT_EQ(c.value, value) << c.bytes;
    EXPECT_EQ(data.size(), pos) << c.bytes;
  }
}

TEST(VarLen, ReportsEveryTruncation) {
  std::vector<uint8_t> data = Bytes("FF FF FF 7F");
  for (size_t size = 0; size < data.size(); ++size) {
    size_t pos = 0;
    uint32_t value;
    EXPECT_FALSE(ReadVarLen(data.data(), size, pos, value)) << size;
    EXPECT_EQ(size, pos) << size;
  }
}

}  // namespace
