/*
 * Tests the file helpers against real files in a temporary directory: where FindExtension puts the
 * extension, which bytes EqualIgnoringCase folds, that LoadFile returns whole files and refuses
 * missing, empty and directory inputs, and that a shrinking mapped file ends a child process.
 */
#include "app/files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/write.h"

#include "tests/temp_dir.h"
#include "tests/test_util.h"

namespace {

// A dot at index 0 never counts, and slashes are not treated as separators, so "dir.txt/tune"
// yields "txt/tune".
TEST(FindExtension, TakesTheLastDotAfterTheFirstCharacter) {
  const struct {
    const char* name;
    const char* extension;  // nullptr: none
  } cases[] = {
      {"song.mid", "mid"},
      {"a.b.txt", "txt"},
      {"tune.TxT", "TxT"},
      {".txt", nullptr},
      {"song", nullptr},
      {"x.", ""},
      {"sub/.txt", "txt"},
      {"dir.txt/tune", "txt/tune"},
      {"./tune.txt", "txt"},
      {"", nullptr},
      {"..", ""},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    size_t at = FindExtension(name);
    if (c.extension == nullptr)
      EXPECT_EQ(std::string::npos, at) << name;
    else
      EXPECT_EQ(c.extension, name.substr(at)) << name;
  }
}

TEST(EqualIgnoringCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualIgnoringCase("mid", "MID"));
  EXPECT_TRUE(EqualIgnoringCase("Mid", "mID"));
  EXPECT_FALSE(EqualIgnoringCase("midi", "MID"));
  EXPECT_FALSE(EqualIgnoringCase("mi", "MID"));
  // 0xC9 and 0xE9 differ only in bit 0x20, as cases do, but are not ASCII letters; the letters
  // after them are hex escapes because a plain d would lengthen the escape.
  EXPECT_FALSE(EqualIgnoringCase("m\xC9\x64", "M\xE9\x44"));
  EXPECT_FALSE(EqualIgnoringCase("[", "{"));
}

class Files : public TempDir {};

// Small files are read, large ones mapped: both whole.
TEST_F(Files, LoadsTheWholeFile) {
  // The sizes straddle the 1 << 20 mapping threshold: one byte below is read, while exactly at it
  // and beyond are mapped, and the NUL at index 1 << 20 checks that bytes after a zero survive.
  std::string large((1 << 20) + 3, 'x');
  large[1 << 20] = '\0';
  for (const std::string& content :
       {std::string("a\0b\r\n\xFF", 6), large.substr(0, (1 << 20) - 1),
        large.substr(0, 1 << 20), large}) {
    WriteFile("in.txt", content);
    LoadedFile file = LoadFile(Path("in.txt").c_str());
    ASSERT_EQ("", file.error);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(file.bytes.get()),
                            file.size) == content)
        << content.size();
  }
}

// A large file that becomes shorter while it is used stops the run with its
// reason, and the file being written goes with it.
TEST_F(Files, StopsWhenALargeFileBecomesShorter) {
  // At 2 MiB the input is mapped, so truncating it under the child is expected to end the child
  // with status 1 and the reason on stderr, which the pipe carries back.
  WriteFile("in.txt", std::string(2 << 20, 'c'));
  int error[2];
  ASSERT_EQ(0, pipe(error));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)dup2(error[1], 2);
    LoadedFile file = LoadFile(Path("in.txt").c_str());
    NewFile out = StartNewFile(Path("out.MID"));
    Append(out, file.bytes.get(), 1);
    (void)truncate(Path("in.txt").c_str(), 0);
    volatile uint8_t touched = file.bytes.get()[file.size - 1];
    (void)touched;
    _exit(0);  // not reached: the bytes are gone
  }
  // The parent closes its write end so that read reaches end of file once the child exits.
  close(error[1]);
  std::string said;
  char buffer[256];
  ssize_t got;
  while ((got = read(error[0], buffer, sizeof buffer)) > 0)
    said.append(buffer, static_cast<size_t>(got));
  close(error[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ("conv: " + Path("in.txt") +
                ": cannot be read in full: it became shorter while it was "
                "read\n",
            said);
  // Only the input remains, so out.MID, started in the child, left nothing in the directory.
  EXPECT_EQ("in.txt", Listing());
}

TEST_F(Files, RefusesInputsWithNothingToRead) {
  WriteFile("empty.txt", "");
  std::filesystem::create_directory(Path("folder.txt"));
  const struct {
    std::string name;
    const char* error;
  } cases[] = {
      {Path("missing.txt"), "No such file or directory"},
      {Path("empty.txt"), "is empty"},
      {Path("folder.txt"), "is a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error, LoadFile(c.name.c_str()).error) << c.name;
  }
}

}  // namespace
