#include <algorithm>

#include "midi/layout.h"
#include "midi/varlen.h"
#include "ringtone/ringtone.h"

// b# sounds as b and e# as f; h is the note above b.
const int32_t NoteNum[16] = {9, 10, 11, 11, 0, 1, 2, 3,
                             4, 5,  5,  6,  7, 8, 12, 13};

namespace {

constexpr uint32_t kWholeNoteTicks = 4 * kDivision;

// The byte at text[i], or -1 past the end of the data.
int ByteAt(const uint8_t* text, size_t size, size_t i) {
  return i < size ? text[i] : -1;
}

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string RestTooLong(uint64_t ticks, const char* where) {
  return "a rest of " + std::to_string(ticks) + " ticks " + where +
         " is too long for a MIDI delta time";
}

int ProcessTxtNote(const uint8_t* text, size_t size, size_t& pos,
                   std::vector<uint8_t>& track, ConversionState& state,
                   std::string& error) {
  int32_t defaultDuration =
      state.txtDuration > 0 ? state.txtDuration : kDefaultDuration;
  uint32_t ticks = kWholeNoteTicks / static_cast<uint32_t>(defaultDuration);

  // A duration prefix of "1", "16", "2", "4", "8" or "3x" (32, whatever the
  // second byte) comes before the letter.
  size_t letterAt = pos;
  switch (ByteAt(text, size, pos)) {
    case '1':
      if (ByteAt(text, size, pos + 1) == '6') {
        ticks = 120;
        letterAt = pos + 2;
      } else {
        ticks = 1920;
        letterAt = pos + 1;
      }
      break;
    case '2': ticks = 960; letterAt = pos + 1; break;
    case '4': ticks = 480; letterAt = pos + 1; break;
    case '8': ticks = 240; letterAt = pos + 1; break;
    case '3': ticks = 60; letterAt = pos + 2; break;
    default: break;
  }

  int letter = ByteAt(text, size, letterAt);
  if (letter == 'p') {
    state.NoteGap += ticks;
    pos = std::min(letterAt + 2, size);
    return 0;
  }
  if (letter < 'a' || letter > 'h') {
    pos = std::min(letterAt + 1, size);
    return 0;
  }

  size_t at = letterAt + 1;
  int index = (letter - 'a') * 2;
  if (ByteAt(text, size, at) == '#') {
    ++index;
    ++at;
  }
  if (ByteAt(text, size, at) == '.') {
    ticks = ticks * 3 / 2;
    ++at;
  }
  int64_t octave = state.txtOctave;
  if (IsDigit(ByteAt(text, size, at))) {
    octave = ByteAt(text, size, at) - '0';
    ++at;
  }

  int64_t note = NoteNum[index] + 12 * octave;
  if (note < 0 || note > 127) {
    std::string name(1, static_cast<char>(letter));
    if (index % 2)
      name += '#';
    error = "note " + name + " in octave " + std::to_string(octave) +
            " is outside the MIDI range";
    return -1;
  }
  if (state.NoteGap > kMaxVarLen) {
    error = RestTooLong(state.NoteGap, "before a note");
    return -1;
  }

  size_t before = track.size();
  WriteVarLen(static_cast<uint32_t>(state.NoteGap), track);
  track.insert(track.end(), {kNoteOn, static_cast<uint8_t>(note), kVelocity});
  WriteVarLen(ticks, track);
  track.insert(track.end(), {kNoteOff, static_cast<uint8_t>(note), kVelocity});
  state.NoteGap = 0;
  pos = std::min(at + 1, size);
  return static_cast<int>(track.size() - before);
}
