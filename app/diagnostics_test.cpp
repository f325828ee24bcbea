#include "app/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ringtone/ringtone.h"

#include "tests/record.h"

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

TEST(FormatWarnings, OneLineForEachPlaceAsCompilersPrintThem) {
  EXPECT_EQ("", Lines("x:d=4,o=5,b=120:c,d"));
  // Places with the same message: the first a warning, the others notes.
  EXPECT_EQ(
      "dir/t.txt:1:7: warning: \"a_5\" plays a5, not a#5: write a#5 "
      "[underscore]\n"
      "dir/t.txt:1:11: note: the same here\n"
      "dir/t.txt:1:16: warning: \"8h\" plays c6, the note above b5: if h "
      "means b, write 8b [note-h]\n"
      "dir/t.txt:1:20: warning: \"c_5\" plays c5, not c#5: write c#5 "
      "[underscore]\n",
      Lines("x:o=5:a_5,a_5, 8h, c_5"));
  // With excerpts, each place shows the line it is on.
  Excerpts plain{80, false, false};
  std::string next = Lines("x:o=5:c,\na_5", &plain);
  EXPECT_EQ(
      "dir/t.txt:2:1: warning: \"a_5\" plays a5, not a#5: write a#5 "
      "[underscore]\n"
      "  a_5\n"
      "  ^~~\n",
      next.substr(next.find("dir/t.txt:2:1:")));
}

TEST(FormatWarnings, ColoursTheWarningTheNoteAndTheCarets) {
  Excerpts excerpts{80, true, false};
  EXPECT_EQ(
      "dir/t.txt:1:7: \x1b[1;35mwarning:\x1b[0m \"a_5\" plays a5, not a#5: "
      "write a#5 [underscore]\n"
      "  x:o=5:a_5,a_5\n"
      "        \x1b[1;32m^~~\x1b[0m\n"
      "dir/t.txt:1:11: \x1b[1;36mnote:\x1b[0m the same here\n"
      "  x:o=5:a_5,a_5\n"
      "            \x1b[1;32m^~~\x1b[0m\n",
      Lines("x:o=5:a_5,a_5", &excerpts));
  // The count of the warnings left out is a warning, that of the places
  // left out a note.
  std::vector<uint8_t> data = Data("x:o=5:a_5");
  Conversion c = ConvertRingtone(data.data(), data.size());
  std::string counted = FormatWarnings(data.data(), data.size(), "dir/t.txt",
                                       c.warnings, &excerpts, 1);
  EXPECT_EQ("dir/t.txt: \x1b[1;35mwarning:\x1b[0m 1 more warning left out\n",
            counted.substr(counted.rfind('\n', counted.size() - 2) + 1));
  std::string many = Lines("x:o=5:C,C,C,C,C,C,c", &excerpts);
  EXPECT_EQ(
      "dir/t.txt: \x1b[1;36mnote:\x1b[0m 1 more place of this warning left "
      "out\n",
      many.substr(many.rfind('\n', many.size() - 2) + 1));
}

TEST(FormatWarnings, ShowsFivePlacesOfAWarningThenCountsTheRest) {
  const struct {
    int places;
    const char* last;  // the last line
  } cases[] = {
      {5, "dir/t.txt:1:15: note: the same here\n"},
      {6, "dir/t.txt: note: 1 more place of this warning left out\n"},
      {8, "dir/t.txt: note: 3 more places of this warning left out\n"},
  };
  for (const auto& c : cases) {
    std::string text = "x:o=5:";
    for (int i = 0; i < c.places; ++i)
      text += "C,";
    text += "c";
    std::string lines = Lines(text);
    EXPECT_EQ(0u, lines.find("dir/t.txt:1:7: warning: \"C\" is not played"))
        << lines;
    EXPECT_EQ(std::min(c.places - 1, 4), [&] {
      int notes = 0;
      for (size_t at = lines.find(": note: the same here");
           at != std::string::npos;
           at = lines.find(": note: the same here", at + 1))
        ++notes;
      return notes;
    }()) << lines;
    EXPECT_EQ(c.last, lines.substr(lines.rfind('\n', lines.size() - 2) + 1))
        << lines;
  }
}

