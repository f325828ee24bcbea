#include "tune/grid.h"

#include <algorithm>

namespace {

// The lengths a note can be written with on the grid, longest first: whole
// to 32nd, and each dotted but the 32nd (its 90 ticks fall between two
// 32nds).
constexpr uint64_t kGridLengths[] = {2880, 1920, 1440, 960, 720, 480,
                                     360,  240,  180,  120, 60};

// A time of the file, in ringtone ticks, exactly.
double Exact(uint64_t tick, uint16_t division) {
  return static_cast<double>(tick) * kTicksPerQuarter /
         static_cast<double>(division);
}

// A time of the file on the nearest 32nd, in ringtone ticks; halves round
// up. Ticks are at most kMaxTick, so nothing here overflows.
uint64_t OnGrid(uint64_t tick, uint16_t division) {
  uint64_t unit = uint64_t{division} * kGridTicks;  // file ticks * 480 a 32nd
  return (tick * kTicksPerQuarter * 2 + unit) / (unit * 2) * kGridTicks;
}

bool ExactTicks(uint64_t tick, uint16_t division, uint64_t& out) {
  if (tick * kTicksPerQuarter % division != 0)
    return false;
  out = tick * kTicksPerQuarter / division;
  return true;
}

}  // namespace

Melody HighestNotes(const std::vector<MidiNote>& notes, uint16_t division) {
  // By start, the highest first of those starting together. A part's notes
  // come by start, and in a tune seldom two at once: most need no sorting.
  auto before = [](const MidiNote& a, const MidiNote& b) {
    return a.start != b.start ? a.start < b.start : a.pitch > b.pitch;
  };
  std::vector<MidiNote> copy;
  const std::vector<MidiNote>* ordered = &notes;
  if (!std::is_sorted(notes.begin(), notes.end(), before)) {
    copy = notes;
    std::stable_sort(copy.begin(), copy.end(), before);
    ordered = &copy;
  }
  const std::vector<MidiNote>& sorted = *ordered;
  // A lower note that begins under a higher one is part of a chord or of
  // another voice, unless the higher one is about to end: a 16th, as
  // legato playing overlaps.
  const uint64_t overlap = std::max<uint64_t>(division / 4, 1);
  Melody melody;
  melody.notes.reserve(sorted.size());
  for (const MidiNote& note : sorted) {
    if (note.end <= note.start)
      continue;
    if (!melody.notes.empty()) {
      MidiNote& last = melody.notes.back();
      if (note.start == last.start) {
        ++melody.underHigher;
        continue;
      }
      if (last.end > note.start) {
        if (note.pitch < last.pitch && last.end - note.start > overlap) {
          ++melody.underHigher;
          continue;
        }
        last.end = note.start;
      }
    }
    melody.notes.push_back(note);
  }
  return melody;
}

bool ExactLine(const Melody& melody, uint16_t division, uint64_t end,
               Line& line) {
  line.notes.clear();
  line.notes.reserve(melody.notes.size());
  for (const MidiNote& note : melody.notes) {
    uint64_t start = 0;
    uint64_t stop = 0;
    if (!ExactTicks(note.start, division, start) ||
        !ExactTicks(note.end, division, stop))
      return false;
    line.notes.push_back({start, stop - start, note.pitch});
  }
  uint64_t last = line.notes.empty()
                      ? 0
                      : line.notes.back().start + line.notes.back().length;
  uint64_t stop = 0;
  line.end = ExactTicks(end, division, stop) ? std::max(stop, last) : last;
  return true;
}

Line GridLine(const Melody& melody, uint16_t division, double unheard,
              GridChanges& changes) {
  // Starts on the grid; two notes that would start together keep the
  // longer, which is the note a grace note leads to.
  struct Placed {
    const MidiNote* note;
    uint64_t start;
  };
  std::vector<Placed> placed;
  placed.reserve(melody.notes.size());
  for (const MidiNote& note : melody.notes) {
    uint64_t start = OnGrid(note.start, division);
    if (!placed.empty() && placed.back().start >= start) {
      ++changes.tooShort;
      const MidiNote& other = *placed.back().note;
      if (note.end - note.start > other.end - other.start)
        placed.back().note = &note;
      continue;
    }
    placed.push_back({&note, start});
  }

  Line line;
  line.notes.reserve(placed.size());
  uint64_t removed = 0;  // silence taken out of rests so far
  uint64_t previousEnd = 0;
  for (size_t i = 0; i < placed.size(); ++i) {
    const MidiNote& note = *placed[i].note;
    uint64_t start = placed[i].start;
    double exact = Exact(note.start, division);
    double moved = std::abs(exact - static_cast<double>(start));
    if (moved > unheard) {
      ++changes.moved;
      changes.mostMoved = std::max(changes.mostMoved, moved);
    }
    uint64_t end = std::max(OnGrid(note.end, division), start + kGridTicks);
    if (i + 1 < placed.size())
      end = std::min(end, placed[i + 1].start);
    uint64_t room = end - start;
    uint64_t length = kGridTicks;
    for (uint64_t written : kGridLengths) {
      if (written <= room) {
        length = written;
        break;
      }
    }
    if (room > kLongestNoteTicks)
      ++changes.cut;
    double early =
        Exact(note.end, division) - exact - static_cast<double>(length);
    if (room <= kLongestNoteTicks && early > unheard) {
      ++changes.shortened;
      changes.mostShortened = std::max(changes.mostShortened, early);
    }
    uint64_t at = start - removed;
    // The silence before the first note is left whole: its bars are taken
    // out afterwards, keeping where in its bar the tune begins.
    if (i > 0 && at - previousEnd > kLongestRestTicks) {
      ++changes.restsShortened;
      removed += at - previousEnd - kLongestRestTicks;
      at = previousEnd + kLongestRestTicks;
    }
    line.notes.push_back({at, length, note.pitch});
    previousEnd = at + length;
  }
  line.end = previousEnd;
  return line;
}
