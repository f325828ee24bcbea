#include "platform/write.h"

#include <gtest/gtest.h>

#include "tests/temp_dir.h"
#include "tests/test_util.h"

namespace {

class AtomicWrite : public TempDir {};

TEST_F(AtomicWrite, WritesBlocksInOrderAndReplacesAnOldFile) {
  WriteFile("out.MID", "old contents that are longer");
  std::vector<uint8_t> first = BytesOf("head"), second = BytesOf("body");
  WriteResult written = WriteFileAtomic(
      Path("out.MID"),
      {{first.data(), first.size()}, {second.data(), second.size()}});
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ("headbody", ReadFile("out.MID"));
  EXPECT_EQ("out.MID", Listing());  // no temporary file is left
}

TEST_F(AtomicWrite, FailedWriteLeavesNothingBehind) {
  std::filesystem::create_directory(Path("out.MID"));
  std::vector<uint8_t> bytes = BytesOf("data");
  WriteResult written =
      WriteFileAtomic(Path("out.MID"), {{bytes.data(), bytes.size()}});
  EXPECT_FALSE(written.ok);
  EXPECT_EQ("Is a directory", written.error);
  EXPECT_EQ("out.MID", Listing());

  written = WriteFileAtomic(Path("no/such/folder/out.MID"),
                            {{bytes.data(), bytes.size()}});
  EXPECT_FALSE(written.ok);
  EXPECT_FALSE(written.exists);
  EXPECT_EQ("No such file or directory", written.error);
}

// A file written as it is made: appended, patched where already written,
// then put in place; or dropped; a patch past its end is a failure that
// leaves nothing behind.
TEST_F(AtomicWrite, WritesAFileAsItIsMade) {
  std::vector<uint8_t> head = BytesOf("MThd...."), body = BytesOf("notes"),
                       length = BytesOf("0005");
  NewFile file = StartNewFile(Path("made.MID"));
  Append(file, head.data(), head.size());
  Append(file, body.data(), body.size());
  WriteAt(file, 4, length.data(), length.size());
  Append(file, body.data(), 1);
  WriteResult written = PutInPlace(file);
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ("MThd0005notesn", ReadFile("made.MID"));

  NewFile dropped = StartNewFile(Path("dropped.MID"));
  Append(dropped, head.data(), head.size());
  Drop(dropped);

  NewFile patchedPastTheEnd = StartNewFile(Path("past.MID"));
  Append(patchedPastTheEnd, head.data(), head.size());
  WriteAt(patchedPastTheEnd, 6, length.data(), length.size());
  Append(patchedPastTheEnd, body.data(), body.size());
  written = PutInPlace(patchedPastTheEnd);
  EXPECT_FALSE(written.ok);
  EXPECT_EQ("Invalid argument", written.error);
  EXPECT_EQ("made.MID", Listing());

  NewFile nowhere = StartNewFile(Path("no/such/folder/out.MID"));
  Append(nowhere, head.data(), head.size());
  written = PutInPlace(nowhere);
  EXPECT_FALSE(written.ok);
  EXPECT_EQ("No such file or directory", written.error);
}

// A name already taken keeps what it names: a file, a folder, a link to the
// user's file under other letters (as a file system that ignores case
// shows song.txt when song.TXT is asked for), even a link to nothing.
TEST_F(AtomicWrite, KeepsWhatIsAlreadyThere) {
  WriteFile("song.txt", "the user's own ringtone");
  std::filesystem::create_symlink("song.txt", Path("song.TXT"));
  std::filesystem::create_symlink("nothing", Path("dangling.TXT"));
  std::filesystem::create_directory(Path("folder.TXT"));
  WriteFile("plain.TXT", "older");
  std::vector<uint8_t> bytes = BytesOf("new");
  for (const char* name :
       {"song.TXT", "dangling.TXT", "folder.TXT", "plain.TXT"}) {
    WriteResult written = WriteFileAtomic(
        Path(name), {{bytes.data(), bytes.size()}}, Existing::kKeep);
    EXPECT_FALSE(written.ok) << name;
    EXPECT_TRUE(written.exists) << name;
    EXPECT_EQ("File exists", written.error) << name;
  }
  EXPECT_EQ("the user's own ringtone", ReadFile("song.txt"));
  EXPECT_EQ("older", ReadFile("plain.TXT"));
  EXPECT_EQ("dangling.TXT folder.TXT plain.TXT song.TXT song.txt", Listing());

  WriteResult written = WriteFileAtomic(
      Path("new.TXT"), {{bytes.data(), bytes.size()}}, Existing::kKeep);
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ("new", ReadFile("new.TXT"));
}

}  // namespace
