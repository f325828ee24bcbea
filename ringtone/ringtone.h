#pragma once

// Converting a ringtone text into a MIDI file, in memory: text in, the
// file's bytes, the messages, and the warnings out.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ringtone/warnings.h"

// Settings used when a ringtone leaves them out or gives 0 or less.
constexpr int32_t kDefaultLength = 4;
constexpr int32_t kDefaultBeatsPerMinute = 63;
constexpr int32_t kDefaultOctave = 0;

// The most bytes one element of the notes section becomes: a note-on whose
// delta time takes four bytes and a note-off whose length takes two.
constexpr size_t kMaxNoteBytes = 12;

// The track grows by up to this much at a time.
constexpr size_t kTrackBlock = 1 << 16;

// An allocator whose vectors grow without zeroing their new room: the
// track is written in full before it is read, and its zeroing would cost
// as much as the writing of most notes.
template <typename T>
struct GrowWithoutZeroing : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = GrowWithoutZeroing<U>;
  };
  GrowWithoutZeroing() = default;
  template <typename U>
  explicit GrowWithoutZeroing(const GrowWithoutZeroing<U>& /*other*/) noexcept {
  }
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// The bytes of the track chunk.
using TrackBytes = std::vector<uint8_t, GrowWithoutZeroing<uint8_t>>;

// Pitch offsets within an octave, indexed by (letter - 'a') * 2 + sharp.
extern const int32_t kNoteOffsets[16];

// What is asked of a conversion beside the file.
struct ConvertOptions {
  bool warnings = true;     // collect the warnings
  bool notePlaces = false;  // collect where each written note stands
};

// What converting one ringtone text gives. On failure `messages` holds what
// was printed before the conversion was found impossible.
struct Conversion {
  bool ok = false;
  std::string error;              // why nothing can be written, when !ok
  std::string messages;           // the "Name:" and "BPM:" lines
  std::vector<uint8_t> header;    // the 14-byte header chunk
  TrackBytes track;               // the whole track chunk
  std::vector<Warning> warnings;  // in the order of their first places
  uint64_t warningsLeftOut = 0;   // places of warnings past kMaxWarnings
  std::vector<TextSpan> notes;    // each written note's element, in order
};

// Converts the ringtone text in text[0, size) into a format 0 MIDI file
// with one track. Never reads outside the text.
[[nodiscard]] Conversion ConvertRingtone(const uint8_t* text, size_t size,
                                         const ConvertOptions& options = {});

// Parses a decimal number at text[pos] the way C's atoi does with a 64-bit
// long (leading white space, optional sign, digits; the result truncated to
// 32 bits), reading nothing at or past `size`. Returns 0 if there are no
// digits, and where the digits end.
struct ParsedNumber {
  int32_t value;
  size_t end;   // just behind the last digit, or `pos` without digits
  bool digits;  // whether there were any
};
[[nodiscard]] inline ParsedNumber ParseSettingNumber(const uint8_t* text,
                                                     size_t size, size_t pos) {
  ParsedNumber parsed{0, pos, false};
  while (pos < size &&
         (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
    ++pos;
  bool negative = false;
  if (pos < size && (text[pos] == '+' || text[pos] == '-'))
    negative = text[pos++] == '-';
  // Accumulate as a 64-bit long would, saturating on overflow, then keep the
  // low 32 bits as the int conversion does.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  bool overflow = false;
  size_t digits = pos;
  for (; pos < size && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    uint64_t digit = text[pos] - '0';
    if (overflow || magnitude > (limit - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (pos == digits)
    return parsed;
  int64_t value;
  if (overflow)
    value = negative ? std::numeric_limits<int64_t>::min()
                     : std::numeric_limits<int64_t>::max();
  else
    value = negative ? static_cast<int64_t>(0 - magnitude)
                     : static_cast<int64_t>(magnitude);
  parsed.value = static_cast<int32_t>(static_cast<uint32_t>(value));
  parsed.end = pos;
  parsed.digits = true;
  return parsed;
}
