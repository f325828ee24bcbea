#include "app/files.h"

#include <gtest/gtest.h>

#include "tests/temp_dir.h"
#include "tests/test_util.h"

namespace {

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
  EXPECT_FALSE(EqualIgnoringCase("m\xC9\x64", "M\xE9\x44"));
  EXPECT_FALSE(EqualIgnoringCase("[", "{"));
}

class Files : public TempDir {};

TEST_F(Files, LoadsTheWholeFile) {
  std::string content("a\0b\r\n\xFF", 6);
  WriteFile("in.txt", content);
  LoadedFile file = LoadFile(Path("in.txt").c_str());
  ASSERT_EQ("", file.error);
  EXPECT_EQ(
      BytesOf(content),
      std::vector<uint8_t>(file.bytes.get(), file.bytes.get() + file.size));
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
