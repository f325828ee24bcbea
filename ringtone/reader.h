#pragma once

// The two readers of a ringtone text, for the conversion that runs them:
// the settings, and the notes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ringtone/report.h"
#include "ringtone/ringtone.h"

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
// where each written note stands.
[[nodiscard]] NotesRead TranslateNotes(const uint8_t* text, size_t size,
                                       size_t pos, NoteDefaults defaults,
                                       TrackBytes& track, Report* report,
                                       std::vector<TextSpan>* notePlaces);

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
