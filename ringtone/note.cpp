#include <algorithm>

#include "midi/contract.h"
#include "midi/layout.h"
#include "midi/varlen.h"
#include "ringtone/ringtone.h"

// b# sounds as b and e# as f; h is the note above b.
const int32_t NoteNum[16] = {9, 10, 11, 11, 0, 1, 2,  3,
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

// The length of a note without a duration of its own.
uint32_t DefaultTicks(int32_t txtDuration) {
  int32_t duration = txtDuration > 0 ? txtDuration : kDefaultDuration;
  return kWholeNoteTicks / static_cast<uint32_t>(duration);
}

// ProcessTxtNote's work, taking the state as separate values so that, inlined
// into the loop of TranslateNotes, they stay in registers.
#ifdef __GNUC__
__attribute__((always_inline))
#endif
inline int
TranslateElement(const uint8_t* text, size_t size, size_t& pos, uint8_t*& out,
                 uint64_t& gap, uint32_t defaultTicks, int32_t txtOctave,
                 std::string& error) {
  uint32_t ticks = defaultTicks;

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
    case '2':
      ticks = 960;
      letterAt = pos + 1;
      break;
    case '4':
      ticks = 480;
      letterAt = pos + 1;
      break;
    case '8':
      ticks = 240;
      letterAt = pos + 1;
      break;
    case '3':
      ticks = 60;
      letterAt = pos + 2;
      break;
    default: break;
  }

  int letter = ByteAt(text, size, letterAt);
  if (letter == 'p') {
    gap += ticks;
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
  int64_t octave = txtOctave;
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
  if (gap > kMaxVarLen) {
    error = RestTooLong(gap, "before a note");
    return -1;
  }

  uint8_t* start = out;
  int deltaBytes = WriteVarLen(static_cast<uint32_t>(gap), out);
  out[0] = kNoteOn;
  out[1] = static_cast<uint8_t>(note);
  out[2] = kVelocity;
  out += 3;
  int lengthBytes = WriteVarLen(ticks, out);
  out[0] = kNoteOff;
  out[1] = static_cast<uint8_t>(note);
  out[2] = kVelocity;
  out += 3;
  CONV_EXPECT(deltaBytes > 0 && lengthBytes > 0 &&
              static_cast<size_t>(out - start) <= kMaxNoteBytes);
  gap = 0;
  pos = std::min(at + 1, size);
  return static_cast<int>(out - start);
}

}  // namespace

std::string RestTooLong(uint64_t ticks, const char* where) {
  return "a rest of " + std::to_string(ticks) + " ticks " + where +
         " is too long for a MIDI delta time";
}

int ProcessTxtNote(const uint8_t* text, size_t size, size_t& pos, uint8_t*& out,
                   ConversionState& state, std::string& error) {
  return TranslateElement(text, size, pos, out, state.NoteGap,
                          DefaultTicks(state.txtDuration), state.txtOctave,
                          error);
}

bool TranslateNotes(const uint8_t* text, size_t size, size_t pos,
                    std::vector<uint8_t>& track, ConversionState& state,
                    std::string& error) {
  const uint32_t defaultTicks = DefaultTicks(state.txtDuration);
  const int32_t txtOctave = state.txtOctave;
  uint64_t gap = state.NoteGap;
  size_t used = track.size();
  bool ok = true;
  while (ok && pos < size && text[pos] != '\r') {
    // Grow the track by as much as it holds, up to a block at a time, then
    // fill that room while an element surely fits.
    track.resize(used + std::min(kTrackBlock, std::max(used, kMaxNoteBytes)));
    uint8_t* out = track.data() + used;
    const uint8_t* last = track.data() + track.size() - kMaxNoteBytes;
    while (out <= last && pos < size && text[pos] != '\r') {
      if (TranslateElement(text, size, pos, out, gap, defaultTicks, txtOctave,
                           error) < 0) {
        ok = false;
        break;
      }
    }
    CONV_EXPECT(out <= track.data() + track.size());
    used = static_cast<size_t>(out - track.data());
  }
  track.resize(used);
  state.NoteGap = gap;
  return ok;
}
