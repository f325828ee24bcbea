#include "midi/contract.h"

#include <gtest/gtest.h>

#include "dump/text_out.h"
#include "midi/layout.h"

namespace {

// The checked builds stop at a broken promise instead of reading or writing
// where they were promised they could; other builds leave the checks out.
TEST(Contracts, ABrokenPromiseStopsTheCheckedBuilds) {
#ifdef CONV_CHECKS
  const uint8_t data[4] = {0x4D, 0x54, 0x68, 0x64};
  EXPECT_EQ(0x4D546864u, GetBigEndian(data, 4, 0, 4));
  EXPECT_DEATH((void)GetBigEndian(data, 4, 1, 4), "broken promise");
  EXPECT_DEATH((void)GetBigEndian(data, 4, 5, 1), "broken promise");

  static TextOut out;
  char* room = Room(out, 8);
  Done(out, room + 8);
  room = Room(out, 8);
  EXPECT_DEATH(Done(out, room + 9), "broken promise");
  EXPECT_DEATH(Room(out, kMaxPiece + 1), "broken promise");
#else
  GTEST_SKIP() << "promises are checked in the sanitizer and fuzz builds";
#endif
}

}  // namespace
