#pragma once

// The two readers of a ringtone text, for the conversion that runs them:
// the settings, and the notes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ringtone/report.h"
#include "ringtone/ringtone.h"

// Settings used when a ringtone leaves them out or gives 0 or less.
constexpr int32_t kDefaultLength = 4;
constexpr int32_t kDefaultBeatsPerMinute = 63;
constexpr int32_t kDefaultOctave = 0;

// The most bytes one element of the notes section becomes: a note-on whose
// delta time takes four bytes and a note-off whose length takes two.
constexpr size_t kMaxNoteBytes = 12;

// The track grows by up to this much at a time.
constexpr size_t kTrackBlock = 1 << 16;

// How much of the track is held before it goes to a sink: large enough
// that each write is worth its call, small enough to stay in the cache.
constexpr size_t kSinkStretch = 1 << 20;

// Pitch offsets within an octave, indexed by (letter - 'a') * 2 + sharp.
extern const int32_t kNoteOffsets[16];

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

// A key the reader took: where, and the number it parsed after it.
struct Take {
  uint8_t key;
  size_t at;
  ParsedNumber number;
};

// The settings as the reader took them.
struct Settings {
  int32_t beatsPerMinute = 0;  // as written; 0 or less means the default
  int32_t defaultLength = 0;   // as written; 0 or less means the default
  int32_t defaultOctave = kDefaultOctave;
  size_t end = 0;      // the ':' that ends them
  bool found = false;  // false when no ':' ends them
  // A key whose separator was a ':', and where the first such key stands.
  bool colonTaken = false;
  size_t colonTakenAt = 0;
};

// The default length and the tempo a setting as written gives.
inline int32_t LengthUsed(int32_t written) {
  return written > 0 ? written : kDefaultLength;
}
inline int32_t BeatsUsed(int32_t written) {
  return written > 0 ? written : kDefaultBeatsPerMinute;
}

constexpr uint32_t kMicrosecondsPerMinute = 60000000;
constexpr uint32_t kMaxTempo = 0xFFFFFF;  // the tempo event holds 3 bytes

// The tempo written for `beatsPerMinute` (1 or more): microseconds per
// quarter note, within what the tempo event holds.
inline uint32_t TempoOf(int32_t beatsPerMinute) {
  uint32_t tempo =
      kMicrosecondsPerMinute / static_cast<uint32_t>(beatsPerMinute);
  if (tempo < 1)
    return 1;
  return tempo > kMaxTempo ? kMaxTempo : tempo;
}

// Reads the settings from text[pos] up to the next ':' (Settings::end).
// Each b, d or o is a key: the byte behind it is skipped as its separator,
// whatever it is, and a number is parsed after that; the number's digits
// are then passed over one by one with everything else. With a report,
// warns where the settings do not give what they say.
[[nodiscard]] Settings ReadSettings(const uint8_t* text, size_t size,
                                    size_t pos, Report* report);

// Where the translation of the notes ended, and how.
struct NotesRead {
  bool ok = true;
  std::string error;         // why the notes cannot be written, when !ok
  uint64_t pendingRest = 0;  // rest ticks not yet put in front of an event
  size_t end = 0;            // where the notes ended
  uint64_t handedOut = 0;    // bytes of the track handed to the sink
};

// Whether any note of text[from, to) is played in the default octave, and
// any note or pause with the default length.
struct DefaultsUsed {
  bool octave = false;
  bool length = false;
};
[[nodiscard]] DefaultsUsed UsesOfDefaults(const uint8_t* text, size_t size,
                                          size_t from, size_t to,
                                          NoteDefaults defaults);

// Translates the elements of the notes section from text[pos] up to the
// carriage return that ends it (one where an element would begin) or the
// end of the data, appending their events to `track`. With a report, warns
// where an element plays otherwise than written; with `notePlaces`, records
// where each written note stands; with a sink, hands it each stretch of the
// track of kSinkStretch bytes or more, which then leaves `track`.
[[nodiscard]] NotesRead TranslateNotes(const uint8_t* text, size_t size,
                                       size_t pos, NoteDefaults defaults,
                                       TrackBytes& track, Report* report,
                                       std::vector<TextSpan>* notePlaces,
                                       const FileSink* sink);

// One element at text[pos] (a note, a pause, or a byte that is neither),
// as the loop of TranslateNotes translates it: writes a note's two events
// at `out`, which has room for kMaxNoteBytes. For tests of single elements.
struct ElementRead {
  int written;  // bytes written, or -1 with `error` set
  size_t next;  // where the next element begins
  uint64_t pendingRest;
  std::string error;
};
[[nodiscard]] ElementRead TranslateOneElement(const uint8_t* text, size_t size,
                                              size_t pos, NoteDefaults defaults,
                                              uint64_t pendingRest,
                                              uint8_t* out);