TEST(FormatWarnings, ShowsTheFirstTwentyInTextOrderThenCountsTheRest) {
  // Each element draws a warning of its own; the settings' warnings are
  // made after the reader has taken them all, the end of the notes last of
  // all.
  const std::string notes =
      "a_5,8e6.,c.6.,4p.,c10,c#d,8h,b#,C,x,64p,33c,8,#d,\x7f,e,eb,";
  std::string text =
      "x:o=5,b=3,d=5,o=5,o=6,q=1:" + notes + "\nf,y:d=4,o=5:g,c,\r\nrest";
  std::vector<uint8_t> data = Data(text);
  Conversion c = ConvertRingtone(data.data(), data.size());
  ASSERT_EQ(23u, c.warnings.size());
  std::string lines = Lines(text);
  // 20 warnings, a note for the key given again, and the count.
  ASSERT_EQ(22, std::count(lines.begin(), lines.end(), '\n')) << lines;
  EXPECT_NE(std::string::npos, lines.find("dir/t.txt:1:80: warning: \"eb\""))
      << lines;
  EXPECT_EQ(std::string::npos, lines.find("\"f\" on the next line")) << lines;
  std::vector<size_t> columns;
  for (size_t at = lines.find("t.txt:1:"); at != std::string::npos;
       at = lines.find("t.txt:1:", at + 1))
    columns.push_back(std::stoul(lines.substr(at + 8)));
  EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end())) << lines;
  EXPECT_EQ(std::string::npos, lines.find("\"rest\"")) << lines;
  std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
  EXPECT_EQ("dir/t.txt: warning: 3 more warnings left out\n", last);
  // Places past the recorded warnings are counted in too.
  const struct {
    size_t recorded;  // the first warnings recorded
    uint64_t leftOut;
    const char* last;
  } counts[] = {
      {23, 7, "dir/t.txt: warning: 10 more warnings left out\n"},
      {20, 1, "dir/t.txt: warning: 1 more warning left out\n"},
  };
  for (const auto& count : counts) {
    std::vector<Warning> recorded(
        c.warnings.begin(),
        c.warnings.begin() + static_cast<std::ptrdiff_t>(count.recorded));
    std::string counted = FormatWarnings(data.data(), data.size(), "dir/t.txt",
                                         recorded, nullptr, count.leftOut);
    EXPECT_EQ(count.last,
              counted.substr(counted.rfind('\n', counted.size() - 2) + 1));
  }
}

TEST(FormatWarnings, CountsLinesAsThePositionsOfTheWarningsDo) {
  // Lines counted once along the text for all warnings give each place
  // the line and column PositionOf gives it, whatever ends the lines.
  for (const char* text :
       {"x:o=5:c\rd\rC", "x:o=5:c,\nd,\n\nC,E", "x:o=5:c,d\r\ne,f_,x\r\nC",
        "x:o=5:c\n\rd", "x:o=5:c\nd\r\ne\rC\rE", "x:o=5:x,\ny,\r\nx,x\ry",
        // A warning after the further places of one before it, on a line
        // above them.
        "x:o=5:a_5,x,\nc,a_5"}) {
    std::vector<uint8_t> data = Data(text);
    Conversion c = ConvertRingtone(data.data(), data.size());
    ASSERT_TRUE(c.ok) << text;
    ASSERT_FALSE(c.warnings.empty()) << text;
    std::string expected;
    auto at = [&](TextSpan place) {
      TextPosition p = PositionOf(data.data(), data.size(), place.offset);
      return "dir/t.txt:" + std::to_string(p.line) + ":" +
             std::to_string(p.column) + ": ";
    };
    for (const Warning& warning : c.warnings) {
      expected += at(warning.places[0]) + "warning: " + warning.message + " [" +
                  KindName(warning.kind) + "]\n";
      for (size_t i = 1; i < warning.places.size(); ++i)
        expected += at(warning.places[i]) + "note: the same here\n";
    }
    EXPECT_EQ(expected, Lines(text)) << text;
  }
}

