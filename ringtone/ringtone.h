#pragma once

// Converting a ringtone text into a MIDI file, in memory: text in, the
// file's bytes, the messages, and the warnings out.

#include <cstddef>
#include <cstdint>
#include <string>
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
  std::vector<uint8_t> track;     // the whole track chunk
  std::vector<Warning> warnings;  // in the order of their first places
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
[[nodiscard]] ParsedNumber ParseSettingNumber(const uint8_t* text, size_t size,
                                              size_t pos);
