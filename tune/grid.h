#pragma once

// Putting one part's notes on the times and lengths a ringtone can write.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/read.h"

// The ringtone's ticks: 480 to a quarter note, as in the files conv writes.
constexpr uint64_t kTicksPerQuarter = 480;
// The shortest length written, a 32nd note; every time the grid gives is a
// multiple of it.
constexpr uint64_t kGridTicks = 60;
// The longest length written, a dotted whole note.
constexpr uint64_t kLongestNoteTicks = 2880;
// Silences longer than this are shortened to it: 64 whole notes.
constexpr uint64_t kLongestRestTicks = 64 * uint64_t{1920};

// One note of the ringtone, in its ticks.
struct LineNote {
  uint64_t start;
  uint64_t length;
  uint8_t pitch;
};

// The ringtone's notes, one at a time, and where its last rest ends.
struct Line {
  std::vector<LineNote> notes;
  uint64_t end = 0;
};

// One note at a time out of a part's notes: where notes sound together,
// the highest; a note ends where the next begins. Notes of no length are
// left out.
struct Melody {
  std::vector<MidiNote> notes;
  size_t underHigher = 0;  // left out for a higher note sounding with them
};
[[nodiscard]] Melody HighestNotes(const std::vector<MidiNote>& notes,
                                  uint16_t division);

// The line exactly as the file times it, when every time falls on a whole
// tick of the ringtone (480 to a quarter). `end` is where the part's track
// ends. False when some time does not.
[[nodiscard]] bool ExactLine(const Melody& melody, uint16_t division,
                             uint64_t end, Line& line);

// What putting the notes on the grid changed, for the warnings.
struct GridChanges {
  size_t moved = 0;      // notes that start audibly elsewhere
  double mostMoved = 0;  // the largest move, in ringtone ticks
  size_t tooShort = 0;   // left out: they would start with another
  size_t cut = 0;        // longer than the longest length
  size_t shortened = 0;  // ending audibly early
  double mostShortened = 0;
  size_t restsShortened = 0;
};

// The line with every start on the nearest 32nd of the file's time, each
// note as long as the longest written length that fits before the next,
// and silences between notes of at most kLongestRestTicks. Nothing adds up
// along the tune: each time is rounded on its own. Moves and shortenings of at
// most `unheard` ticks are not counted as changes.
[[nodiscard]] Line GridLine(const Melody& melody, uint16_t division,
                            double unheard, GridChanges& changes);
