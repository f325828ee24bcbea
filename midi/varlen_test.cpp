/*
 * Tests WriteVarLen and ReadVarLen against one shared table of values and their exact bytes, which
 * covers both sides of each group boundary. Writing goes into room for exactly the longest
 * quantity. Reading is checked to stop right behind the quantity, to wrap quantities longer than
 * four groups, and to report every truncation.
 */
#include "midi/varlen.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/test_util.h"

namespace {

struct VarLenCase {
  uint32_t value;
  const char* bytes;
};

// Worked example: 480 = 3 × 128 + 96, so it is written as 0x80 | 3 = 83 and then 96 = 60. The
// pairs 127/128, 16383/16384 and 2097151/2097152 are where one more byte is needed.
const VarLenCase kCases[] = {
    {0, "00"},
    {60, "3C"},
    {120, "78"},
    {127, "7F"},
    {128, "81 00"},
    {240, "81 70"},
    {360, "82 68"},
    {480, "83 60"},
    {720, "85 50"},
    {960, "87 40"},
    {1920, "8F 00"},
    {2880, "96 40"},
    {16383, "FF 7F"},
    {16384, "81 80 00"},
    {2097151, "FF FF 7F"},
    {2097152, "81 80 80 00"},
    {0x0FFFFFFF, "FF FF FF 7F"},
};

// The table reaches the one-byte path, the two-byte path and the general loop of WriteVarLen. The
// cursor's advance, once turned into a size, must match both the bytes expected and the returned
// count.
TEST(VarLen, WritesEachValueInTheFewestGroups) {
  for (const VarLenCase& c : kCases) {
    // Room for exactly the longest quantity, so that the address sanitizer
    // sees any write past it.
    std::vector<uint8_t> room(kMaxVarLenBytes);
    uint8_t* cursor = room.data();
    int count = WriteVarLen(c.value, cursor);
    room.resize(static_cast<size_t>(cursor - room.data()));
    EXPECT_EQ(c.bytes, Hex(room)) << c.value;
    EXPECT_EQ(static_cast<int>(room.size()), count) << c.value;
  }
}

// 0x10000000 is the first value past kMaxVarLen. The check on the cursor and the untouched 0xAA
// prove that nothing is written on refusal.
TEST(VarLen, RefusesValuesBeyondFourGroupsWithoutWriting) {
  for (uint32_t value : {0x10000000u, 0xFFFFFFFFu}) {
    uint8_t room[kMaxVarLenBytes] = {0xAA, 0xAA, 0xAA, 0xAA};
    uint8_t* cursor = room;
    EXPECT_EQ(0, WriteVarLen(value, cursor)) << value;
    EXPECT_EQ(room, cursor) << value;
    EXPECT_EQ(0xAA, room[0]) << value;
  }
}

TEST(VarLen, ReadsBackEachValueAndStopsBehindIt) {
  for (const VarLenCase& c : kCases) {
    std::vector<uint8_t> data = Bytes(c.bytes);
    // 0x55 has bit 7 clear, so it would end a quantity if it were taken; `pos` must stop in front
    // of it.
    data.push_back(0x55);  // the next event's byte must not be taken
    size_t pos = 0;
    uint32_t value = 0;
    ASSERT_TRUE(ReadVarLen(data.data(), data.size(), pos, value)) << c.bytes;
    EXPECT_EQ(c.value, value) << c.bytes;
    EXPECT_EQ(data.size() - 1, pos) << c.bytes;
  }
}

// `value` starts at 1 to show that ReadVarLen clears it. "88 80 80 80 00" is 8 shifted left by 28
// bits, that is 0x80000000. One more group shifts a 1 out past bit 31, leaving 0.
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

// Every prefix of the four-byte quantity ends inside it, the empty one included, and each must
// fail with `pos` left at that prefix's end.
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
