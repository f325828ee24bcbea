#include "ringtone/warnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ringtone/ringtone.h"
#include "tests/tune.h"

namespace {

// The warning lines for a ringtone named t.txt, after checking that
// collecting them leaves the conversion as it is without.
std::string WarningsFor(const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  std::vector<uint8_t> header, track, plainHeader, plainTrack;
  std::string out, error, plainOut, plainError;
  Warnings warnings;
  bool built =
      BuildMIDI(data.data(), data.size(), header, track, out, error, &warnings);
  bool plainBuilt = BuildMIDI(data.data(), data.size(), plainHeader, plainTrack,
                              plainOut, plainError);
  EXPECT_EQ(plainBuilt, built) << text;
  EXPECT_TRUE(plainHeader == header && plainTrack == track) << text;
  EXPECT_EQ(plainOut, out) << text;
  EXPECT_EQ(plainError, error) << text;
  return FormatWarnings(data.data(), data.size(), "t.txt", warnings);
}

TEST(Warnings, NoneForRingtonesInTheUsualForm) {
  const char* const ringtones[] = {
      kTuneText.c_str(),
      "x:d=4,o=5,b=120:c, d,  e ,f\n",
      "x:d=4,o=5,b=120:c\r",
      "x: o=5 , d=8 :c",
      "x:o=5:1c,2d,4e,8f,16g,32a,b,h,c#,d#.,f#6,g#.7,a#0,",
      "x:o=5:1p,2p,4p,8p,16p,32p,p,c,b#5,e#,",
      "x:o=4,b=63,d=32:c\r\n\r\n",
      "x:d=4,o=5,b=120:p,8p\r\n",
  };
  for (const char* ringtone : ringtones)
    EXPECT_EQ("", WarningsFor(ringtone)) << ringtone;
}

TEST(Warnings, SaysWhatIsReadOtherwiseAndWhatToWrite) {
  const struct {
    const char* text;
    const char* lines;
  } cases[] = {
      // Notes.
      {"x:o=5:f_.,a_5,c",
       "conv: t.txt:1:8: warning: '_' is read as the end of the note: '_' is "
       "not a sharp here: write '#' (first of 2)\n"},
      {"x:o=5:c#d,e;f",
       "conv: t.txt:1:9: warning: 'd' is read as the end of the note: a ',' "
       "is missing before it\n"
       "conv: t.txt:1:12: warning: ';' is read as the end of the note: "
       "elements are separated by ','\n"},
      {"x:o=5:c,p.,4p5",
       "conv: t.txt:1:10: warning: '.' is read as the end of the pause: a "
       "pause cannot be dotted\n"
       "conv: t.txt:1:14: warning: '5' is read as the end of the pause: a "
       "pause has no octave\n"},
      {"x:o=5:8e6.,c#5.",
       "conv: t.txt:1:10: warning: '.' is read as the end of the note: a dot "
       "after the octave digit is not read: write 8e.6 (first of 2)\n"},
      {"x:o=5:c,x,\t,C,D",
       "conv: t.txt:1:9: warning: 'x' is passed over: notes are a to h, and p "
       "is a pause\n"
       "conv: t.txt:1:11: warning: \\x09 is passed over\n"
       "conv: t.txt:1:13: warning: 'C' is passed over: notes are lower-case "
       "letters\n"
       "conv: t.txt:1:15: warning: 'D' is passed over: notes are lower-case "
       "letters\n"},
      {"x:o=5:64p,6c,c",
       "conv: t.txt:1:7: warning: '6' is passed over: lengths are 1, 2, 4, 8, "
       "16 or 32 (first of 2)\n"},
      {"x:o=5:8,8#g4,33c",
       "conv: t.txt:1:7: warning: a length with no note or pause after it is "
       "passed over\n"
       "conv: t.txt:1:10: warning: '#' stands where a note letter belongs: it "
       "is passed over with the length before it, and '#' and '.' come after "
       "the note letter\n"
       "conv: t.txt:1:14: warning: \"33\" is read as the length 32: lengths "
       "are 1, 2, 4, 8, 16 or 32\n"},
      {"x:o=5:c,\r\nd",
       "conv: t.txt:1:9: warning: the notes end at this carriage return: the "
       "text after it is not read\n"},
      {"x:o=5:c,\nd",
       "conv: t.txt:1:9: warning: the notes go on after this line break: the "
       "next line is read as notes\n"},
      {"x:o=5:X,\r\n",
       "conv: t.txt:1:7: warning: 'X' is passed over\n"
       "conv: t.txt:1:7: warning: the ringtone has no notes\n"},
      // A suggestion quotes only the note's own bytes.
      {"x:o=5:3\nc5.,d",
       "conv: t.txt:1:7: warning: \"3\\x0a\" is read as the length 32: "
       "lengths are 1, 2, 4, 8, 16 or 32\n"
       "conv: t.txt:2:3: warning: '.' is read as the end of the note: a dot "
       "after the octave digit is not read: write c.5\n"},
      {"x:o=5:p#,c",
       "conv: t.txt:1:8: warning: '#' is read as the end of the pause: a "
       "pause has no sharp\n"},
      {"x:o=5:c\n\rd",
       "conv: t.txt:2:1: warning: the notes end at this carriage return: the "
       "text after it is not read\n"},
      // Settings.
      {"x:o=5,x=1,O=4:c",
       "conv: t.txt:1:7: warning: 'x' in the settings is passed over: "
       "settings are written d=4,o=5,b=120\n"
       "conv: t.txt:1:11: warning: 'O' is not read as a setting: keys are "
       "lower-case: write o\n"},
      {"x:o=5,d = 8,b 90:c",
       "conv: t.txt:1:8: warning: 'd' is followed by ' ', not '=': the byte "
       "after a key is skipped, so this reads as d=0\n"
       "conv: t.txt:1:14: warning: 'b' is followed by ' ', not '=': the byte "
       "after a key is skipped, so this reads as b=90\n"},
      {"x:o=5,b=,d=-2:c",
       "conv: t.txt:1:9: warning: b has no number: 63 is used\n"
       "conv: t.txt:1:12: warning: d is read as -2, which means 4\n"},
      {"x:o=5,b=4294967296:c",
       "conv: t.txt:1:9: warning: b is read as 0, which means 63\n"},
      // The b of "bpm" is read as a key, and its separator 'p'.
      {"x:o=5,b=90bpm,d=8x:c",
       "conv: t.txt:1:11: warning: b is given more than once: the last one "
       "counts\n"
       "conv: t.txt:1:11: warning: \"bpm\" after b=90 is read as more "
       "settings: write only the number\n"
       "conv: t.txt:1:18: warning: \"x\" after d=8 is passed over: write only "
       "the number\n"},
      {"x:o=5,o=6:c",
       "conv: t.txt:1:7: warning: o is given more than once: the last one "
       "counts\n"},
      {"x:d=4:c",
       "conv: t.txt:1:3: warning: the settings have no o: notes without an "
       "octave digit are in octave 0, below any melody\n"},
      // A key is read wherever it stands, even behind a byte passed over.
      {"x:d=4,xo=5:c",
       "conv: t.txt:1:7: warning: 'x' in the settings is passed over: "
       "settings are written d=4,o=5,b=120\n"},
      {"Artist: Song:d=4,o=5:c",
       "conv: t.txt:1:7: warning: the name seems to hold a ':': the settings "
       "are read from \" Song\", and the rest as notes\n"
       "conv: t.txt:1:15: warning: '=' is read as the end of the note: "
       "elements are separated by ','\n"
       "conv: t.txt:1:16: warning: a length with no note or pause after it is "
       "passed over\n"
       "conv: t.txt:1:18: warning: 'o' is passed over: notes are a to h, and "
       "p is a pause\n"
       "conv: t.txt:1:19: warning: '=' is passed over\n"
       "conv: t.txt:1:20: warning: '5' is passed over: lengths are 1, 2, 4, 8, "
       "16 or 32\n"
       "conv: t.txt:1:21: warning: ':' is passed over\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.lines, WarningsFor(c.text)) << c.text;
}

TEST(Warnings, CountLinesEndedByCarriageReturnLineFeedOrBoth) {
  EXPECT_EQ(
      "conv: t.txt:1:8: warning: the notes go on after this line break: the "
      "next line is read as notes (first of 2)\n"
      "conv: t.txt:3:1: warning: 'C' is passed over: notes are lower-case "
      "letters\n",
      WarningsFor("x:o=5:c\rd\rC"));
  EXPECT_EQ(
      "conv: t.txt:1:9: warning: the notes go on after this line break: the "
      "next line is read as notes (first of 3)\n"
      "conv: t.txt:4:1: warning: 'C' is passed over: notes are lower-case "
      "letters\n",
      WarningsFor("x:o=5:c,\nd,\n\nC"));
  EXPECT_EQ(
      "conv: t.txt:1:8: warning: the notes go on after this line break: the "
      "next line is read as notes\n"
      "conv: t.txt:2:3: warning: the notes end at this carriage return: the "
      "text after it is not read\n",
      WarningsFor("x:o=5:c\r\nd,\r\n\r\nC"));
}

TEST(Warnings, ShowOnlyPrintableBytesAndAtMostTwentyLines) {
  EXPECT_EQ(
      "conv: t.txt:1:7: warning: \\x1b is passed over\n"
      "conv: t.txt:1:9: warning: \\xff is passed over\n",
      WarningsFor("x:o=5:\x1b,\xff,c"));

  std::string many = "x:o=5:c";
  const std::string bytes = "ijklmnoqrstuvwxyz!$%&()*+";
  for (char byte : bytes)
    many += std::string(",") + byte;
  std::string lines = WarningsFor(many);
  EXPECT_EQ(21, std::count(lines.begin(), lines.end(), '\n')) << lines;
  // The twentieth line is the third of the non-letters.
  EXPECT_NE(std::string::npos,
            lines.find("conv: t.txt:1:47: warning: '%' is passed over\n"
                       "conv: t.txt: warning: 5 more warnings left out\n"))
      << lines;
  EXPECT_EQ('\n', lines.back());
}

}  // namespace
