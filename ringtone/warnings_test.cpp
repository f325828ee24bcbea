#include "ringtone/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ringtone/ringtone.h"
#include "tests/tune.h"

namespace {

// The warnings of a ringtone, one line each: "LINE:COLUMN KIND: MESSAGE",
// with " (N)" for N places, after checking that collecting them leaves the
// conversion as it is without, and that each record's places lie inside the
// text, in text order, the first first.
std::string WarningsFor(const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  Conversion c = ConvertRingtone(data.data(), data.size());
  Conversion plain =
      ConvertRingtone(data.data(), data.size(), ConvertOptions{false, false});
  EXPECT_TRUE(c.ok == plain.ok && c.header == plain.header &&
              c.track == plain.track && c.messages == plain.messages &&
              c.error == plain.error)
      << text;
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
       "b write c6\n"},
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

}  // namespace