TEST(Excerpt, ShowsTheLineAndMarksThePlace) {
  const std::string text = "x:o=5:c,d,a_5,e\r\nf";
  std::vector<uint8_t> data = Data(text);
  // Place "a_5" at offset 10 on a line that starts at 0, shown whole
  // where it fits, even exactly.
  for (size_t width : {80, 17})
    EXPECT_EQ(
        "  x:o=5:c,d,a_5,e\n"
        "            ^~~\n",
        Excerpt(data.data(), data.size(), {10, 3}, 0, width, false))
        << width;
  EXPECT_EQ(
      "  x:o=5:c,d,a_5,e\n"
      "            \x1b[1;32m^~~\x1b[0m\n",
      Excerpt(data.data(), data.size(), {10, 3}, 0, 80, true));
  // Bytes that are not printable are shown as \xNN, and the caret moves
  // with them and marks all four columns of one.
  const std::string wide = "x:o=5:\x1b,\x7f,C\t";
  data = Data(wide);
  const struct {
    TextSpan place;
    const char* caret;
  } marks[] = {
      {{10, 1}, "                  ^\n"},
      {{8, 1}, "             ^~~~\n"},
  };
  for (const auto& mark : marks)
    EXPECT_EQ(std::string("  x:o=5:\\x1b,\\x7f,C\\x09\n") + mark.caret,
              Excerpt(data.data(), data.size(), mark.place, 0, 80, false))
        << mark.place.offset;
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
  const struct {
    size_t width;
    size_t shown;  // the columns of the excerpt's line
  } cases[] = {
      {40, 40},
      // Narrower than the marks and a few characters: those are shown.
      {10, 14},
  };
  for (const auto& c : cases) {
    std::string excerpt =
        Excerpt(data.data(), data.size(), {at, 3}, 0, c.width, false);
    size_t lineEnd = excerpt.find('\n');
    std::string line = excerpt.substr(0, lineEnd);
    std::string caret = excerpt.substr(lineEnd + 1);
    EXPECT_EQ(c.shown, line.size()) << excerpt;
    EXPECT_EQ("  <<", line.substr(0, 4));
    EXPECT_EQ(">>", line.substr(line.size() - 2));
    size_t mark = caret.find('^');
    ASSERT_NE(std::string::npos, mark) << excerpt;
    EXPECT_EQ("a_5", line.substr(mark, 3)) << excerpt;
    EXPECT_EQ("^~~\n", caret.substr(mark));
    EXPECT_LE(caret.size() - 1, c.shown);
  }
  // A place longer than the window is marked up to the cut.
  std::string excerpt =
      Excerpt(data.data(), data.size(), {at, 150}, 0, 40, false);
  size_t lineEnd = excerpt.find('\n');
  EXPECT_EQ(lineEnd - 2, excerpt.size() - 1 - lineEnd - 1) << excerpt;
}

TEST(Excerpt, ShowsUtf8AsCharactersWhereTheTerminalDoes) {
  // "Für Elise" with a stray byte 0xFF and an overlong form 0xC0 0xAF.
  const std::string text = "F\xc3\xbcr Elise:o=5:c,\xff,\xc0\xaf,C";
  std::vector<uint8_t> data = Data(text);
  EXPECT_EQ(
      "  F\xc3\xbcr Elise:o=5:c,\\xff,\\xc0\\xaf,C\n"
      "                                ^\n",
      Excerpt(data.data(), data.size(), {22, 1}, 0, 80, false, true));
  EXPECT_EQ(
      "  F\\xc3\\xbcr Elise:o=5:c,\\xff,\\xc0\\xaf,C\n"
      "                                       ^\n",
      Excerpt(data.data(), data.size(), {22, 1}, 0, 80, false, false));
  // Overlong and surrogate forms of three bytes are bytes, one by one.
  const std::string forms = "x:o=5:\xe0\x80\xaf,\xed\xa0\x80,\xe2\x82\xac,C";
  data = Data(forms);
  EXPECT_EQ(
      "  x:o=5:\\xe0\\x80\\xaf,\\xed\\xa0\\x80,\xe2\x82\xac,C\n"
      "                                   ^\n",
      Excerpt(data.data(), data.size(), {17, 1}, 0, 80, false, true));
  // The first and last characters that those lead bytes allow show as
  // themselves: U+0800, U+D7FF, U+10000 and U+10FFFF.
  const std::string edges =
      "x:o=5:\xe0\xa0\x80,\xed\x9f\xbf,\xf0\x90\x80\x80,\xf4\x8f\xbf\xbf,C";
  data = Data(edges);
  EXPECT_EQ(
      "  x:o=5:\xe0\xa0\x80,\xed\x9f\xbf,\xf0\x90\x80\x80,\xf4\x8f\xbf\xbf,C\n"
      "              ^\n",
      Excerpt(data.data(), data.size(), {19, 4}, 0, 80, false, true));
  // A character of four bytes, as a note sign, is one too; past U+10FFFF
  // there are none, nor lead bytes past 0xF4.
  const std::string four =
      "x:o=5:\xf0\x9f\x8e\xb5,\xf4\x90\x80\x80,\xf5\x80\x80\x80,C";
  data = Data(four);
  EXPECT_EQ(
      "  x:o=5:\xf0\x9f\x8e\xb5,\\xf4\\x90\\x80\\x80,"
      "\\xf5\\x80\\x80\\x80,C\n"
      "                                            ^\n",
      Excerpt(data.data(), data.size(), {21, 1}, 0, 80, false, true));
  // Cut before characters of four bytes, whole ones.
  std::string notes4;
  for (int i = 0; i < 40; ++i)
    notes4 += "\xf0\x9f\x8e\xb5";
  size_t at4 = notes4.size() + 7;
  notes4 += ":o=5:c,a_5";
  for (int i = 0; i < 30; ++i)
    notes4 += ",d";
  data = Data(notes4);
  EXPECT_EQ(
      "  \xe2\x80\xa6\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5"
      "\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5:o=5:c,a_5,d,d,d,d,d,d,d,d,d,d,"
      "\xe2\x80\xa6\n"
      "               ^~~\n",
      Excerpt(data.data(), data.size(), {at4, 3}, 0, 40, false, true));
  // Cut, with an ellipsis each side, characters counted as one column.
  std::string wide = "x:o=5:";
  for (int i = 0; i < 40; ++i)
    wide += "\xc3\xa9,";
  size_t at = wide.size();
  wide += "a_5";
  for (int i = 0; i < 40; ++i)
    wide += ",\xc3\xa9";
  data = Data(wide);
  std::string excerpt =
      Excerpt(data.data(), data.size(), {at, 3}, 0, 30, false, true);
  EXPECT_EQ(
      "  \xe2\x80\xa6\xc3\xa9,\xc3\xa9,\xc3\xa9,\xc3\xa9,a_5,\xc3\xa9,\xc3\xa9,"
      "\xc3\xa9,\xc3\xa9,\xc3\xa9,\xc3\xa9,\xc3\xa9,\xe2\x80\xa6\n"
      "           ^~~\n",
      excerpt);
  // A character at the very start of the line is whole when the window
  // reaches back to it, as a name's first letter.
  std::string first = "\xc3\x96:o=5:a_5";
  for (int i = 0; i < 40; ++i)
    first += ",d";
  data = Data(first);
  EXPECT_EQ(
      "  \xc3\x96:o=5:a_5,d,d,d,d,d,d,d,d,\xe2\x80\xa6\n"
      "        ^~~\n",
      Excerpt(data.data(), data.size(), {7, 3}, 0, 30, false, true));
}

