#include <gtest/gtest.h>

#include <algorithm>

#include "ringtone/ringtone.h"
#include "tests/conversion.h"
#include "tests/test_util.h"
#include "tests/tune.h"

namespace {

struct Built {
  bool ok;
  std::vector<uint8_t> header;
  std::vector<uint8_t> track;
  std::string out;
  std::string error;
};

Built Build(const std::string& text) {
  Conversion c =
      ConvertBothWays(std::vector<uint8_t>(text.begin(), text.end()));
  return {
      c.ok, c.header, {c.track.begin(), c.track.end()}, c.messages, c.error};
}

// The track body after the tempo event, as hexadecimal.
std::string Events(const Built& b) {
  if (b.track.size() < 15)
    return "(short track)";
  return Hex(std::vector<uint8_t>(b.track.begin() + 15, b.track.end()));
}

TEST(ConvertRingtone, WritesHeaderAndWholeTrack) {
  Built b = Build(kTuneText);
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ("Name: Tune\nBPM: 120, dur = 4, scale = 5\n", b.out);
  std::vector<uint8_t> file(b.header);
  file.insert(file.end(), b.track.begin(), b.track.end());
  EXPECT_EQ(kTuneBytes, Hex(file));
  EXPECT_EQ(14u, b.header.size());
}

TEST(ConvertRingtone, EmptyNotesGiveTempoAndEndOfTrack) {
  for (const char* text : {"x:d=4,o=5,b=120:", "x:d=4,o=5,b=120:\r\nc,d"}) {
    Built b = Build(text);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ("4D 54 72 6B 00 00 00 0B 00 FF 51 03 07 A1 20 00 FF 2F 00",
              Hex(b.track))
        << text;
  }
}

TEST(ConvertRingtone, ReadsSettingsAsKeysWithOneSeparatorByte) {
  const struct {
    const char* settings;
    const char* line;
    const char* tempo;
  } cases[] = {
      {"d=8,b=100,o=6", "BPM: 100, dur = 8, scale = 6", "09 27 C0"},
      {"o=6,d=8,b=100", "BPM: 100, dur = 8, scale = 6", "09 27 C0"},
      {"d=4,d=8,b=63", "BPM: 63, dur = 8, scale = 0", "0E 88 3C"},
      // The 'b' behind 'o' is that key's separator; "=100" parses as 0.
      {"d=4,b=120,ob=100", "BPM: 120, dur = 4, scale = 0", "07 A1 20"},
      {"B=90,D=2,O=3,b=120", "BPM: 120, dur = 4, scale = 0", "07 A1 20"},
      {"d: 16 ,b:+240", "BPM: 240, dur = 16, scale = 0", "03 D0 90"},
      {"b=120x7,d=2junk", "BPM: 120, dur = 2, scale = 0", "07 A1 20"},
      // White space before a number is skipped: tab, line feed, vertical
      // tab, form feed, carriage return and space, and nothing either side.
      {"d=\t\n\v\f\r 8,b= 90", "BPM: 90, dur = 8, scale = 0", "0A 2C 2A"},
      {"d=\b8,b=\x0E"
       "90",
       "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      // None between the sign and the digits either.
      {"o=- 5", "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      {"", "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      // Absent, 0 or negative duration and tempo take the defaults; a
      // negative octave is kept.
      {"d=0,b=0,o=-1", "BPM: 63, dur = 4, scale = -1", "0E 88 3C"},
      {"d=-8,b=-120", "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      // Numbers wrap to 32 bits as a 64-bit long truncated to int does.
      {"b=4294967416", "BPM: 120, dur = 4, scale = 0", "07 A1 20"},
      {"o=99999999999", "BPM: 63, dur = 4, scale = 1215752191", "0E 88 3C"},
      {"o=99999999999999999999", "BPM: 63, dur = 4, scale = -1", "0E 88 3C"},
      {"o=-99999999999999999999", "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      // Both sides of the 64-bit edges, where a long saturates.
      {"o=9223372036854775806", "BPM: 63, dur = 4, scale = -2", "0E 88 3C"},
      {"o=9223372036854775807", "BPM: 63, dur = 4, scale = -1", "0E 88 3C"},
      {"o=9223372036854775808", "BPM: 63, dur = 4, scale = -1", "0E 88 3C"},
      {"o=-9223372036854775807", "BPM: 63, dur = 4, scale = 1", "0E 88 3C"},
      {"o=-9223372036854775808", "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      {"o=-9223372036854775809", "BPM: 63, dur = 4, scale = 0", "0E 88 3C"},
      // The tempo is clamped to what three bytes hold.
      {"b=1", "BPM: 1, dur = 4, scale = 0", "FF FF FF"},
      {"b=3", "BPM: 3, dur = 4, scale = 0", "FF FF FF"},
      {"b=4", "BPM: 4, dur = 4, scale = 0", "E4 E1 C0"},
      {"b=60000000", "BPM: 60000000, dur = 4, scale = 0", "00 00 01"},
      {"b=60000001", "BPM: 60000001, dur = 4, scale = 0", "00 00 01"},
  };
  for (const auto& c : cases) {
    Built b = Build(std::string("x:") + c.settings + ":");
    ASSERT_TRUE(b.ok) << c.settings << ": " << b.error;
    EXPECT_EQ(std::string("Name: x\n") + c.line + "\n", b.out) << c.settings;
    EXPECT_EQ(c.tempo, Hex(std::vector<uint8_t>(b.track.begin() + 12,
                                                b.track.begin() + 15)))
        << c.settings;
  }
}

TEST(ConvertRingtone, CarriageReturnEndsNotesOnlyWhereAnElementBegins) {
  // Behind a note the carriage return is its separator; the line feed is
  // passed over and the next line is still read.
  Built both = Build("x:d=4,o=5,b=120:c\r\nd\r\n");
  ASSERT_TRUE(both.ok);
  EXPECT_EQ(29, both.track[7]);
  Built one = Build("x:d=4,o=5,b=120:c,\r\nd\r\n");
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(20, one.track[7]);
  Built lineFeeds = Build("x:d=4,o=5,b=120:c,\nd,\n");
  ASSERT_TRUE(lineFeeds.ok);
  EXPECT_EQ(29, lineFeeds.track[7]);
}

TEST(ConvertRingtone, RestLeftAtTheEndIsTheEndOfTrackDelta) {
  Built b = Build("x:b=120:c,1p,2p,");
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ("00 90 00 64 83 60 80 00 64 96 40 FF 2F 00", Events(b));
}

TEST(ConvertRingtone, NamesAreCopiedWhole) {
  std::string longName(5000, 'n');
  Built b = Build(longName + ":d=4:");
  ASSERT_TRUE(b.ok);
  EXPECT_EQ("Name: " + longName + "\nBPM: 63, dur = 4, scale = 0\n", b.out);
  Built empty = Build(":d=4,o=5,b=120:c");
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ("Name: \nBPM: 120, dur = 4, scale = 5\n", empty.out);
  // The Name line is text: it ends at a zero byte in the name, the last
  // byte before the ':' too.
  for (const std::string& name :
       {std::string("ab\0cd", 5), std::string("ab\0", 3)}) {
    Built zero = Build(name + ":d=4:");
    ASSERT_TRUE(zero.ok);
    EXPECT_EQ("Name: ab\nBPM: 63, dur = 4, scale = 0\n", zero.out);
  }
}

TEST(ConvertRingtone, LongRingtonesFillOneGrowingTrack) {
  // The track grows in blocks while it is written; the checked builds also
  // stop if it moves, which the room reserved for it should prevent even
  // for the densest text, a note in every two bytes.
  const struct {
    const char* element;
    int count;
    const char* first;  // the first note's events
    const char* later;  // each later note's
    const char* end;    // the end of track
  } cases[] = {
      // Each later note has the 480-tick rest of the pause (2 bytes) before it.
      {"8c#.6,4p,", 3000, "00 90 49 64 82 68 80 49 64",
       "83 60 90 49 64 82 68 80 49 64", "83 60 FF 2F 00"},
      {"c,", 40000, "00 90 3C 64 83 60 80 3C 64", "00 90 3C 64 83 60 80 3C 64",
       "00 FF 2F 00"},
      // Written as it is made, the track goes out in several stretches.
      {"c,", 400000, "00 90 3C 64 83 60 80 3C 64", "00 90 3C 64 83 60 80 3C 64",
       "00 FF 2F 00"},
  };
  for (const auto& c : cases) {
    std::string notes;
    for (int i = 0; i < c.count; ++i)
      notes += c.element;
    Built b = Build("x:d=4,o=5,b=120:" + notes);
    ASSERT_TRUE(b.ok) << b.error;
    std::vector<uint8_t> expected =
        Bytes("4D 54 72 6B 00 00 00 00 " +
              std::string("00 FF 51 03 07 A1 20 ") + c.first);
    const std::vector<uint8_t> later = Bytes(c.later);
    for (int i = 1; i < c.count; ++i)
      expected.insert(expected.end(), later.begin(), later.end());
    for (uint8_t byte : Bytes(c.end))
      expected.push_back(byte);
    uint32_t length = static_cast<uint32_t>(expected.size() - 8);
    for (int i = 0; i < 4; ++i)
      expected[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    ASSERT_EQ(expected.size(), b.track.size()) << c.element;
    auto differ =
        std::mismatch(expected.begin(), expected.end(), b.track.begin());
    EXPECT_EQ(expected.size(),
              static_cast<size_t>(differ.first - expected.begin()))
        << c.element << ": the first differing byte";
  }
}

TEST(ConvertRingtone, ElementsEndingTheDataReadNothingBeyondIt) {
  // The longest forms of an element, each the last bytes of the data, where
  // the reader's loop must check every byte it reads against the end: they
  // play as if a ',' followed, and the sanitizer build sees any read past
  // the data.
  for (const char* element :
       {"16c#.6", "32d#.7", "16g.5", "8c#.6", "16p", "32p", "16c#6", "c#.6"}) {
    std::string text = std::string("x:d=4,o=5,b=120:c,") + element;
    Built last = Build(text);
    Built followed = Build(text + ",");
    ASSERT_TRUE(last.ok) << last.error;
    EXPECT_EQ(Events(followed), Events(last)) << element;
  }
}

TEST(ConvertRingtone, RefusesTextThatIsNotARingtone) {
  const struct {
    const char* text;
    const char* out;
    const char* error;
  } cases[] = {
      {"just some words", "", "not a ringtone: no ':' after the name"},
      {"x:d=4,o=5,b=120", "Name: x\n",
       "not a ringtone: no ':' after the settings"},
      // The byte behind a key is never examined, even when it is the ':'.
      {"x:d=4,b:c", "Name: x\n",
       "not a ringtone: no ':' after the settings: the key b takes the ':' "
       "after it as its '='"},
      {"x:d=4,b:", "Name: x\n",
       "not a ringtone: no ':' after the settings: the key b takes the ':' "
       "after it as its '='"},
      // A key inside a word takes it too, and the first such is named.
      {"Tune:d=4,o=5,b=allegro:c,d", "Name: Tune\n",
       "not a ringtone: no ':' after the settings: the o of \"b=allegro\" is "
       "read as the key o, and the ':' after it as its '='"},
      {"x:d=4, tempo:c,d:e", "Name: x\n",
       "not a ringtone: no ':' after the settings: the o of \"tempo\" is read "
       "as the key o, and the ':' after it as its '='"},
      // The word quoted whole where it starts the settings, and the words
      // of the setting that holds it.
      {"x:tempo:c", "Name: x\n",
       "not a ringtone: no ':' after the settings: the o of \"tempo\" is read "
       "as the key o, and the ':' after it as its '='"},
      {"x:d=4,b=allegro tempo:c", "Name: x\n",
       "not a ringtone: no ':' after the settings: the o of \"b=allegro "
       "tempo\" is read as the key o, and the ':' after it as its '='"},
      // Quoted up to 24 bytes, as every quote is.
      {"x:d=4,b=allegro_ma_non_troppo_tempo:c", "Name: x\n",
       "not a ringtone: no ':' after the settings: the o of "
       "\"b=allegro_ma_non_troppo_...\" is read as the key o, and the ':' "
       "after it as its '='"},
      {"x:d", "Name: x\n", "not a ringtone: no ':' after the settings"},
      {"x:o=10:h", "Name: x\nBPM: 63, dur = 4, scale = 10\n",
       "note h in octave 10 is outside the MIDI range"},
  };
  for (const auto& c : cases) {
    Built b = Build(c.text);
    EXPECT_FALSE(b.ok) << c.text;
    EXPECT_EQ(c.out, b.out) << c.text;
    EXPECT_EQ(c.error, b.error) << c.text;
  }
}

TEST(ConvertRingtone, RestsAddUpToTheLongestDeltaTimeAndNoFurther) {
  // With d=128 a bare pause lasts 15 ticks: 139,810 whole rests, an eighth
  // and one bare pause make exactly 0x0FFFFFFF ticks.
  std::string rests;
  for (int i = 0; i < 139810; ++i)
    rests += "1p,";
  rests += "8p,p,";
  Built fits = Build("x:d=128:" + rests + "c");
  ASSERT_TRUE(fits.ok) << fits.error;
  EXPECT_EQ("FF FF FF 7F 90 00 64 0F 80 00 64 00 FF 2F 00", Events(fits));
  Built fitsAtEnd = Build("x:d=128:" + rests);
  ASSERT_TRUE(fitsAtEnd.ok) << fitsAtEnd.error;
  EXPECT_EQ("FF FF FF 7F FF 2F 00", Events(fitsAtEnd));

  Built over = Build("x:d=128:" + rests + "p,c");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(
      "a rest of 268435470 ticks before a note is too long for a MIDI delta "
      "time",
      over.error);
  Built overAtEnd = Build("x:d=128:" + rests + "p");
  EXPECT_FALSE(overAtEnd.ok);
  EXPECT_EQ(
      "a rest of 268435470 ticks at the end is too long for a MIDI delta time",
      overAtEnd.error);
}

TEST(ConvertRingtone, RestsStopAtTheLimitExactly) {
  // With d=1920 a bare pause lasts one tick: 139,810 whole rests, four
  // 32nd rests and 15 bare pauses make exactly 0x0FFFFFFF ticks, and one
  // more pause makes 0x10000000.
  std::string rests = "x:d=1920:";
  for (int i = 0; i < 139810; ++i)
    rests += "1p,";
  rests += "32p,32p,32p,32p,";
  for (int i = 0; i < 15; ++i)
    rests += "p,";
  Built fits = Build(rests + "c");
  ASSERT_TRUE(fits.ok) << fits.error;
  EXPECT_EQ("FF FF FF 7F 90 00 64 01 80 00 64 00 FF 2F 00", Events(fits));
  Built fitsAtEnd = Build(rests);
  ASSERT_TRUE(fitsAtEnd.ok) << fitsAtEnd.error;
  EXPECT_EQ("FF FF FF 7F FF 2F 00", Events(fitsAtEnd));

  Built over = Build(rests + "p,c");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(
      "a rest of 268435456 ticks before a note is too long for a MIDI delta "
      "time",
      over.error);
  Built overAtEnd = Build(rests + "p");
  EXPECT_FALSE(overAtEnd.ok);
  EXPECT_EQ(
      "a rest of 268435456 ticks at the end is too long for a MIDI delta time",
      overAtEnd.error);
}

TEST(ConvertRingtone, RestsDoNotWrapIn32Bits) {
  // 2,236,963 whole rests exceed 2^32 ticks by 1664; a 32-bit sum would
  // wrap to a short, valid-looking rest.
  std::string text = "x:d=4:";
  for (int i = 0; i < 2236963; ++i)
    text += "1p,";
  Built b = Build(text + "c");
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(
      "a rest of 4294968960 ticks before a note is too long for a MIDI delta "
      "time",
      b.error);
}

}  // namespace
