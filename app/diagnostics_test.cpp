#include "app/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ringtone/ringtone.h"

namespace {

std::vector<uint8_t> Data(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Lines(const std::string& text, const Excerpts* excerpts = nullptr) {
  std::vector<uint8_t> data = Data(text);
  Conversion c = ConvertRingtone(data.data(), data.size());
  return FormatWarnings(data.data(), data.size(), "dir/t.txt", c.warnings,
                        excerpts);
}

TEST(FormatWarnings, OneLineEachAsCompilersPrintThem) {
  EXPECT_EQ("", Lines("x:d=4,o=5,b=120:c,d"));
  EXPECT_EQ(
      "dir/t.txt:1:7: warning: \"a_5\" plays a5, not a#5: write a#5 (first "
      "of 2)\n"
      "dir/t.txt:1:16: warning: \"8h\" plays c6, the note above b5: if h "
      "means b, write 8b\n",
      Lines("x:o=5:a_5,c_5, 8h"));
}

TEST(FormatWarnings, ShowsTheFirstTwentyInTextOrderThenCountsTheRest) {
  // Each element draws a warning of its own kind; the settings' warnings
  // are made after the reader has taken them all, the end of the notes
  // last of all.
  const std::string notes =
      "a_5,8e6.,c.6.,4p.,c10,c#d,8h,b#,C,x,64p,33c,8,#d,\x7f,e,";
  std::string text =
      "x:o=5,b=3,d=5,o=5,o=6,q=1:" + notes + "\nf,y:d=4,o=5:g,c,\r\nrest";
  std::string lines = Lines(text);
  ASSERT_EQ(21, std::count(lines.begin(), lines.end(), '\n')) << lines;
  EXPECT_NE(std::string::npos, lines.find("dir/t.txt:1:80: warning: \"f\" on "
                                          "the next line"))
      << lines;
  std::vector<size_t> columns;
  for (size_t at = lines.find("t.txt:1:"); at != std::string::npos;
       at = lines.find("t.txt:1:", at + 1))
    columns.push_back(std::stoul(lines.substr(at + 8)));
  EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end())) << lines;
  EXPECT_EQ(std::string::npos, lines.find("\"rest\"")) << lines;
  std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
  EXPECT_EQ("dir/t.txt: warning: 1 more warning left out\n", last);
}

TEST(FormatWarnings, CountsLinesAsThePositionsOfTheWarningsDo) {
  // Lines counted once along the text for all warnings give each warning
  // the line and column PositionOf gives it, whatever ends the lines.
  for (const char* text :
       {"x:o=5:c\rd\rC", "x:o=5:c,\nd,\n\nC,E", "x:o=5:c,d\r\ne,f_,x\r\nC",
        "x:o=5:c\n\rd", "x:o=5:c\nd\r\ne\rC\rE"}) {
    std::vector<uint8_t> data = Data(text);
    Conversion c = ConvertRingtone(data.data(), data.size());
    ASSERT_TRUE(c.ok) << text;
    ASSERT_FALSE(c.warnings.empty()) << text;
    std::string expected;
    for (const Warning& warning : c.warnings) {
      TextPosition at =
          PositionOf(data.data(), data.size(), warning.places[0].offset);
      expected += "dir/t.txt:" + std::to_string(at.line) + ":" +
                  std::to_string(at.column) + ": warning: " + warning.message +
                  (warning.count > 1
                       ? " (first of " + std::to_string(warning.count) + ")"
                       : "") +
                  "\n";
    }
    EXPECT_EQ(expected, Lines(text)) << text;
  }
}

TEST(Excerpt, ShowsTheLineAndMarksThePlace) {
  const std::string text = "x:o=5:c,d,a_5,e\r\nf";
  std::vector<uint8_t> data = Data(text);
  // Place "a_5" at offset 10 on a line that starts at 0.
  EXPECT_EQ(
      "  x:o=5:c,d,a_5,e\n"
      "            ^~~\n",
      Excerpt(data.data(), data.size(), {10, 3}, 0, 80, false));
  EXPECT_EQ(
      "  x:o=5:c,d,a_5,e\n"
      "            \x1b[1;32m^~~\x1b[0m\n",
      Excerpt(data.data(), data.size(), {10, 3}, 0, 80, true));
  // Bytes that are not printable are shown as \xNN, and the caret moves
  // with them.
  const std::string wide = "x:o=5:\x1b,C";
  data = Data(wide);
  EXPECT_EQ(
      "  x:o=5:\\x1b,C\n"
      "             ^\n",
      Excerpt(data.data(), data.size(), {8, 1}, 0, 80, false));
}

TEST(Excerpt, CutsLongLinesToTheWidthAroundThePlace) {
  std::string text = "Long:d=4,o=5,b=125:";
  for (int i = 0; i < 100; ++i)
    text += "c,";
  size_t at = text.size();
  text += "a_5";
  for (int i = 0; i < 100; ++i)
    text += ",d";
  std::vector<uint8_t> data = Data(text);
  std::string excerpt =
      Excerpt(data.data(), data.size(), {at, 3}, 0, 40, false);
  size_t lineEnd = excerpt.find('\n');
  std::string line = excerpt.substr(0, lineEnd);
  std::string caret = excerpt.substr(lineEnd + 1);
  EXPECT_EQ(40u, line.size()) << excerpt;
  EXPECT_EQ("  ...", line.substr(0, 5));
  EXPECT_EQ("...", line.substr(line.size() - 3));
  size_t mark = caret.find('^');
  ASSERT_NE(std::string::npos, mark) << excerpt;
  EXPECT_EQ("a_5", line.substr(mark, 3)) << excerpt;
  EXPECT_EQ("^~~\n", caret.substr(mark));
  EXPECT_LE(caret.size() - 1, 40u);
}

}  // namespace
