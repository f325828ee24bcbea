#include <gtest/gtest.h>

#include "ringtone/reader.h"
#include "ringtone/ringtone.h"
#include "tests/test_util.h"

namespace {

struct NoteCase {
  const char* text;
  const char* bytes;   // what the element appends to the track
  size_t consumed;     // text bytes the cursor moves over
  uint64_t restAfter;  // rest ticks pending afterwards
};

// What the reader is given: the default length in ticks, the default
// octave, and the rest pending before the element.
struct Given {
  uint32_t ticks = 480;
  int32_t octave = 5;
  uint64_t rest = 0;
};

struct Translated {
  std::vector<uint8_t> track;
  int returned;
  size_t pos;
  uint64_t rest;
  std::string error;
};

// Translates the first element of `text`. Room for exactly the longest
// element and text of exactly its size, so that the address sanitizer sees
// any access past either.
Translated Translate(const std::string& text, Given given = {}) {
  std::vector<uint8_t> data(text.begin(), text.end());
  std::vector<uint8_t> track(kMaxNoteBytes);
  ElementRead read = TranslateOneElement(data.data(), data.size(), 0,
                                         {given.ticks, given.octave},
                                         given.rest, track.data());
  if (read.written > 0)
    track.resize(static_cast<size_t>(read.written));
  else
    track.clear();
  return {track, read.written, read.next, read.pendingRest, read.error};
}

TEST(TranslateElement, TranslatesEachElementForm) {
  const NoteCase cases[] = {
      {"c,", "00 90 3C 64 83 60 80 3C 64", 2, 0},
      {"8c#.6,", "00 90 49 64 82 68 80 49 64", 6, 0},
      {"16e,", "00 90 40 64 78 80 40 64", 4, 0},
      {"32g,", "00 90 43 64 3C 80 43 64", 4, 0},
      {"2a5,", "00 90 45 64 87 40 80 45 64", 4, 0},
      {"1b#,", "00 90 47 64 8F 00 80 47 64", 4, 0},
      {"e#5,", "00 90 41 64 83 60 80 41 64", 4, 0},
      {"h7,", "00 90 60 64 83 60 80 60 64", 3, 0},
      {"c#9,", "00 90 6D 64 83 60 80 6D 64", 4, 0},
      // The '.' behind the octave digit is the separator, not a dot.
      {"8c6.,", "00 90 48 64 81 70 80 48 64", 4, 0},
      {"4p,", "", 3, 480},
      {"16p,", "", 4, 120},
      {"p.,", "", 2, 480},  // a pause is never dotted
      {"5c,", "", 1, 0},    // the 'c' is read next, with the default length
      {"17c,", "", 2, 0},   // a whole length, then a '7' that is no letter
      {"C,", "", 1, 0},
      {"3c,", "", 3, 0},  // the ',' is what stands where the letter would
      {"i,", "", 1, 0},
      {"z,", "", 1, 0},
      {",", "", 1, 0},
  };
  for (const NoteCase& c : cases) {
    Translated t = Translate(c.text);
    EXPECT_EQ(c.bytes, Hex(t.track)) << c.text;
    EXPECT_EQ(static_cast<int>(t.track.size()), t.returned) << c.text;
    EXPECT_EQ(c.consumed, t.pos) << c.text;
    EXPECT_EQ(c.restAfter, t.rest) << c.text;
    EXPECT_EQ("", t.error) << c.text;
  }
}

TEST(TranslateElement, GivesEachLetterAndSharpItsPitch) {
  // Octave 5: c is 60. b# sounds as b, e# as f, and h is one above b.
  const struct {
    const char* note;
    int number;
  } cases[] = {
      {"a", 69}, {"a#", 70}, {"b", 71}, {"b#", 71}, {"c", 60}, {"c#", 61},
      {"d", 62}, {"d#", 63}, {"e", 64}, {"e#", 65}, {"f", 65}, {"f#", 66},
      {"g", 67}, {"g#", 68}, {"h", 72}, {"h#", 73},
  };
  for (const auto& c : cases) {
    Translated t = Translate(std::string(c.note) + ",");
    ASSERT_EQ(9u, t.track.size()) << c.note;
    EXPECT_EQ(c.number, t.track[2]) << c.note;
    EXPECT_EQ(c.number, t.track[7]) << c.note;
  }
}

TEST(TranslateElement, ElementsAtTheEndOfTheDataReadNothingBeyondIt) {
  const NoteCase cases[] = {
      {"c", "00 90 3C 64 83 60 80 3C 64", 1, 0},
      {"8c#", "00 90 3D 64 81 70 80 3D 64", 3, 0},
      {"c.", "00 90 3C 64 85 50 80 3C 64", 2, 0},
      {"c6", "00 90 48 64 83 60 80 48 64", 2, 0},
      {"4p", "", 2, 480},
      {"p", "", 1, 480},
      {"1", "", 1, 0},
      {"16", "", 2, 0},
      {"3", "", 1, 0},
      {"32", "", 2, 0},
  };
  for (const NoteCase& c : cases) {
    Translated t = Translate(c.text);
    EXPECT_EQ(c.bytes, Hex(t.track)) << c.text;
    EXPECT_EQ(static_cast<int>(t.track.size()), t.returned) << c.text;
    EXPECT_EQ(c.consumed, t.pos) << c.text;
    EXPECT_EQ(c.restAfter, t.rest) << c.text;
  }
}

TEST(TranslateElement, DefaultLengthFollowsTheDurationSetting) {
  const struct {
    const char* duration;
    const char* bytes;
  } cases[] = {
      {"8", "00 90 3C 64 81 70 80 3C 64"},  // 240 ticks
      {"3", "00 90 3C 64 85 00 80 3C 64"},  // 640 ticks
      {"1", "00 90 3C 64 8F 00 80 3C 64"},  // 1920 ticks
      {"4000", "00 90 3C 64 00 80 3C 64"},  // shorter than a tick
      {"0", "00 90 3C 64 83 60 80 3C 64"},  // 0 means 4
  };
  for (const auto& c : cases) {
    std::string text = std::string("x:o=5,d=") + c.duration + ":c";
    std::vector<uint8_t> data(text.begin(), text.end());
    Conversion conversion = ConvertRingtone(data.data(), data.size());
    ASSERT_TRUE(conversion.ok) << text;
    std::vector<uint8_t> events(conversion.track.begin() + 15,
                                conversion.track.end() - 4);
    EXPECT_EQ(c.bytes, Hex(events)) << c.duration;
  }
}

TEST(TranslateElement, PendingRestBecomesTheNoteDeltaTime) {
  Translated t = Translate("c,", {480, 5, 480});
  EXPECT_EQ("83 60 90 3C 64 83 60 80 3C 64", Hex(t.track));
  EXPECT_EQ(10, t.returned);
  EXPECT_EQ(0u, t.rest);

  // The longest delta time there is, with the longest length: the most
  // bytes.
  t = Translate("c.,", {480, 5, 0x0FFFFFFF});
  EXPECT_EQ("FF FF FF 7F 90 3C 64 85 50 80 3C 64", Hex(t.track));
  EXPECT_EQ(kMaxNoteBytes, t.track.size());
}

TEST(TranslateElement, RefusesWhatAMidiFileCannotHold) {
  const struct {
    const char* text;
    int32_t octave;
    uint64_t rest;
    const char* error;
  } cases[] = {
      {"h,", 10, 0, "note h in octave 10 is outside the MIDI range"},
      {"g#,", 10, 0, "note g# in octave 10 is outside the MIDI range"},
      {"h#,", 10, 0, "note h# in octave 10 is outside the MIDI range"},
      {"c,", -1, 0, "note c in octave -1 is outside the MIDI range"},
      {"c,", 2147483647, 0,
       "note c in octave 2147483647 is outside the MIDI range"},
      {"c,", 5, 0x10000000,
       "a rest of 268435456 ticks before a note is too long for a MIDI delta "
       "time"},
  };
  for (const auto& c : cases) {
    Translated t = Translate(c.text, {480, c.octave, c.rest});
    EXPECT_EQ(-1, t.returned) << c.text;
    EXPECT_EQ(c.error, t.error) << c.text;
    EXPECT_TRUE(t.track.empty()) << c.text;
  }
  // The highest notes in range still convert, and an explicit octave digit
  // overrides an out-of-range setting.
  EXPECT_EQ(127, Translate("g,", {480, 10, 0}).track[2]);
  EXPECT_EQ(0, Translate("c0,", {480, -1, 0}).track[2]);
}

}  // namespace
