#include "ringtone/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ringtone/ringtone.h"
#include "tests/conversion.h"
#include "tests/tune.h"

namespace {

// The warnings of a ringtone, one line each: "LINE:COLUMN KIND: MESSAGE",
// with " (N)" for N places, after checking that collecting them leaves the
// conversion as it is without, and that each record's places lie inside the
// text, in text order, the first first.
std::string WarningsFor(const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  Conversion c = ConvertBothWays(data);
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

struct Case {
  const char* text;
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

TEST(Warnings, OneOfEachKind) {
  const Case cases[] = {
      {"x:o=5:a_5,c", "1:7 underscore: \"a_5\" plays a5, not a#5: write a#5\n"},
      {"x:o=5:8e6.,c5#",
       "1:7 out-of-order: \"8e6.\" plays e6 for an eighth, not a dotted "
       "eighth: write 8e.6 (2)\n"},
      {"x:o=5:c.6.,c",
       "1:7 extra-dot: \"c.6.\" plays c6 for a dotted quarter: a note takes "
       "one '.', before its octave\n"},
      {"x:o=5:4p.,c",
       "1:7 dotted-pause: \"4p.\" rests a quarter, not a dotted quarter: "
       "write 4p,8p\n"},
      {"x:o=5:c10,d",
       "1:7 long-octave: \"c10\" plays c1: an octave is one digit, and \"0\" "
       "is not read\n"},
      {"x:o=5:c#d,e",
       "1:7 missing-comma: \"c#d\": a ',' is missing before \"d\", whose d is "
       "not played: write c#,d\n"},
      {"x:o=5:8h,c",
       "1:7 note-h: \"8h\" plays c6, the note above b5: if h means b, write "
       "8b\n"},
      {"x:o=5:b#,c",
       "1:7 note-b-sharp: \"b#\" plays b5, the same as b: for the note above "
       "b, write c6\n"},
      {"x:o=5:C,d",
       "1:7 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"},
      {"x:o=5:c,x",
       "1:9 not-a-note: \"x\" is not played: notes are a to h, and p is a "
       "pause\n"},
      {"x:o=5:64p,c",
       "1:7 length-digit: \"64p\" rests a quarter: lengths are 1, 2, 4, 8, 16 "
       "or 32\n"},
      {"x:o=5:33c,d",
       "1:7 length-of-3: \"33c\" plays c5 for a 32nd: lengths are 1, 2, 4, 8, "
       "16 or 32\n"},
      {"x:o=5:8,c",
       "1:7 lost-length: \"8\" has no note or pause after it: it is not "
       "read\n"},
      {"x:o=5:c,4",
       "1:9 cut-off: \"4\" at the end has no note or pause after it: the "
       "ringtone seems cut off\n"},
      {"x:o=5:c,#d",
       "1:9 not-read: \"#\" is not read: a sharp is written '#' right after "
       "the note letter\n"},
      {"x:o=5:c,d,\r\nmore",
       "1:11 notes-end-early: the notes end at this carriage return: \"more\" "
       "after it is not read\n"},
      {"x:o=5:c,\nd",
       "1:9 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break\n"},
      {"x:o=5:", "1:7 no-notes: nothing plays: the ringtone has no notes\n"},
      {"x:o=5:c,y:d=4,o=5:d",
       "1:9 second-ringtone: \"y:d=4,o=5:\" seems to start another ringtone: "
       "its name and settings are read as notes of this one\n"},
      {"Artist: Song:d=4,o=5:c",
       "1:7 colon-in-name: the name seems to hold a ':': the settings are "
       "read from \" Song\", and \"d=4,o=5:\" as notes\n"},
      {"x:D=8,o=5:c",
       "1:3 setting-not-read: \"D=8\" is not read: keys are lower-case: notes "
       "without a length last a quarter, not an eighth: write d=8\n"},
      {"x:o=5,b=90bpm:c",
       "1:7 key-in-text: \"b=90bpm\" plays at 63 beats per minute, not 90: "
       "write b=90\n"},
      {"x:o=5,o=6:c",
       "1:7 repeated-key: o is given 2 times: the last, \"o=6\", counts: every "
       "note without an octave digit is in octave 6\n"},
      {"x:o=5,x=1:c",
       "1:7 unknown-setting: \"x=1\" is not read: settings are d, o and b\n"},
      {"x:d=5,o=5:c",
       "1:3 odd-length: \"d=5\": notes without a length last 384 ticks, which "
       "no written length gives: lengths are 1, 2, 4, 8, 16 or 32\n"},
      {"x:o=5,b=3:c",
       "1:7 tempo-out-of-range: \"b=3\" plays at about 3.6 beats per minute, "
       "the slowest a MIDI file holds, not 3\n"},
      {"x:d=4:c",
       "1:3 octave-zero: the settings have no o: every note without an octave "
       "digit is in octave 0 (MIDI 0 to 11)\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lines, WarningsFor(c.text)) << c.text;
}

// Ringtones as people write and share them, each with what plays
// otherwise than it says.
TEST(Warnings, SayWhatPlaysInRingtonesAsPeopleWriteThem) {
  const Case cases[] = {
      // '_' for '#' loses the octave digit too.
      {"Spooky:d=4,o=5,b=225:2g_5,2c_6,2g_5,f_6",
       "1:22 underscore: \"2g_5\" plays g5, not g#5: write 2g#5 (4)\n"},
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
       "is not read (2)\n"
       "1:30 extra-dot: \"c.6.\" plays c6 for a dotted 16th: a note takes one "
       "'.', before its octave (2)\n"
       "1:42 upper-case-note: \"F#\" is not played: notes are lower-case "
       "letters: write f#\n"},
      // "Bpm" after a tempo read right, and "p6", change nothing heard.
      {"Cut:d=4,o=5,b=140Bpm:c,d,e,p6,4e,4",
       "1:34 cut-off: \"4\" at the end has no note or pause after it: the "
       "ringtone seems cut off\n"},
      {"Jingle: Bells:d=8,o=5,b=112:e,e,4e",
       "1:7 colon-in-name: the name seems to hold a ':': the settings are "
       "read from \" Bells\", and \"d=8,o=5,b=112:\" as notes\n"},
      {"Intro:d=4,o=5,b=125:e,8d#,8c#murder:d=16,o=6,b=125:8p,c,d",
       "1:30 second-ringtone: \"murder:d=16,o=6,b=125:\" seems to start "
       "another ringtone: its name and settings are read as notes of this "
       "one\n"},
      {"Medley:d=4,o=5,b=125:c,d,\nNext:d=4,o=6,b=100:e,f",
       "2:1 second-ringtone: \"Next:d=4,o=6,b=100:\" seems to start another "
       "ringtone: its name and settings are read as notes of this one\n"},
      {"Minuet:d=4,o=5,b=100:g,h#,a",
       "1:24 note-h: \"h#\" plays c#6, a semitone above c6: if h means b, h# "
       "is b#, write c6\n"},
      // A length of 16 is read whole, the sharp put right after the letter.
      {"Tango:d=8,o=5,b=120:16a_5,c",
       "1:21 underscore: \"16a_5\" plays a5, not a#5: write 16a#5\n"},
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
      {"Keys:d=4,o=5,b=100:c65d,e",
       "1:20 missing-comma: \"c65d\": a ',' is missing before \"5d\", which "
       "plays d5 for a quarter: write c6,5d\n"},
      // A next line that is no notes is reported once, as a whole.
      {"Theme:d=4,o=5,b=100:c,d,e\nfrom the film",
       "1:26 next-line-read: \"from\" on the next line is read as notes too: "
       "the notes go on after a line break\n"},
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
      {"x:o=5:c,\x7f,e,\x1b", "1:9 not-read: \"\\x7f\" is not read (2)\n"},
      {"x:o=5:c,\xc3\xa9", "1:9 not-read: \"\\xc3\" is not read (2)\n"},
      // Also in what to write.
      {"x:o=5:eg\xc2,f",
       "1:7 missing-comma: \"eg\\xc2\": a ',' is missing before \"g\\xc2\", "
       "whose g is not played: write e,g\\xc2\n"},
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
  // That nothing plays follows from it, and is not said again.
  ASSERT_EQ(1u, c.warnings.size());
  EXPECT_EQ(1500u, c.warnings[0].count);
  ASSERT_EQ(kMaxPlaces, c.warnings[0].places.size());
  EXPECT_EQ(6u + 2 * 999, c.warnings[0].places.back().offset);
  EXPECT_EQ(1u, c.warnings[0].places.back().length);
}

TEST(Warnings, CountLinesEndedByCarriageReturnLineFeedOrBoth) {
  const Case cases[] = {
      {"x:o=5:c\rd\rC",
       "1:8 next-line-read: \"d\" on the next line is read as notes too: the "
       "notes go on after a line break (2)\n"
       "3:1 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"},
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
       "notes go on after a line break (2)\n"
       "4:1 upper-case-note: \"C\" is not played: notes are lower-case "
       "letters: write c\n"},
      {"x:o=5:c,\n\rd",
       "2:1 notes-end-early: the notes end at this carriage return: \"d\" "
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
      {"x:o=5:", "cd", "missing-comma", 30841},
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

}  // namespace
