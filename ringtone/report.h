#pragma once

// Where the reader reports what it decides otherwise than a ringtone's
// writer most likely meant. Only reached off the usual path: the reader
// tests for the anomaly first, and for a Report to tell second.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ringtone/warnings.h"

// What the notes are read with.
struct NoteDefaults {
  uint32_t ticks;  // the length of a note or pause without one of its own
  int32_t octave;  // the octave of a note without an octave digit
};

struct Report {
  const uint8_t* text = nullptr;
  size_t size = 0;
  std::vector<Warning> warnings;
  // Which warning each kind, with the byte it is about where that makes
  // another line (a setting's key), has: (kind << 8 | byte) and its index.
  std::vector<std::pair<uint32_t, size_t>> index;
  // A warning already made explains the text before this offset: what
  // follows from the same cause there is not reported again.
  size_t explainedUpTo = 0;
  // What the notes are read with, for deciding an element again.
  NoteDefaults defaults{0, 0};
};

#ifdef __GNUC__
#define CONV_COLD __attribute__((cold, noinline))
#else
#define CONV_COLD
#endif

// Adds `place` to the warning of `kind` (and `about`, a byte that makes a
// line of its own); the first place gets the message that `message()`
// returns, later ones are only listed and counted, so hostile text with
// millions of them stays cheap. Places inside text already explained are
// left out.
template <typename MessageOf>
void Warn(Report& report, WarningKind kind, TextSpan place, MessageOf message,
          uint8_t about = 0) {
  if (place.offset < report.explainedUpTo)
    return;
  uint32_t key = static_cast<uint32_t>(kind) << 8 | about;
  for (const auto& [known, at] : report.index) {
    if (known == key) {
      Warning& warning = report.warnings[at];
      if (warning.places.size() < kMaxPlaces)
        warning.places.push_back(place);
      ++warning.count;
      return;
    }
  }
  report.index.emplace_back(key, report.warnings.size());
  report.warnings.push_back({kind, message(), {place}, 1});
}

// Marks the text before `end` as explained.
inline void Explain(Report& report, size_t end) {
  if (end > report.explainedUpTo)
    report.explainedUpTo = end;
}

// The text of text[from, to) quoted for a message.
std::string QuotedText(const Report& report, size_t from, size_t to);

// A MIDI note number as a message names it: "c5", "a#4", "c-1" below
// octave 0.
std::string NoteName(int64_t note);

// A number of ticks as a message names the length: "a quarter",
// "a dotted eighth", or "N ticks" where no length is written so.
std::string LengthName(uint64_t ticks);

// The written length for `ticks` ("4" for a quarter), or "" if none is.
std::string LengthText(uint64_t ticks);
