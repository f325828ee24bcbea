/*
 * Tests how one part's notes become a ringtone line: HighestNotes keeps one note at a time,
 * GridLine rounds each time to a 32nd and counts what it changed, and ExactLine keeps file times
 * only when they fall on whole ringtone ticks. Each Show overload turns a result into short text
 * so that a whole case compares as one string.
 */
#include "tune/grid.h"

#include <gtest/gtest.h>

namespace {

// Notes print as start-end:pitch, in file ticks.
std::string Show(const std::vector<MidiNote>& notes) {
  std::string text;
  for (const MidiNote& note : notes)
    text += std::to_string(note.start) + "-" + std::to_string(note.end) + ":" +
            std::to_string(note.pitch) + " ";
  return text;
}

// Line notes print as start+length:pitch in ringtone ticks, then the line's end.
std::string Show(const Line& line) {
  std::string text;
  for (const LineNote& note : line.notes)
    text += std::to_string(note.start) + "+" + std::to_string(note.length) +
            ":" + std::to_string(note.pitch) + " ";
  return text + "end " + std::to_string(line.end);
}

// What the grid changed, as the warnings count it.
std::string Show(const GridChanges& changes) {
  std::string text;
  // Zero counts print nothing, so a case that expects no changes expects an empty string;
  // mostMoved and mostShortened are not shown.
  auto add = [&](const char* what, size_t count) {
    if (count > 0)
      text += std::string(what) + " " + std::to_string(count) + " ";
  };
  add("moved", changes.moved);
  add("too short", changes.tooShort);
  add("cut", changes.cut);
  add("shortened", changes.shortened);
  add("rests", changes.restsShortened);
  return text;
}

TEST(HighestNotes, KeepsOneNoteAtATime) {
  struct Case {
    const char* what;
    std::vector<MidiNote> notes;
    std::string kept;
    size_t underHigher;
  };
  // With division 480 the allowed overlap is 120 ticks. A held 72 ending at 600 overlaps the 60
  // starting at 480 by exactly 120, so 72 is cut to 480 and 60 kept; ending at 601 the overlap is
  // 121 and 60 is dropped. A higher note never counts as under, so it only cuts the lower one
  // short.
  const Case cases[] = {
      {"a chord keeps its highest note",
       {{0, 480, 60}, {0, 480, 64}, {0, 480, 67}},
       "0-480:67 ",
       2},
      {"a legato overlap ends the note before",
       {{0, 500, 60}, {480, 960, 62}},
       "0-480:60 480-960:62 ",
       0},
      {"a higher note cuts a lower one short",
       {{0, 960, 60}, {240, 480, 72}},
       "0-240:60 240-480:72 ",
       0},
      {"a lower voice under a held note is left out",
       {{0, 960, 72}, {240, 480, 60}, {480, 960, 62}},
       "0-960:72 ",
       2},
      {"a lower note as the held one ends, within a 16th",
       {{0, 600, 72}, {480, 960, 60}},
       "0-480:72 480-960:60 ",
       0},
      {"a lower note just past a 16th before the end",
       {{0, 601, 72}, {480, 960, 60}},
       "0-601:72 ",
       1},
      {"notes of no length",
       {{0, 0, 60}, {10, 10, 61}, {20, 40, 62}},
       "20-40:62 ",
       0},
  };
  for (const Case& c : cases) {
    Melody melody = HighestNotes(c.notes, 480);
    EXPECT_EQ(c.kept, Show(melody.notes)) << c.what;
    EXPECT_EQ(c.underHigher, melody.underHigher) << c.what;
  }
}

TEST(GridLine, RoundsEachTimeOnItsOwn) {
  struct Case {
    const char* what;
    uint16_t division;
    std::vector<MidiNote> notes;
    std::string line;
    std::string changes{};
  };
  // Worked division 96 case: unit is 96*60 = 5760, and start 24 gives (24*960 + 5760) / 11520 = 2,
  // times 60 = 120, matching the exact 24*480/96. For the long silence, 200000 rounds to 199980;
  // the gap of 199500 after the note ending at 480 exceeds 122880, so 76620 is removed and the
  // note lands at 123360, and the next note, rounding to 200460, moves back by the same amount to
  // 123840.
  const Case cases[] = {
      {"times on the grid stay",
       480,
       {{0, 480, 60}, {720, 780, 62}},
       "0+480:60 720+60:62 end 780"},
      {"a division of 96",
       96,
       {{24, 48, 60}, {48, 96, 62}},
       "120+120:60 240+240:62 end 480"},
      {"halves round up", 480, {{30, 90, 60}}, "60+60:60 end 120", "moved 1 "},
      {"a length between two written ones takes the shorter",
       480,
       {{0, 600, 60}, {600, 660, 62}},
       "0+480:60 600+60:62 end 660",
       "shortened 1 "},
      {"a note ends where the next begins",
       480,
       {{0, 960, 60}, {480, 960, 62}},
       "0+480:60 480+480:62 end 960",
       "shortened 1 "},
      {"a note shorter than a 32nd lasts one",
       480,
       {{0, 5, 60}},
       "0+60:60 end 60"},
      {"of two notes on one 32nd the longer stays",
       480,
       {{0, 20, 60}, {20, 480, 62}, {480, 490, 64}, {500, 960, 65}},
       "0+480:62 480+480:65 end 960",
       "moved 2 too short 2 "},
      {"longer than a dotted whole note",
       480,
       {{0, 4000, 60}},
       "0+2880:60 end 2880",
       "cut 1 "},
      {"a silence of more than 64 whole notes",
       480,
       {{0, 480, 60}, {200000, 200480, 62}, {200480, 200960, 64}},
       "0+480:60 123360+480:62 123840+480:64 end 124320",
       "moved 2 rests 1 "},
      {"two silences of more than 64 whole notes, and a note after them",
       480,
       {{0, 480, 60},
        {199980, 200460, 62},
        {399960, 400440, 64},
        {400440, 400920, 65}},
       "0+480:60 123360+480:62 246720+480:64 247200+480:65 end 247680",
       "rests 2 "},
      {"a silence of more than 64 whole notes before the first note stays",
       480,
       {{200000, 200480, 60}},
       "199980+480:60 end 200460",
       "moved 1 "},
      {"a silence of 64 whole notes stays",
       480,
       {{0, 480, 60}, {123360, 123840, 62}},
       "0+480:60 123360+480:62 end 123840"},
      {"a dotted whole note stays whole",
       480,
       {{0, 2880, 60}},
       "0+2880:60 end 2880"},
      {"a dotted half", 480, {{0, 1440, 60}}, "0+1440:60 end 1440"},
      {"a dotted 16th", 480, {{0, 180, 60}}, "0+180:60 end 180"},
      {"of two notes as long on one 32nd the first stays",
       480,
       {{0, 480, 60}, {20, 500, 62}},
       "0+480:60 end 480",
       "too short 1 "},
  };
  for (const Case& c : cases) {
    // Notes go straight into a Melody, bypassing HighestNotes, and unheard is 0 so any move or
    // shortening, however small, is counted.
    Melody melody{c.notes, 0};
    GridChanges changes;
    EXPECT_EQ(c.line, Show(GridLine(melody, c.division, 0, changes))) << c.what;
    EXPECT_EQ(c.changes, Show(changes)) << c.what;
  }
}

TEST(ExactLine, TakesTimesThatFallOnWholeTicks) {
  Line line;
  // With division 960 each file tick is half a ringtone tick: 960 becomes 480 and 2880 becomes
  // 1440.
  Melody melody{{{0, 960, 60}, {1920, 2880, 62}}, 0};
  ASSERT_TRUE(ExactLine(melody, 960, 3840, line));
  EXPECT_EQ("0+480:60 960+480:62 end 1920", Show(line));
  // 3841*480 is not a multiple of 960, so the end falls back to where the last note stops, 1440.
  ASSERT_TRUE(ExactLine(melody, 960, 3841, line));  // the end is not exact
  EXPECT_EQ("0+480:60 960+480:62 end 1440", Show(line));
  // 2881*480 leaves 480 over 960, so this note end is not a whole tick and the whole line is
  // refused.
  melody.notes[1].end = 2881;
  EXPECT_FALSE(ExactLine(melody, 960, 3840, line));
}

}  // namespace
