#include "platform/write.h"

#include <gtest/gtest.h>

#include "tests/temp_dir.h"
#include "tests/test_util.h"

namespace {

class AtomicWrite : public TempDir {};

TEST_F(AtomicWrite, WritesBlocksInOrderAndReplacesAnOldFile) {
  WriteFile("out.MID", "old contents that are longer");
  std::vector<uint8_t> first = BytesOf("head"), second = BytesOf("body");
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(
      Path("out.MID"),
      {{first.data(), first.size()}, {second.data(), second.size()}}, error))
      << error;
  EXPECT_EQ("headbody", ReadFile("out.MID"));
  EXPECT_EQ("out.MID", Listing());  // no temporary file is left
}

TEST_F(AtomicWrite, FailedWriteLeavesNothingBehind) {
  std::filesystem::create_directory(Path("out.MID"));
  std::vector<uint8_t> bytes = BytesOf("data");
  std::string error;
  EXPECT_FALSE(
      WriteFileAtomic(Path("out.MID"), {{bytes.data(), bytes.size()}}, error));
  EXPECT_EQ("Is a directory", error);
  EXPECT_EQ("out.MID", Listing());

  EXPECT_FALSE(WriteFileAtomic(Path("no/such/folder/out.MID"),
                               {{bytes.data(), bytes.size()}}, error));
  EXPECT_EQ("No such file or directory", error);
}

}  // namespace
