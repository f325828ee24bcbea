#include "ringtone/warnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "midi/varlen.h"
#include "ringtone/reader.h"
#include "ringtone/report.h"
#include "ringtone/ringtone.h"
#include "tests/conversion.h"
#include "tests/record.h"
#include "tests/tune.h"

namespace {

using namespace std::literals;

// The warnings of a ringtone, one line each: "LINE:COLUMN KIND: MESSAGE",
// with " (N)" for N places of the same message, after checking that collecting
// them leaves the conversion as it is without, and that each record's places
// lie inside the text, in text order, the first first. A place is as wide as
// what its message quotes first, the next line's excepted (it is told at the
// line break before it), and a place of a warning about the settings ends
// where they do: what a terminal marks under the line is what is meant.
std::string WarningsFor(std::string_view text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  Conversion c = ConvertBothWays(data);
  size_t settingsEnd = 0;
  if (!c.warnings.empty())
    settingsEnd =
        ReadSettings(data.data(), data.size(), text.find(':') + 1, nullptr).end;
  std::string lines;
  for (const Warning& warning : c.warnings) {
    EXPECT_EQ(std::min<uint64_t>(warning.count, kMaxPlaces),
              warning.places.size());
    for (size_t i = 0; i < warning.places.size(); ++i) {
      const TextSpan& place = warning.places[i];
      EXPECT_LE(place.offset + place.length, data.size()) << text;
      if (i > 0) {
        EXPECT_LT(warning.places[i - 1].offset, place.offset) << text;
      }
      std::string_view placed(text);
      placed = placed.substr(std::min(place.offset, text.size()), place.length);
      if (warning.message[0] == '"' &&
          warning.kind != WarningKind::kNextLineRead) {
        EXPECT_EQ(0u, warning.message.rfind(Quoted(placed), 0))
            << text << ": the place " << place.offset << "+" << place.length
            << " of " << warning.message;
      }
      if (warning.kind >= WarningKind::kColonInName) {
        EXPECT_LE(place.offset + place.length, settingsEnd)
            << text << ": " << warning.message;
      }
    }
    TextPosition at =
        PositionOf(data.data(), data.size(), warning.places[0].offset);
    lines += std::to_string(at.line) + ":" + std::to_string(at.column) + " " +
             KindName(warning.kind) + ": " + warning.message;
    if (warning.count > 1)
      lines += " (" + std::to_string(warning.count) + ")";
    lines += '\n';
  }
  return lines;
}

// The text is a view so that a row may hold a NUL byte ("..."sv).
struct Case {
  std::string_view text;
  const char* lines;
};

TEST(Warnings, NoneForRingtonesInTheUsualForm) {
  const char* const ringtones[] = {
      kTuneText.c_str(),
      "x:d=4,o=5,b=120:c, d,  e ,f\n",
      "x:d=4,o=5,b=120:c\r",
      "x: o=5 , d=8 :c",
      "x:o=5:1c,2d,4e,8f,16g,32a,b,c#,d#.,f#6,g#.7,a#0,e#,",
      "x:o=5:1p,2p,4p,8p,16p,32p,p,c,b5,e#,",
      "x:o=4,b=63,d=32:c\r\n\r\n",
      "x:d=4,o=5,b=120:p,8p\r\n",
      // Nothing of these is heard otherwise than written.
      "x:d=4,o=5,b=140Bpm:c;d/e p6,4p5,p#",
      "x:o=5,d=4,o=5:c",
      // A ':' among the notes with no settings after it starts no ringtone.
      "x:d=4,o=5,b=120:c,d:e:f",
  };
  for (const char* ringtone : ringtones)
    EXPECT_EQ("", WarningsFor(ringtone)) << ringtone;
}

// Each kind's row of the table: its example draws that warning alone, with
// the message the table gives.
TEST(Warnings, OneOfEachKindAsTheTableSays) {
  std::vector<std::string> names;
  for (size_t k = 0; k < kWarningKindCount; ++k) {
    const WarningKindInfo& info = kWarningKinds[k];
    EXPECT_EQ(k, static_cast<size_t>(info.kind)) << info.name;
    EXPECT_STREQ(info.name, KindName(info.kind));
    std::string lines = WarningsFor(info.example);
    EXPECT_EQ(std::string(info.name) + ": " + info.message + "\n",
              lines.substr(lines.find(' ') + 1))
        << info.example;
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    names.emplace_back(info.name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
}

// The manual page lists each kind as the table has it: the example, its
// message and the kind's name, as roff writes them.
TEST(Warnings, TheManualPageListsEachKindAsTheTableSays) {
  std::ifstream file(std::string(CONV_SOURCE_DIR) + "/doc/conv.1");
  std::stringstream page;
  page << file.rdbuf();
  auto roff = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\\')
        out += "\\(rs";
      else if (c == '\r')
        out += "\\(rsr";
      else if (c == '\n')
        out += "\\(rsn";
      else
        out += c;
    }
    return out;
  };
  for (const WarningKindInfo& info : kWarningKinds) {
    std::string entry = ".TP\n.B \"" + roff(info.example) + "\"\n\\&" +
                        roff(info.message) + " [" + info.name + "]\n";
    EXPECT_NE(std::string::npos, page.str().find(entry)) << entry;
  }
}

// So does the README's table of kinds, in Markdown.
TEST(Warnings, TheReadmeListsEachKindAsTheTableSays) {
  std::ifstream file(std::string(CONV_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << file.rdbuf();
  auto markdown = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\r')
        out += "\\r";
      else if (c == '\n')
        out += "\\n";
      else if (c == '|')
        out += "\\|";
      else
        out += c;
    }
    return out;
  };
  for (const WarningKindInfo& info : kWarningKinds) {
    std::string row = std::string("| `") + info.name + "` | `" +
                      markdown(info.example) + "` | " + markdown(info.message) +
                      " |\n";
    EXPECT_NE(std::string::npos, readme.str().find(row)) << row;
  }
}

// Ringtones as people write and share them, each with what plays
// otherwise than it says.
TEST(Warnings, SayWhatPlaysInRingtonesAsPeopleWriteThem) {
  const Case cases[] = {
      // '_' for '#' loses the octave digit too.
      {"Spooky:d=4,o=5,b=225:2g_5,2c_6,2g_5,f_6",
       "1:22 underscore: \"2g_5\" plays g5, not g#5: write 2g#5 (2)\n"
       "1:27 underscore: \"2c_6\" plays c5, not c#6: write 2c#6\n"
       "1:37 underscore: \"f_6\" plays f5, not f#6: write f#6\n"},
      {"Ragtime:d=4,o=5,b=140:8d,8d#,8e,c6,8e,2c.6,8c6,e6,8h,d6,2c6,4p.,8d",
       "1:51 note-h: \"8h\" plays c6, the note above b5: if h means b, write "
       "8b\n"
       "1:61 dotted-pause: \"4p.\" rests a quarter, not a dotted quarter: "
       "write 4p,8p\n"},
      {"Fugue:d=8,o=5,b=90bpm:c,e,g,c6,b#,g",
       "1:15 key-in-text: \"b=90bpm\" plays at 63 beats per minute, not 90: "
       "write b=90\n"
       "1:32 note-b-sharp: \"b#\" plays b5, the same as b: for the note above "
       "b, write c6\n"},
      // The o of "Slow" is read as a key, with nothing after it.
      {"Lullaby:d=4,o=5,b=Slow:c,e,g",
       "1:17 key-in-text: the settings' \"b=Slow\" holds an o, read as o=0: "
       "every note without an octave digit is in octave 0 (MIDI 0 to 11), not "
       "5\n"
       "1:17 no-number: \"b=Slow\" has no number: it plays at 63 beats per "
       "minute\n"},
      {"March:d=9,o=6,b=2:c,e,g,16p8g4",
       "1:7 odd-length: \"d=9\": notes without a length last 213 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"
       "1:15 tempo-out-of-range: \"b=2\" plays at about 3.6 beats per minute, "
       "the slowest a MIDI file holds, not 2\n"
       "1:25 missing-comma: \"16p8g4\": a ',' is missing before \"8g4\", which "
       "plays g4 for 213 ticks, not an eighth: write 16p,8g4\n"},
      {"Typos:d=16,o=6,b=125:d65,c10,c.6.,16g#..,F#,p6,a",
       "1:22 long-octave: \"d65\" plays d6: an octave is one digit, and \"5\" "
       "is not read\n"
       "1:26 long-octave: \"c10\" plays c1: an octave is one digit, and \"0\" "
       "is not read\n"
       "1:30 extra-dot: \"c.6.\" plays c6 for a dotted 16th: a note takes one "
       "'.', before its octave\n"
       "1:35 extra-dot: \"16g#..\" plays g#6 for a dotted 16th: a note takes "
       "one '.', before its octave\n"
       "1:42 upper-case-note: \"F#\" is not played: notes are lower-case "
       "letters: write f#\n"},
      // "Bpm" after a tempo read right, and "p6", change nothing heard.
      {"Cut:d=4,o=5,b=140Bpm:c,d,e,p6,4e,4",
       "1:34 cut-off: \"4\" at the end has no note or pause after it: the "
       "ringtone seems cut off\n"},
      {"Jingle: Bells:d=8,o=5,b=112:e,e,4e",
       "1:7 colon-in-name: the name seems to hold a ':': the settings are "
       "read from \" Bells\", and \"d=8,o=5,b=112:\" as notes\n"},
      // Settings with a '=' are no name, whatever follows them.
      {"x:o=5,b=90bpm:d=8,o=6:c",
       "1:7 key-in-text: \"b=90bpm\" plays at 63 beats per minute, not 90: "
       "write b=90\n"
       "1:17 lost-length: \"8\" has no note or pause after it: it is not "
       "read\n"
       "1:19 not-a-note: \"o=6:c\" plays c5 (its c), and the rest is not read: "
       "notes are a to h, and p is a pause\n"},
      {"Intro:d=4,o=5,b=125:e,8d#,8c#murder:d=16,o=6,b=125:8p,c,d",
       "1:30 second-ringtone: \"murder:d=16,o=6,b=125:\" seems to start "
       "another ringtone: its name and settings are read as notes of this "
       "one\n"},
      // A name that reads as a note with a length, or as a pause, plays:
      // the settings after it are quoted.
      {"x:o=5:c,8e:d=4,o=5:d",
       "1:11 second-ringtone: \":d=4,o=5:\" seems to start another ringtone: "
       "its name and settings are read as notes of this one\n"},
      {"x:o=5:c,4p:d=4,o=5:e",
       "1:11 second-ringtone: \":d=4,o=5:\" seems to start another ringtone: "
       "its name and settings are read as notes of this one\n"},
      // The space before the name is a separator, not part of it; nor is
      // the note that the space ends.
      {"x:o=5:c, Next:d=4,o=5:e",
       "1:10 second-ringtone: \"Next:d=4,o=5:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"},
      {"x:o=5:c Next:d=4,o=5:e",
       "1:9 second-ringtone: \"Next:d=4,o=5:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"},
      // A name of one note letter, read as a note.
      {"x:o=5:c,e:d=4,o=5:d",
       "1:9 second-ringtone: \"e:d=4,o=5:\" seems to start another ringtone: "
       "its name and settings are read as notes of this one\n"},
      {"Medley:d=4,o=5,b=125:c,d,\nNext:d=4,o=6,b=100:e,f",
       "2:1 second-ringtone: \"Next:d=4,o=6,b=100:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"},
      // A name of 64 bytes is the longest taken for one.
      {"x:o=5:c,\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA:d=4,o=5:e",
       "2:1 second-ringtone: \"AAAAAAAAAAAAAAAAAAAAAAAA...\" seems to start "
       "another ringtone: its name and settings are read as notes of this "
       "one\n"},
      {"x:o=5:c,\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA:d=4,o=5:e",
       "1:9 next-line-read: \"AAAAAAAAAAAAAAAAAAAAAAAA...\" on the next line "
       "is "
       "read as notes too: it plays d5 and e5 (its d and e): the notes go on "
       "after a line break\n"},
      // After an empty line too.
      {"Medley:d=4,o=5,b=125:c,d,\n\nNext:d=4,o=6,b=100:e,f",
       "3:1 second-ringtone: \"Next:d=4,o=6,b=100:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"},
      {"Minuet:d=4,o=5,b=100:g,h#,a",
       "1:24 note-h: \"h#\" plays c#6, a semitone above c6: if h means b, h# "
       "is b#, write c6\n"},
      // A length of 16 is read whole, the sharp put right after the letter.
      {"Tango:d=8,o=5,b=120:16a_5,c",
       "1:21 underscore: \"16a_5\" plays a5, not a#5: write 16a#5\n"},
      {"Tango:d=8,o=5,b=120:32a_5,c",
       "1:21 underscore: \"32a_5\" plays a5, not a#5: write 32a#5\n"},
      // Settings in the usual form, but for values heard otherwise.
      {"Bass:d=4,o=0,b=120:c,e,g",
       "1:10 octave-zero: \"o=0\": every note without an octave digit is in "
       "octave 0 (MIDI 0 to 11)\n"},
      {"Trill:d=64,o=5,b=120:c,d",
       "1:7 odd-length: \"d=64\": notes without a length last 30 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"},
      // Spaces around a setting are not quoted.
      {"Swing:o=5, b=90bpm :c",
       "1:12 key-in-text: \"b=90bpm\" plays at 63 beats per minute, not 90: "
       "write b=90\n"},
      {"Swing:o=5,b=90bpm\t:c",
       "1:11 key-in-text: \"b=90bpm\" plays at 63 beats per minute, not 90: "
       "write b=90\n"},
      // Settings without '=', and a ':' among the notes with none after
      // it: no ':' in the name.
      {"Sloppy:d4,o5:c,d:e",
       "1:11 setting-not-read: \"o5\" reads as o=0: every note without an "
       "octave digit is in octave 0 (MIDI 0 to 11), not 5: write o=5\n"},
      // The digits that are not read follow from the first warning and are
      // not reported again.
      {"Echo:d=4,o=5,b=100:e555,c",
       "1:20 long-octave: \"e555\" plays e5: an octave is one digit, and "
       "\"55\" is not read\n"},
      {"Tiny:d=4,o=5,b=100:256c,d",
       "1:20 length-digit: \"256c\" plays c5 for a quarter: lengths are 1, 2, "
       "4, 8, 16 or 32\n"},
      // No fix is offered that would draw a warning of its own: "5d".
      {"Keys:d=4,o=5,b=100:c65d,e",
       "1:20 missing-comma: \"c65d\": a ',' is missing before \"5d\", which "
       "plays d5 for a quarter\n"},
      // A next line that is no notes is reported once, as a whole.
      {"Theme:d=4,o=5,b=100:c,d,e\nfrom the film",
       "1:26 next-line-read: \"from the film\" on the next line is read as "
       "notes too: it plays f5, c6 and f5 (its f, h and f): the notes go on "
       "after a line break\n"},
      {"Medley:d=4,o=5,b=125:c,d,\nHappyBirthdayToYou:d=4,o=5,b=100:e,f",
       "2:1 second-ringtone: \"HappyBirthdayToYou:d=4,o...\" seems to start "
       "another ringtone: its name and settings are read as notes of this "
       "one\n"},
      // A dotted pause is two pauses where the half is a length.
      {"Staccato:d=16,o=6,b=140:c,16p.,d",
       "1:27 dotted-pause: \"16p.\" rests a 16th, not a dotted 16th: write "
       "16p,32p\n"},
      {"Staccato:d=16,o=6,b=140:c,32p.,d",
       "1:27 dotted-pause: \"32p.\" rests a 32nd, not a dotted 32nd: a pause "
       "cannot be dotted\n"},
      // What the second ringtone's first note does is its own warning.
      {"Intro:d=4,o=5,b=100:c,Next:o=5,d=4:C,d",
       "1:23 second-ringtone: \"Next:o=5,d=4:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"
       "1:36 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lines, WarningsFor(c.text)) << c.text;
}

TEST(Warnings, QuoteBytesAsTheyCanBeSearchedFor) {
  const Case cases[] = {
      // A byte of 0x7F and others not printable are shown as \xNN.
      {"x:o=5:c,\x7f,e,\x1b",
       "1:9 not-read: \"\\x7f\" is not read\n"
       "1:13 not-read: \"\\x1b\" is not read\n"},
      // A character of two bytes in UTF-8 is one place; a byte alone is one.
      {"x:o=5:c,\xc3\xa9", "1:9 not-read: \"\\xc3\\xa9\" is not read\n"},
      {"x:o=5:c,\xc3,\xe2\x82\xac",
       "1:9 not-read: \"\\xc3\" is not read\n"
       "1:11 not-read: \"\\xe2\\x82\\xac\" is not read\n"},
      {"x:o=5:c,\xf0\x9f\x8e\xb5,d",
       "1:9 not-read: \"\\xf0\\x9f\\x8e\\xb5\" is not read\n"},
      // A surrogate and a code point past U+10FFFF are no characters: each
      // byte is told alone.
      {"x:o=5:c,\xed\xa0\x80,\xf4\x90\x80\x80",
       "1:9 not-read: \"\\xed\" is not read\n"
       "1:10 not-read: \"\\xa0\" is not read\n"
       "1:11 not-read: \"\\x80\" is not read (3)\n"
       "1:13 not-read: \"\\xf4\" is not read\n"
       "1:14 not-read: \"\\x90\" is not read\n"},
      // The first lead bytes of two and of three.
      {"x:o=5:c,\xc2\xb0,\xe0\xa4\x85,d",
       "1:9 not-read: \"\\xc2\\xb0\" is not read\n"
       "1:12 not-read: \"\\xe0\\xa4\\x85\" is not read\n"},
      // The first and last characters at the edges of the forms that are
      // none: after the overlong forms, before and after the surrogates,
      // and the last code point.
      {"x:o=5:c,\xe0\xa0\x80,\xed\x9f\xbf,\xf0\x90\x80\x80,\xf4\x8f\xbf\xbf,d",
       "1:9 not-read: \"\\xe0\\xa0\\x80\" is not read\n"
       "1:13 not-read: \"\\xed\\x9f\\xbf\" is not read\n"
       "1:17 not-read: \"\\xf0\\x90\\x80\\x80\" is not read\n"
       "1:22 not-read: \"\\xf4\\x8f\\xbf\\xbf\" is not read\n"},
      // The last overlong forms of three and of four bytes.
      {"x:o=5:c,\xe0\x9f\xbf,\xf0\x8f\xbf\xbf,d",
       "1:9 not-read: \"\\xe0\" is not read\n"
       "1:10 not-read: \"\\x9f\" is not read\n"
       "1:11 not-read: \"\\xbf\" is not read (3)\n"
       "1:13 not-read: \"\\xf0\" is not read\n"
       "1:14 not-read: \"\\x8f\" is not read\n"},
      // The last lead byte that starts no character, and the last ones of
      // two and of three bytes.
      {"x:o=5:c,\xc1\xbf,\xdf\xbf,\xef\xbf\xbf,d",
       "1:9 not-read: \"\\xc1\" is not read\n"
       "1:10 not-read: \"\\xbf\" is not read\n"
       "1:12 not-read: \"\\xdf\\xbf\" is not read\n"
       "1:15 not-read: \"\\xef\\xbf\\xbf\" is not read\n"},
      // The last control byte.
      {"x:o=5:c,\x1f,d", "1:9 not-read: \"\\x1f\" is not read\n"},
      // Also in what is missing; no fix is offered with a byte in it that
      // would be read as a separator.
      {"x:o=5:eg\xc2,f",
       "1:7 missing-comma: \"eg\\xc2\": a ',' is missing before \"g\\xc2\", "
       "whose g is not played\n"},
      // Quotes stop after 24 bytes. The d and b in the text are read as
      // 0, the default, which changes nothing.
      {"x:o=5,abcdefghijklmnopqrstuvw=1:c",
       "1:7 key-in-text: the settings' \"abcdefghijklmnopqrstuvw=...\" holds "
       "an o, read as o=0: every note without an octave digit is in octave 0 "
       "(MIDI 0 to 11), not 5\n"},
      {"x:o=5,abcdefghijklmnopqrstuv=1:c",
       "1:7 key-in-text: the settings' \"abcdefghijklmnopqrstuv=1\" holds an "
       "o, read as o=0: every note without an octave digit is in octave 0 "
       "(MIDI 0 to 11), not 5\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lines, WarningsFor(c.text)) << c.text;
}

TEST(Warnings, CountEveryPlaceOfAKind) {
  // A key given a third and a fourth time: one line, the later places.
  EXPECT_EQ(
      "1:7 repeated-key: o is given 4 times: the last, \"o=8\", counts: "
      "every note without an octave digit is in octave 8 (3)\n",
      WarningsFor("x:o=5,o=6,o=7,o=8:c"));
  // Places are kept in text order, the first thousand of them, and all
  // are counted.
  std::string many = "x:o=5:";
  for (int i = 0; i < 1500; ++i)
    many += "C,";
  std::vector<uint8_t> data(many.begin(), many.end());
  Conversion c = ConvertRingtone(data.data(), data.size());
  // That nothing plays is said too, though it follows from it.
  ASSERT_EQ(2u, c.warnings.size());
  EXPECT_EQ(WarningKind::kNoNotes, c.warnings[1].kind);
  EXPECT_EQ(1500u, c.warnings[0].count);
  ASSERT_EQ(kMaxPlaces, c.warnings[0].places.size());
  EXPECT_EQ(6u + 2 * 999, c.warnings[0].places.back().offset);
  EXPECT_EQ(1u, c.warnings[0].places.back().length);
  // Warnings past the thousandth are counted, not recorded.
  std::string distinct = "x:o=5:c";
  for (int i = 0; i < 1100; ++i)
    distinct += ",x" + std::to_string(i);
  std::vector<uint8_t> words(distinct.begin(), distinct.end());
  Conversion w = ConvertRingtone(words.data(), words.size());
  EXPECT_EQ(kMaxWarnings, w.warnings.size());
  EXPECT_EQ(100u, w.warningsLeftOut);
}

TEST(Warnings, CountLinesEndedByCarriageReturnLineFeedOrBoth) {
  const Case cases[] = {
      {"x:o=5:c\rd\rC",
       "1:8 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break\n"
       "2:2 next-line-read: \"C\" on the next line is read as notes, but none "
       "of it plays: the notes go on after a line break\n"},
      // A warning at a CR LF stands on the line the pair ends.
      {"x:o=5:c,d\r\ne,f_,x\r\n",
       "1:10 next-line-read: \"e\" on the next line is read as notes too: the "
       "notes go on after a line break\n"
       "2:3 underscore: \"f_\" plays f5, not f#5: write f#\n"
       "2:6 not-a-note: \"x\" is not played: notes are a to h, and p is a "
       "pause\n"},
      // An empty line's break is told with the one before it.
      {"x:o=5:c,\nd,\n\nC",
       "1:9 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break\n"
       "2:3 next-line-read: \"C\" on the next line is read as notes, but none "
       "of it plays: the notes go on after a line break\n"},
      {"x:o=5:c,\n\rd",
       "2:1 notes-end-early: the notes end at this carriage return: \"d\" "
       "after it is not read\n"},
      // An empty line, after a note and its CR LF, ends the notes at its CR.
      {"x:o=5:c\r\n\r\nd",
       "2:1 notes-end-early: the notes end at this carriage return: \"d\" "
       "after it is not read\n"},
      // Spaces and tabs on an empty line before the carriage return.
      {"x:o=5:c,\n\t\rd",
       "2:2 notes-end-early: the notes end at this carriage return: \"d\" "
       "after it is not read\n"},
      // A next line that starts with a pause and an octave digit is no
      // element as written: it is told whole.
      {"x:o=5:c,\np6,d",
       "1:9 next-line-read: \"p6,d\" on the next line is read as notes too: it "
       "plays a rest and d5 (its p and d): the notes go on after a line "
       "break\n"},
      // An h and a pause before a line feed: each is told of.
      {"x:o=5:c,h\nd",
       "1:9 note-h: \"h\" plays c6, the note above b5: if h means b, write b\n"
       "1:10 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break\n"},
      {"x:o=5:c,p\nd",
       "1:10 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break\n"},
      // A last line of white space is no more lines.
      {"x:o=5:c,\r\ne\r\n\t",
       "1:9 notes-end-early: the notes end at this carriage return: \"e\" "
       "after it is not read\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lines, WarningsFor(c.text)) << c.text;
}

// Hostile text of a megabyte in forms that make each warning look far
// ahead or far back: told in one pass, so that this test ends at all, with
// every place counted.
TEST(Warnings, TellHostileTextInOnePass) {
  const struct {
    std::string head;
    std::string unit;
    const char* kind;  // of the first warning
    uint64_t count;    // its places
  } cases[] = {
      // Without commas, a message looks at 32 bytes of an element, and
      // each warning tells of those.
      {"x:o=5:", "cd", "missing-comma", 30840},
      {"x:o=5:", "x", "not-a-note", 32768},
      {"x:o=5:", "c;", "", 0},
      {"x:o=5:", "C,", "upper-case-note", 524285},
      {"x:o=5:", "8 ", "lost-length", 524284},
      {"x:o=5:c", "\n", "", 0},
      {"x:o=5:c,\n", "\n", "", 0},
      {"x:o=5,", "b,", "no-number", 1},
  };
  for (const auto& c : cases) {
    std::string text = c.head;
    while (text.size() < (1 << 20))
      text += c.unit;
    if (c.head == "x:o=5,")
      text = c.head + text.substr(c.head.size()) + ":c";
    std::vector<uint8_t> data(text.begin(), text.end());
    Conversion conversion = ConvertRingtone(data.data(), data.size());
    ASSERT_TRUE(conversion.ok) << c.unit;
    if (*c.kind == '\0') {
      EXPECT_TRUE(conversion.warnings.empty() ||
                  conversion.warnings[0].kind != WarningKind::kNextLineRead ||
                  conversion.warnings[0].count == 1)
          << c.unit;
      continue;
    }
    ASSERT_FALSE(conversion.warnings.empty()) << c.unit;
    EXPECT_STREQ(c.kind, KindName(conversion.warnings[0].kind)) << c.unit;
    EXPECT_EQ(c.count, conversion.warnings[0].count) << c.unit;
  }
}

// `count` texts made from `bases` by one to three edits each, as hands and
// tools damage ringtones: a byte or a piece of text inserted, a byte
// deleted, replaced or put in capitals, a stretch written twice.
std::vector<std::string> Mutated(const std::vector<std::string>& bases,
                                 size_t count) {
  const std::string pieces[] = {
      ",", " ", "\t", "\r", "\n", "\r\n", ".", "#", "_", "b", "p", "h", "H",
      "E", "P", "x", ":", "=", "-", "+", "0", "1", "3", "4", "5", "8", "9",
      "16", "32", "64", "13", "bpm", " is", "o=", "d=", "b=", "o=9", "b=90",
      "7c", "\x01", "\xff", "\xc2\xb0", "\xe0\xa4\x85", "\xf0\x9f\x8e\xb5",
      "\xe0\xa4", "\nx:d=4,o=5,b=90:c", "99999999999999999999", "4294967297",
      "60000001", "\nfrom the film\t",
      ",Somewhere over the rainbow way up high", " \t", "\r\n\r\n",
      "x:d=4,o=5,b=120:",
      // Past the limits a message reads to: a sentence of 90 bytes, notes
      // without commas, a long name before settings.
      std::string(" and so the band played on and on all ") +
          "night long until the dawn came up over the hill",
      "cdefgabcdefgabcdefgabcdefgabcdefgabcdefg",
      std::string(",A very long name of a second ringtone ") +
          "here:d=8,o=6,b=140:"};
  std::mt19937 random(13122026);
  std::vector<std::string> texts;
  for (size_t n = 0; n < count; ++n) {
    std::string text = bases[random() % bases.size()];
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = random() % (text.size() + 1);
      size_t byte = at < text.size() ? at : text.size() - 1;
      switch (random() % 6) {
        case 0:
        case 1: text.insert(at, pieces[random() % std::size(pieces)]); break;
        case 2: text.erase(byte, 1); break;
        case 3: text[byte] = pieces[random() % std::size(pieces)][0]; break;
        case 4:
          if (text[byte] >= 'a' && text[byte] <= 'z')
            text[byte] = static_cast<char>(text[byte] - 'a' + 'A');
          break;
        default: {
          size_t length = 1 + random() % 6;
          text.insert(at, text.substr(byte, length));
        }
      }
    }
    texts.push_back(text);
  }
  return texts;
}

// Ringtones to hold every warning against the rules: each example and
// fixture, and a set generated from the forms people write, right and
// wrong, in every order.
std::vector<std::string> RingtonesToCheck() {
  // The files in the order of their names, the same on every system.
  std::vector<std::filesystem::path> files;
  for (const char* folder :
       {"/examples", "/examples/warnings", "/tests/fixtures"}) {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::string(CONV_SOURCE_DIR) + folder)) {
      if (entry.path().extension() == ".txt")
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (const std::filesystem::path& path : files) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    texts.push_back(text.str());
  }
  for (const WarningKindInfo& info : kWarningKinds)
    texts.emplace_back(info.example);
  const char* const settings[] = {
      "d=4,o=5,b=120", "o=5",         "d=8,o=6,b=90bpm", "d=4,b=120",
      "o=0",           "D=8,O=5,o=4", "d=16,o=5,o=6",    "d=3,o=5,b=2"};
  const char* const lengths[] = {"",   "",   "1", "2", "4", "8",
                                 "16", "32", "3", "6", "64"};
  const char* const letters[] = {"a", "b", "c", "d", "e", "f", "g", "h",
                                 "p", "p", "A", "C", "H", "P", "x", "i"};
  const char* const marks[] = {"",   "",  "",  "#", "_",  ".",  "b",  "#.",
                               "..", "8", "9", "0", "10", "5#", "6.", "b5"};
  const char* const separators[] = {",", ",", ",",  ", ",   "",
                                    " ", ";", "\n", "\r\n", ",\r\n"};
  std::mt19937 random(20261213);
  auto pick = [&](const auto& choices) {
    return choices[random() % std::size(choices)];
  };
  for (int n = 0; n < 3000; ++n) {
    std::string text = std::string("Tune:") + pick(settings) + ":";
    int elements = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < elements; ++e) {
      text += pick(lengths);
      text += pick(letters);
      text += pick(marks);
      if (e + 1 < elements)
        text += pick(separators);
    }
    texts.push_back(text);
  }
  // Short ones only are mutated: a long file's warnings, told again for
  // each copy, would only make the record longer.
  std::vector<std::string> bases;
  for (const std::string& text : texts) {
    if (text.size() <= 200)
      bases.push_back(text);
  }
  for (std::string& text : Mutated(bases, 1500))
    texts.push_back(std::move(text));
  return texts;
}

// What a message tells to write, if anything: the text after its last
// "write ", where that is an element or a setting rather than advice.
std::string FixIn(const std::string& message) {
  size_t at = message.rfind("write ");
  if (at == std::string::npos)
    return "";
  std::string fix = message.substr(at + 6);
  if (fix.find_first_of(" '\"") != std::string::npos)
    return "";
  return fix;
}

// Whether [offset, offset + length) and [from, to) share a byte; an empty
// place stands on its offset.
bool Overlaps(const TextSpan& place, size_t from, size_t to) {
  return place.offset < to &&
         place.offset + std::max<size_t>(place.length, 1) > from;
}

// A fix written in place of a warning's place draws no warning there that
// was not there before: of another kind, or of that kind again.
TEST(Warnings, AFixDrawsNoWarningOfItsOwn) {
  size_t fixes = 0;
  for (const std::string& text : RingtonesToCheck()) {
    std::vector<uint8_t> data(text.begin(), text.end());
    Conversion c = ConvertRingtone(data.data(), data.size());
    for (const Warning& warning : c.warnings) {
      std::string fix = FixIn(warning.message);
      if (fix.empty())
        continue;
      for (size_t p = 0; p < warning.places.size() && p < 3; ++p) {
        TextSpan place = warning.places[p];
        std::string fixed = text.substr(0, place.offset) + fix +
                            text.substr(place.offset + place.length);
        std::vector<uint8_t> bytes(fixed.begin(), fixed.end());
        Conversion after = ConvertRingtone(bytes.data(), bytes.size());
        ++fixes;
        for (const Warning& w : after.warnings) {
          if (w.kind == WarningKind::kNoNotes)
            continue;
          bool there = false;
          for (const Warning& was : c.warnings) {
            for (const TextSpan& at : was.places)
              there = there ||
                      (was.kind == w.kind &&
                       Overlaps(at, place.offset, place.offset + place.length));
          }
          for (const TextSpan& at : w.places)
            EXPECT_FALSE(
                Overlaps(at, place.offset, place.offset + fix.size()) && !there)
                << "\"" << text << "\" fixed as \"" << fixed
                << "\": " << KindName(w.kind) << ": " << w.message;
        }
      }
    }
  }
  EXPECT_GT(fixes, 1000u);
}

// A message that says text "is not played" or "is not read" is said of
// text none of whose notes plays: no note written starts inside its place.
TEST(Warnings, TextThatPlaysIsNeverCalledNotPlayed) {
  size_t said = 0;
  for (const std::string& text : RingtonesToCheck()) {
    std::vector<uint8_t> data(text.begin(), text.end());
    Conversion c =
        ConvertRingtone(data.data(), data.size(), ConvertOptions{true, true});
    for (const Warning& warning : c.warnings) {
      const std::string& m = warning.message;
      size_t close = m[0] == '"' ? m.find('"', 1) : std::string::npos;
      if (close == std::string::npos)
        continue;
      std::string after = m.substr(close + 1);
      if (after.rfind(" is not played", 0) != 0 &&
          after.rfind(" is not read", 0) != 0 &&
          after.find("none of it plays") == std::string::npos)
        continue;
      ++said;
      for (const TextSpan& place : warning.places) {
        // The next line is told of at the line break before it.
        size_t from = place.offset;
        size_t to = place.offset + place.length;
        if (warning.kind == WarningKind::kNextLineRead) {
          size_t end = text.find_first_of("\r\n", to);
          to = end == std::string::npos ? text.size() : end;
        }
        for (const TextSpan& note : c.notes)
          EXPECT_FALSE(note.offset >= from && note.offset < to)
              << text << ": " << m << " yet a note plays at " << note.offset;
      }
    }
  }
  EXPECT_GT(said, 100u);
}

// Where nothing heard differs from what the text most likely means, there
// is no warning: a setting whose every use is overridden, white space in
// the settings, and what the table of the usual form does not hold.
TEST(Warnings, NoneWhereNothingHeardDiffers) {
  const char* const ringtones[] = {
      "x:d=4,\to=5,b=120:c",
      "x:d=4,o=5,\tb=120 :c",
      "x:d=4,\no=5:c",
      "x:o=5,\vb=120:c",
      // Every note has its own octave digit, or its own length.
      "x:d=4,b=120:c5,d5",
      "x:D=8,o=5:4c,8p,16d",
      "x:o=5,o=6:c5,p",
      "x:d=4,O=5:c6,d6",
      "x:d=0,o=5:8c,4p",
      "x:d=5,o=5:2c",
      // A number behind another byte than '=' is read as written.
      "x:d:8,o=5:c",
      "x:o=5,d_8:8c",
      // Printable bytes where an element belongs are passed over as
      // separators, up to '~', the last before 0x7F.
      "x:o=5:c,~,d",
      // Only pauses: what notes would do is not heard.
      "x:o=0:p,4p",
      // A length of 1 is no default, where the settings are not as usual;
      // white space after the carriage return that ends the notes is no
      // text.
      "x:o=5, d=1:c",
      "x:d=4,o=5,b=120:c,\r\n\t",
  };
  for (const char* ringtone : ringtones)
    EXPECT_EQ("", WarningsFor(ringtone)) << ringtone;
}

// The cases of a kind at its limits and both sides of each boundary, note
// and pause, first and last letter: each as the message that is true of
// it, or none.
TEST(Warnings, KindsAtTheirLimits) {
  const Case cases[] = {
      // A setting is offered as a fix only where it plays as written; a
      // tempo beyond what the file holds is named as it plays.
      {"x:o=5,d-8:c",
       "1:7 setting-not-read: \"d-8\" reads as d=8: notes without a length "
       "last an eighth, not a quarter\n"},
      {"x:o=5,B=2:c",
       "1:7 setting-not-read: \"B=2\" is not read: keys are lower-case: it "
       "plays at 63 beats per minute, not 2\n"},
      {"x:o=5,B=3:c",
       "1:7 setting-not-read: \"B=3\" is not read: keys are lower-case: it "
       "plays at 63 beats per minute, not 3\n"},
      {"x:o=5,B=4:c",
       "1:7 setting-not-read: \"B=4\" is not read: keys are lower-case: it "
       "plays at 63 beats per minute, not 4: write b=4\n"},
      {"x:o=5,B=60000000:c",
       "1:7 setting-not-read: \"B=60000000\" is not read: keys are lower-case: "
       "it plays at 63 beats per minute, not 60000000: write b=60000000\n"},
      {"x:o=5,B=60000001:c",
       "1:7 setting-not-read: \"B=60000001\" is not read: keys are lower-case: "
       "it plays at 63 beats per minute, not 60000001\n"},
      {"x:o=5,D=64:c",
       "1:7 setting-not-read: \"D=64\" is not read: keys are lower-case: "
       "notes without a length last a quarter, not 30 ticks\n"},
      {"x:o=5,D=32:c",
       "1:7 setting-not-read: \"D=32\" is not read: keys are lower-case: "
       "notes without a length last a quarter, not a 32nd: write d=32\n"},
      {"x:O=10:c",
       "1:3 setting-not-read: \"O=10\" is not read: keys are lower-case: "
       "every note without an octave digit is in octave 0 (MIDI 0 to 11), not "
       "10\n"},
      {"x:O=9:c",
       "1:3 setting-not-read: \"O=9\" is not read: keys are lower-case: "
       "every note without an octave digit is in octave 0 (MIDI 0 to 11), not "
       "9: write o=9\n"},
      {"x:o=5,b=90,b=2:c",
       "1:12 repeated-key: b is given 2 times: the last, \"b=2\", counts: it "
       "plays at about 3.6 beats per minute, the slowest a MIDI file holds\n"},
      {"x:o=5,b=90,b=70000000:c",
       "1:12 repeated-key: b is given 2 times: the last, \"b=70000000\", "
       "counts: it plays at 60000000 beats per minute, the fastest a MIDI "
       "file holds\n"},
      {"x:o=5octave:c",
       "1:3 key-in-text: \"o=5octave\": every note without an octave digit "
       "is in octave 0 (MIDI 0 to 11), not 5: write o=5\n"},
      // A NUL after a note or a pause is a byte like any other: the name of
      // another ringtone starts with it, a comma is missing before it.
      {"x:o=5:c6\0Next:d=4,o=5:e"sv,
       "1:9 second-ringtone: \"\\x00Next:d=4,o=5:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"},
      {"x:o=5:c,p\0d"sv,
       "1:9 missing-comma: \"p\\x00d\": a ',' is missing before \"\\x00d\", "
       "which plays d5 for a quarter\n"},
      // F5 and above start no character.
      {"x:o=5:c,\xf5\x80,d",
       "1:9 not-read: \"\\xf5\" is not read\n"
       "1:10 not-read: \"\\x80\" is not read\n"},
      {"x:o=5:c,\xf5\x80\x80\x80,d",
       "1:9 not-read: \"\\xf5\" is not read\n"
       "1:10 not-read: \"\\x80\" is not read (3)\n"},
      // A default length of one tick.
      {"x:o=5,d=1000:c",
       "1:7 odd-length: \"d=1000\": notes without a length last 1 tick, "
       "which no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"},
      // The last octave, and one past it.
      {"x:o=5:b9,c9", ""},
      {"x:o=5:c10,d",
       "1:7 long-octave: \"c10\" plays c1: an octave is one digit, and \"0\" "
       "is not read\n"},
      {"x:o=5:b99,d",
       "1:7 long-octave: \"b99\" plays b9: an octave is one digit, and \"9\" "
       "is not read\n"},
      // The c above b#8 is in the last octave; the one above b#9 past it.
      {"x:o=5:b#8,c",
       "1:7 note-b-sharp: \"b#8\" plays b8, the same as b: for the note above "
       "b, write c9\n"},
      {"x:o=5:b#9,c",
       "1:7 note-b-sharp: \"b#9\" plays b9, the same as b: for the note above "
       "b\n"},
      // The longest and shortest lengths, and past them, note and pause.
      {"x:o=5:1c,32c,1p,32p,16c,16p", ""},
      {"x:o=5:1c.6.,d",
       "1:7 extra-dot: \"1c.6.\" plays c6 for a dotted whole note: a note "
       "takes one '.', before its octave\n"},
      {"x:o=5:64c,d",
       "1:7 length-digit: \"64c\" plays c5 for a quarter: lengths are 1, 2, 4, "
       "8, 16 or 32\n"},
      {"x:o=5:33p,c",
       "1:7 length-of-3: \"33p\" rests a 32nd: lengths are 1, 2, 4, 8, 16 or "
       "32\n"},
      {"x:o=5:31c,d",
       "1:7 length-of-3: \"31c\" plays c5 for a 32nd: lengths are 1, 2, 4, 8, "
       "16 or 32\n"},
      {"x:o=5:3c,d",
       "1:7 length-of-3: \"3c\" is not played: lengths are 1, 2, 4, 8, 16 or "
       "32\n"},
      // Digits that start no length, with no letter before the ',': told
      // once, though the 4 could start a length.
      {"x:o=5:c,64,d",
       "1:9 length-digit: \"64\" is not read: lengths are 1, 2, 4, 8, 16 or "
       "32\n"},
      // Of 32 such digits, the letter after them is past what the message
      // looks at: it is not said to be heard.
      {"x:o=5:c,99999999999999999999999999999999d",
       "1:9 length-digit: \"999999999999999999999999...\" is not read: "
       "lengths are 1, 2, 4, 8, 16 or 32\n"},
      // A 3 as the last byte is a length of 3 too, not a cut-off 32.
      {"x:o=5:c,3",
       "1:9 length-of-3: \"3\" is not played: lengths are 1, 2, 4, 8, 16 or "
       "32\n"},
      // First and last letters, upper case and not notes.
      {"x:o=5:a_,g_,c",
       "1:7 underscore: \"a_\" plays a5, not a#5: write a#\n"
       "1:10 underscore: \"g_\" plays g5, not g#5: write g#\n"},
      {"x:o=5:A,c",
       "1:7 upper-case-note: \"A\" is not played: notes are lower-case "
       "letters: write a\n"},
      {"x:o=5:G,c",
       "1:7 upper-case-note: \"G\" is not played: notes are lower-case "
       "letters: write g\n"},
      // H is b in German; its fix is not an h, which warns.
      {"x:o=5:a,H,c6",
       "1:9 upper-case-note: \"H\" is not played: notes are lower-case "
       "letters: if H means b, write b\n"},
      {"x:o=5:P,c",
       "1:7 upper-case-note: \"P\" is not played: notes are lower-case "
       "letters: write p\n"},
      // A note is offered as a fix only in the MIDI range: b-1 is below
      // it, c0 its first note, g10 its last and g#10 past it.
      {"x:o=-1:B,d5",
       "1:8 upper-case-note: \"B\" is not played: notes are lower-case "
       "letters\n"},
      {"x:o=0:C,d5",
       "1:7 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"},
      {"x:o=10:G,G#,d5",
       "1:8 upper-case-note: \"G\" is not played: notes are lower-case "
       "letters: write g\n"
       "1:10 upper-case-note: \"G#\" is not played: notes are lower-case "
       "letters\n"},
      {"x:o=5:I,c",
       "1:7 not-a-note: \"I\" is not played: notes are a to h, and p is a "
       "pause\n"},
      {"x:o=5:c,i",
       "1:9 not-a-note: \"i\" is not played: notes are a to h, and p is a "
       "pause\n"},
      {"x:o=5:c,z",
       "1:9 not-a-note: \"z\" is not played: notes are a to h, and p is a "
       "pause\n"},
      {"x:o=5:c,Z,d",
       "1:9 not-a-note: \"Z\" is not played: notes are a to h, and p is a "
       "pause\n"},
      // One word that is no note is no phrase, nor is one before a ','.
      {"x:o=5:c,x d,e",
       "1:9 not-a-note: \"x\" is not played: notes are a to h, and p is a "
       "pause\n"},
      {"x:o=5:c,x ,d",
       "1:9 not-a-note: \"x\" is not played: notes are a to h, and p is a "
       "pause\n"},
      // Words: what of them plays is said, never that they are not played.
      {"x:d=4,o=5,b=120:c,d,e,This is a nice song",
       "1:23 not-a-note: \"This is a nice song\" plays c6, a5, c5 and g5 (its "
       "h, a, c and g), and the rest is not read: notes are a to h, and p is "
       "a pause\n"},
      {"x:d=4,o=5,b=120:c,d,e,\nThis is a nice song",
       "1:23 next-line-read: \"This is a nice song\" on the next line is read "
       "as notes too: it plays c6, a5, c5 and g5 (its h, a, c and g): the "
       "notes go on after a line break\n"},
      {"x:o=5:c,Eb,d",
       "1:9 upper-case-note: \"Eb\" plays b5 (its b), and the rest is not "
       "read: notes are lower-case letters\n"},
      // Two words are words; a sharp that plays is named with its letter.
      {"x:o=5:c,Hi there",
       "1:9 upper-case-note: \"Hi there\" plays c6 and e5 (its h and e), and "
       "the rest is not read: notes are lower-case letters\n"},
      // A capital note before words: no fix for the note alone.
      {"x:o=5:c,C hello,d",
       "1:9 upper-case-note: \"C hello\" plays c6 (its h), and the rest is not "
       "read: notes are lower-case letters\n"},
      // A sentence is read up to 64 bytes; a pause in it is a rest.
      {"x:o=5:c,Somewhere over the rainbow",
       "1:9 not-a-note: \"Somewhere over the rainb...\" plays e5, c6, e5, "
       "e5, c6, a5 and 1 more (its e, h, e, e, h, a and 1 more), and the rest "
       "is not read: notes are a to h, and p is a pause\n"},
      {"x:o=5:c,Somewhere over the rainbow way up high",
       "1:9 not-a-note: \"Somewhere over the rainb...\" plays e5, c6, e5, "
       "e5, c6, a5 and 5 more (its e, h, e, e, h, a and 5 more), and the rest "
       "is not read: notes are a to h, and p is a pause\n"},
      // Past 64 bytes the phrase ends with the word that reaches them; the
      // words after it are told of on their own.
      {"x:o=5:c,Somewhere over the rainbow way up high there is a land that I "
       "heard of once in a lullaby",
       "1:9 not-a-note: \"Somewhere over the rainb...\" plays e5, c6, e5, "
       "e5, c6, a5 and 14 more (its e, h, e, e, h, a and 14 more), and the "
       "rest is not read: notes are a to h, and p is a pause\n"
       "1:77 not-a-note: \"of once in a lullaby\" plays f5, c5, a5 and a5 (its "
       "f, c, a and a), and the rest is not read: notes are a to h, and p is a "
       "pause\n"},
      // A space just 64 bytes in ends the phrase too.
      {"x:o=5:c,Somewhere over the rainbow way up high there is a land that I "
       "he ard of",
       "1:9 not-a-note: \"Somewhere over the rainb...\" plays e5, c6, e5, "
       "e5, c6, a5 and 12 more (its e, h, e, e, h, a and 12 more), and the "
       "rest is not read: notes are a to h, and p is a pause\n"
       "1:74 missing-comma: \"ard\": a ',' is missing before \"rd\", whose r "
       "is not played: the rest plays d5 (its d)\n"
       "1:78 not-a-note: \"of\" plays f5 (its f), and the rest is not read: "
       "notes are a to h, and p is a pause\n"},
      {"x:o=5:c,Happy birthday",
       "1:9 upper-case-note: \"Happy birthday\" plays a5, a rest, b5, c6 and "
       "a5 (its a, p, b, h and a), and the rest is not read: notes are "
       "lower-case letters\n"},
      {"x:o=5:c,Xc#",
       "1:9 not-a-note: \"Xc#\" plays c#5 (its c#), and the rest is not read: "
       "notes are a to h, and p is a pause\n"},
      // An element is looked at up to 32 bytes: a letter just past them is
      // not among what the rest plays.
      {"x:o=5:cddddddddddddddddddddddddddddddd8d,e",
       "1:7 missing-comma: \"cddddddddddddddddddddddd...\": a ',' is missing "
       "before \"dddddddddddddddddddddddd...\", whose d is not played: the "
       "rest plays d5, d5, d5, d5, d5, d5 and 9 more (its d, d, d, d, d, d and "
       "9 more)\n"},
      // What plays after a letter lost to a missing comma is said.
      {"x:o=5:cd8e",
       "1:7 missing-comma: \"cd8e\": a ',' is missing before \"d8e\", whose d "
       "is not played: the rest plays e5 (its e)\n"},
      // A pair that is no character in UTF-8 (an overlong form) is two
      // bytes.
      {"x:o=5:c,\xc0\xaf",
       "1:9 not-read: \"\\xc0\" is not read\n"
       "1:10 not-read: \"\\xaf\" is not read\n"},
      // Flats: the note below, in the octave below for c.
      {"x:o=5:c,eb d",
       "1:9 flat: \"eb\" plays e5, not d#5: a 'b' after a note is no flat: for "
       "e flat, write d#\n"},
      {"x:o=5:8eb5,c",
       "1:7 flat: \"8eb5\" plays e5, not d#5: a 'b' after a note is no flat: "
       "for e flat, write 8d#5\n"},
      {"x:o=5:ab,cb,fb.,c",
       "1:7 flat: \"ab\" plays a5, not g#5: a 'b' after a note is no flat: for "
       "a flat, write g#\n"
       "1:10 flat: \"cb\" plays c5, not b4: a 'b' after a note is no flat: for "
       "c flat, write b4\n"
       "1:13 flat: \"fb.\" plays f5 for a quarter, not e5 for a dotted "
       "quarter: a 'b' after a note is no flat: for f flat, write e.\n"},
      // No fix where the length written with the flat warns itself.
      {"x:o=5:31eb,c",
       "1:7 length-of-3: \"31e\" plays e5 for a 32nd: lengths are 1, 2, 4, 8, "
       "16 or 32\n"
       "1:7 flat: \"31eb\" plays e5, not d#5: a 'b' after a note is no flat\n"},
      {"x:o=0:cb,c0",
       "1:3 octave-zero: \"o=0\": every note without an octave digit is in "
       "octave 0 (MIDI 0 to 11)\n"
       "1:7 flat: \"cb\" plays c0, not b-1: a 'b' after a note is no flat\n"},
      // Nor is a 'b' after a dot, or with more letters after it.
      {"x:o=5:e.b,c",
       "1:7 missing-comma: \"e.b\": a ',' is missing before \"b\", whose b "
       "is not played: write e.,b\n"},
      {"x:o=5:ebx,d",
       "1:7 missing-comma: \"ebx\": a ',' is missing before \"bx\", whose b "
       "is not played\n"},
      // h is no note with a flat: a 'b' after it is a lost letter.
      {"x:o=5:a,hb,c",
       "1:9 note-h: \"h\" plays c6, the note above b5: if h means b\n"
       "1:9 missing-comma: \"hb\": a ',' is missing before \"b\", whose b is "
       "not played\n"},
      // A '_' that starts no sharp; a pause behind a digit not read.
      {"x:o=5:c_x,d",
       "1:7 underscore: \"c_x\" plays c5: '_' is not a sharp: write '#' right "
       "after the note letter\n"},
      {"x:o=5:c65p,d",
       "1:7 missing-comma: \"c65p\": a ',' is missing before \"5p\", which "
       "rests a quarter\n"},
      // A missing comma before a length, far from the default octave.
      {"x:o=5:8c8d",
       "1:7 missing-comma: \"8c8d\": a ',' is missing before \"8d\": \"8c8\" "
       "plays c8, and \"d\" is not played: write 8c,8d\n"},
      {"x:o=5:8c16d",
       "1:7 missing-comma: \"8c16d\": a ',' is missing before \"16d\": \"8c1\" "
       "plays c1, and \"6d\" plays d5 (its d): write 8c,16d\n"},
      {"x:o=5:8c32d",
       "1:7 missing-comma: \"8c32d\": a ',' is missing before \"32d\": \"8c3\" "
       "plays c3, and \"2d\" plays d5 (its d): write 8c,32d\n"},
      {"x:o=5:8c4d",
       "1:7 missing-comma: \"8c4d\": a ',' is missing before \"d\", whose d is "
       "not played: write 8c4,d\n"},
      {"x:o=3:8c4d",
       "1:7 missing-comma: \"8c4d\": a ',' is missing before \"d\", whose d is "
       "not played: write 8c4,d\n"},
      {"x:o=5:8c2d",
       "1:7 missing-comma: \"8c2d\": a ',' is missing before \"2d\": \"8c2\" "
       "plays c2, and \"d\" is not played: write 8c,2d\n"},
      // Without a length the digit is the octave; a lost capital is named;
      // a letter right behind a pause is lost.
      {"x:o=5:c8d,e",
       "1:7 missing-comma: \"c8d\": a ',' is missing before \"d\", whose d is "
       "not played: write c8,d\n"},
      {"x:o=5:cD,e",
       "1:7 missing-comma: \"cD\": a ',' is missing before \"D\", whose D is "
       "not played\n"},
      {"x:o=5:cP,d",
       "1:7 missing-comma: \"cP\": a ',' is missing before \"P\", whose P is "
       "not played\n"},
      {"x:o=5:c,pD,e",
       "1:9 missing-comma: \"pD\": a ',' is missing before \"D\", whose D is "
       "not played\n"},
      {"x:o=5:c,pd,e",
       "1:9 missing-comma: \"pd\": a ',' is missing before \"d\", whose d is "
       "not played: write p,d\n"},
      {"x:o=5:8p16c",
       "1:7 missing-comma: \"8p16c\": a ',' is missing before \"16c\", which "
       "plays c5 for a quarter, not a 16th: write 8p,16c\n"},
      // A unit written in capitals after the key, as in "BPM".
      {"x:o=5,BPM=90:c",
       "1:7 setting-not-read: \"BPM=90\" is not read: keys are lower-case: it "
       "plays at 63 beats per minute, not 90: write b=90\n"},
      {"x:o=5,bpm=90:c",
       "1:7 setting-not-read: \"bpm=90\" reads as b=0: it plays at 63 beats "
       "per minute, not 90: write b=90\n"},
      // Letters from a to z and A to Z are the unit's, up to the '='.
      {"x:o=5,bAaZz=90:c",
       "1:7 setting-not-read: \"bAaZz=90\" reads as b=0: it plays at 63 "
       "beats per minute, not 90: write b=90\n"},
      // The bytes around those ranges are no letters: the unit ends there.
      {"x:o=5,b@=90,d[=8:c",
       "1:7 no-number: \"b@=90\" has no number: it plays at 63 beats per "
       "minute\n"
       "1:13 no-number: \"d[=8\" has no number: notes without a length last "
       "a quarter\n"},
      {"x:o=5,b`=90,d{=8:c",
       "1:7 no-number: \"b`=90\" has no number: it plays at 63 beats per "
       "minute\n"
       "1:13 no-number: \"d{=8\" has no number: notes without a length last "
       "a quarter\n"},
      // A second ringtone with settings of more than 32 bytes.
      {"x:o=5:c,Next:d=16,o=6,b=125,e=123456789012345:c",
       "1:9 second-ringtone: \"Next:d=16,o=6,b=125,e=12...\" seems to start "
       "another ringtone: its name and settings are read as notes of this "
       "one\n"},
      // Settings of 64 bytes are the longest taken for another ringtone's,
      // as a name of 64 bytes is.
      {"x:o=5:c,Next:d=16,o=6,b=125,x="
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy:e",
       "1:9 second-ringtone: \"Next:d=16,o=6,b=125,x=yy...\" seems to start "
       "another ringtone: its name and settings are read as notes of this "
       "one\n"},
      {"x:o=5:c,Next:d=16,o=6,b=125,x="
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy:e",
       "1:9 not-a-note: \"Next:d=16\" plays e5 and d5 (its e and d), and the "
       "rest is not read: notes are a to h, and p is a pause\n"
       "1:19 not-a-note: \"o=6\" is not played: notes are a to h, and p is a "
       "pause\n"
       "1:25 length-digit: \"125\" is not read: lengths are 1, 2, 4, 8, 16 or "
       "32\n"
       "1:29 not-a-note: \"x=yyyyyyyyyyyyyyyyyyyyyy...\" is not played: notes "
       "are a to h, and p is a pause\n"
       "1:61 not-a-note: \"yyyyyyyyyyyyyyyyyy:e\" plays e5 (its e), and the "
       "rest is not read: notes are a to h, and p is a pause\n"},
      // A stray dot, and a UTF-8 sequence cut short: its bytes one by one.
      {"x:o=5:c,.d",
       "1:9 not-read: \".\" is not read: a dot is written after the note "
       "letter and its '#'\n"},
      {"x:o=5:c,_d",
       "1:9 not-read: \"_\" is not read: a sharp is written '#' right after "
       "the note letter\n"},
      {"x:o=5:c##,d",
       "1:7 out-of-order: \"c##\" plays c#5 for a quarter: a note takes one "
       "'#', right after its letter\n"},
      {"x:o=5:c,\xe2\x82,d",
       "1:9 not-read: \"\\xe2\" is not read\n"
       "1:10 not-read: \"\\x82\" is not read\n"},
      // The next line quoted without the spaces that end it.
      {"x:o=5:c,d\nfrom the film  ",
       "1:10 next-line-read: \"from the film\" on the next line is read as "
       "notes too: it plays f5, c6 and f5 (its f, h and f): the notes go on "
       "after a line break\n"},
      {"x:o=5:c,d\nfrom the film\t",
       "1:10 next-line-read: \"from the film\" on the next line is read as "
       "notes too: it plays f5, c6 and f5 (its f, h and f): the notes go on "
       "after a line break\n"},
      // A key behind a ';' is no setting of its own; a digit behind a key
      // is its separator; a b inside a word is read.
      {"x:o=5;d=8:c",
       "1:3 key-in-text: the settings' \"o=5;d=8\" holds a d, read as d=8: "
       "notes without a length last an eighth\n"},
      {"x:o=5,b120:c",
       "1:7 setting-not-read: \"b120\" reads as b=20: it plays at 20 beats per "
       "minute, not 120: write b=120\n"},
      {"x:o=5,xb=120:c",
       "1:7 key-in-text: the settings' \"xb=120\" holds a b, read as b=120: "
       "it plays at 120 beats per minute\n"},
      // Spaces before the '=' are the writer's: the number is after it.
      {"x:o=5,b =90:c",
       "1:7 setting-not-read: \"b =90\" reads as b=0: it plays at 63 beats "
       "per minute, not 90: write b=90\n"},
      {"x:o=5,b  =90:c",
       "1:7 setting-not-read: \"b  =90\" reads as b=0: it plays at 63 beats "
       "per minute, not 90: write b=90\n"},
      // A pause lost to a missing comma; a length before a line break, and
      // one before a byte that is no letter.
      {"x:o=5:8c#pd",
       "1:7 missing-comma: \"8c#pd\": a ',' is missing before \"pd\", whose "
       "pause is not read\n"},
      {"x:o=5:c,8\nd",
       "1:9 lost-length: \"8\" has no note or pause after it: it is not "
       "read\n"
       "1:10 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break\n"},
      {"x:o=5:c,4 \t",
       "1:9 cut-off: \"4\" at the end has no note or pause after it: the "
       "ringtone seems cut off\n"},
      // A dot between the length and a pause: the pause rests as without
      // a length.
      {"x:o=5:8.p,c", "1:7 out-of-order: \"8.p\" rests a quarter\n"},
      {"x:o=5:c,8#,d",
       "1:9 lost-length: \"8#\" has no note or pause letter: it is not "
       "read\n"},
      {"x:o=5:c,8\0d"sv,
       "1:9 lost-length: \"8\\x00\" has no note or pause letter: it is not "
       "read\n"},
      // The tempo at both ends of what a MIDI file holds, and past them.
      {"x:o=5,b=4,b=60000000:c",
       "1:11 repeated-key: b is given 2 times: the last, \"b=60000000\", "
       "counts: it plays at 60000000 beats per minute\n"},
      {"x:o=5,b=60000000:c", ""},
      // The same where the settings are not in the usual form.
      {"x:o=5, b=60000000:c", ""},
      {"x:o=5,b=4:c", ""},
      {"x:o=5,b=60000001:c",
       "1:7 tempo-out-of-range: \"b=60000001\" plays at 60000000 beats per "
       "minute, the fastest a MIDI file holds\n"},
      {"x:o=5,b=3:c",
       "1:7 tempo-out-of-range: \"b=3\" plays at about 3.6 beats per minute, "
       "the slowest a MIDI file holds, not 3\n"},
      // Zero and negative values, alone and repeated.
      {"x:o=5,b=-5:c",
       "1:7 zero-setting: \"b=-5\" is read as the default: it plays at 63 "
       "beats per minute\n"},
      {"x:o=5,d=-1,d=4:c",
       "1:12 repeated-key: d is given 2 times: the last, \"d=4\", counts: "
       "notes without a length last a quarter\n"},
      // An o without a number, the only o: octave 0 is said once.
      {"x:o=,d=4:c",
       "1:3 octave-zero: \"o=\": every note without an octave digit is in "
       "octave 0 (MIDI 0 to 11)\n"},
      // An odd length given again: what it plays is said with the repeat.
      {"x:o=5,d=4,d=5:c",
       "1:11 repeated-key: d is given 2 times: the last, \"d=5\", counts: "
       "notes without a length last 384 ticks\n"},
      // A key in capitals is not read, and not counted as given.
      // A key given another value, then its first again: the values differ.
      {"x:o=5,o=6,o=5:c",
       "1:7 repeated-key: o is given 3 times: the last, \"o=5\", counts: "
       "every note without an octave digit is in octave 5 (2)\n"},
      {"x:O=4,o=5,o=6:c",
       "1:11 repeated-key: o is given 2 times: the last, \"o=6\", counts: "
       "every note without an octave digit is in octave 6\n"},
      {"x:o=5,d=4,d=0:c",
       "1:11 repeated-key: d is given 2 times: the last, \"d=0\", counts: "
       "notes without a length last a quarter\n"},
      // A pause without a length uses the default length too; one with a
      // length does not.
      {"x:d=5,o=5:2c,p",
       "1:3 odd-length: \"d=5\": notes without a length last 384 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"},
      {"x:d=5,o=5:2c,4p", ""},
      // Nor one after the carriage return that ends the notes.
      {"x:d=5,o=5:2c,\r\nc",
       "1:14 notes-end-early: the notes end at this carriage return: \"c\" "
       "after it is not read\n"},
      // A dot on an odd number of ticks drops the half tick, in what a
      // dotted pause would rest too.
      {"x:d=9,o=5:2c,p.,2d",
       "1:3 odd-length: \"d=9\": notes without a length last 213 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"
       "1:14 dotted-pause: \"p.\" rests 213 ticks, not 319 ticks: a pause "
       "cannot be dotted\n"},
      {"x:d=9,o=5:c.6.",
       "1:3 odd-length: \"d=9\": notes without a length last 213 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"
       "1:11 extra-dot: \"c.6.\" plays c6 for 319 ticks: a note takes one "
       "'.', before its octave\n"},
      // The default length at 32 and past it.
      {"x:o=5,d=32:c", ""},
      {"x:d=32:c",
       "1:3 octave-zero: the settings have no o: every note without an octave "
       "digit is in octave 0 (MIDI 0 to 11)\n"},
      {"x:o=5,d=33:c",
       "1:7 odd-length: \"d=33\": notes without a length last 58 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"},
      // All of a line after a carriage return is lost, and more lines.
      {"x:o=5:c,d,\r\ne,f\r\n",
       "1:11 notes-end-early: the notes end at this carriage return: \"e,f\" "
       "after it is not read\n"},
      {"x:o=5:c,d,\r\ne,f\r\ng",
       "1:11 notes-end-early: the notes end at this carriage return: \"e,f\" "
       "and the lines after it are not read\n"},
      // Nothing plays, though each element is told of already; one byte of
      // notes is notes.
      {"x:o=5:C",
       "1:7 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"
       "1:7 no-notes: nothing plays: none of the notes is read as a note\n"},
      {"x:d=4,o=5,b=120:C,D,8E,P,C#",
       "1:17 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"
       "1:17 no-notes: nothing plays: none of the notes is read as a note\n"
       "1:19 upper-case-note: \"D\" is not played: notes are lower-case "
       "letters: write d\n"
       "1:21 upper-case-note: \"8E\" is not played: notes are lower-case "
       "letters: write 8e\n"
       "1:24 upper-case-note: \"P\" is not played: notes are lower-case "
       "letters: write p\n"
       "1:26 upper-case-note: \"C#\" is not played: notes are lower-case "
       "letters: write c#\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lines, WarningsFor(c.text)) << c.text;
}

// The text of a ringtone as a line of the record: printable ASCII as
// itself, a backslash doubled, line breaks and tabs as \\n, \\r and \\t,
// any other byte as \\xNN.
std::string RecordedText(const std::string& text) {
  std::string line;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\')
      line += "\\\\";
    else if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else if (c == '\t')
      line += "\\t";
    else if (byte < 0x20 || byte >= 0x7F) {
      const char* hex = "0123456789abcdef";
      line += "\\x";
      line += hex[byte >> 4];
      line += hex[byte & 15];
    } else
      line += c;
  }
  return line;
}

// What a conversion gives, for the record: its error, or the settings line
// it prints and what its track plays: the tempo, then each note as its MIDI
// number and ticks, "r" and the ticks of each rest.
std::string OutcomeOf(const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  Conversion c =
      ConvertRingtone(data.data(), data.size(), ConvertOptions{false, false});
  if (!c.ok)
    return "error: " + c.error + "\n";
  // The line after the name, without its line break.
  std::string_view said(c.messages);
  said.remove_prefix(said.find("BPM"));
  said.remove_suffix(1);
  std::string plays = "= " + std::string(said) + ": tempo ";
  const uint8_t* track = c.track.data();
  const size_t size = c.track.size();
  size_t at = 12;  // the chunk's frame, a zero delta time and FF 51 03
  plays +=
      std::to_string((track[at] << 16) | (track[at + 1] << 8) | track[at + 2]);
  at += 3;
  uint32_t rest = 0;
  uint32_t length = 0;
  while (ReadVarLen(track, size, at, rest)) {
    if (rest > 0) {
      plays += " r";
      plays += std::to_string(rest);
    }
    if (at >= size || track[at] == 0xFF)
      break;  // the end of the track
    int note = track[at + 1];
    at += 3;
    if (!ReadVarLen(track, size, at, length))
      break;
    plays += ' ';
    plays += std::to_string(note);
    plays += '/';
    plays += std::to_string(length);
    at += 3;
  }
  return plays + "\n";
}

// Every warning of every ringtone the rules are checked on, as recorded in
// tests/fixtures/warnings.recorded: a ringtone's line ("> " and its text),
// what it plays or why it cannot be written, then its warnings' lines. Any
// change to what plays, or to a message, a place, a count or a kind, shows
// here against the record. After a change meant to alter what warnings say,
// record again with CONV_RECORD_WARNINGS=1 set while running this test, and
// read the difference before committing it.
TEST(Warnings, SayWhatTheRecordSays) {
  std::string now =
      "# Written by the test Warnings.SayWhatTheRecordSays; see there.\n";
  for (const std::string& text : RingtonesToCheck())
    now +=
        "> " + RecordedText(text) + "\n" + OutcomeOf(text) + WarningsFor(text);
  ExpectRecord("warnings.recorded", now, "CONV_RECORD_WARNINGS");
}

}  // namespace