// Ringtones whose warnings stand where excerpts are hard to cut: each
// kind's example, and lines made from `random` of words and notes in
// ASCII and UTF-8, tabs, control bytes and characters cut short, from a
// few bytes to a few hundred, one to three lines.
std::vector<std::string> ExcerptCases() {
  std::vector<std::string> texts;
  for (const WarningKindInfo& info : kWarningKinds)
    texts.emplace_back(info.example);
  const char* const pieces[] = {"c,",
                                "8d#.6,",
                                "C,",
                                "H,",
                                "8c8d,",
                                "f\xc3\xbcr ",
                                "Elise ",
                                "\xe2\x99\xaa ",
                                "\xf0\x9f\x8e\xb5,",
                                "\xe2\x99",
                                "\t",
                                "\x01",
                                "\x7f",
                                "x ",
                                "4p.,",
                                "e_,",
                                "32a5,",
                                "\xff",
                                "This is ",
                                ",",
                                " ",
                                "\r\n",
                                "\n",
                                "64e,"};
  std::mt19937 random(20261213);
  for (int n = 0; n < 150; ++n) {
    std::string text = "Tune:d=4,o=5,b=120:";
    size_t count = 1 + random() % 60;
    for (size_t i = 0; i < count; ++i)
      text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
  }
  return texts;
}

// The lines of every warning of ExcerptCases, plain and on terminals of 0,
// 10, 24 and 80 columns, with colour and without, with UTF-8 and without,
// as recorded in tests/fixtures/excerpts.recorded. Any change to a line, an
// excerpt or a caret shows here against the record. After a change meant to
// alter them, record again with CONV_RECORD_EXCERPTS=1 set while running
// this test, and read the difference before committing it.
TEST(FormatWarnings, ShowWhatTheRecordSays) {
  const struct {
    const char* name;
    bool terminal;
    Excerpts excerpts;
  } forms[] = {
      {"plain", false, {}},
      {"80 columns", true, {80, false, false}},
      {"24 columns, colour", true, {24, true, false}},
      {"10 columns, UTF-8", true, {10, false, true}},
      {"0 columns, UTF-8, colour", true, {0, true, true}},
  };
  std::string now =
      "# Written by the test FormatWarnings.ShowWhatTheRecordSays; see "
      "there.\n";
  std::vector<std::string> texts = ExcerptCases();
  for (size_t n = 0; n < texts.size(); ++n) {
    std::vector<uint8_t> data = Data(texts[n]);
    Conversion c = ConvertRingtone(data.data(), data.size());
    // The forms take turns, so that the record stays short.
    const auto& form = forms[n % std::size(forms)];
    now += "> " + std::to_string(n) + ", " + form.name + "\n";
    now += FormatWarnings(data.data(), data.size(), "t.txt", c.warnings,
                          form.terminal ? &form.excerpts : nullptr,
                          c.warningsLeftOut);
  }
  ExpectRecord("excerpts.recorded", now, "CONV_RECORD_EXCERPTS");
}

}  // namespace
