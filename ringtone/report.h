#pragma once

// Where the reader reports what it decides otherwise than a ringtone's
// writer most likely meant. Only reached off the usual path: the reader
// tests for the anomaly first, and for a Report to tell second.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ringtone/warnings.h"

struct Report {
  const uint8_t* text = nullptr;
  size_t size = 0;
  std::vector<Warning> warnings;
  std::array<int32_t, kWarningKinds> index{};  // kind to warnings[i + 1]
  // A warning already made explains the text before this offset: what
  // follows from the same cause there is not reported again.
  size_t explainedUpTo = 0;
};

#ifdef __GNUC__
#define CONV_COLD __attribute__((cold, noinline))
#else
#define CONV_COLD
#endif

// Adds `place` to the warning of `kind`; the first place of a kind gets the
// message that `message()` returns, later ones are only listed and counted,
// so hostile text with millions of them stays cheap. Places inside text
// already explained are left out.
template <typename MessageOf>
void Warn(Report& report, WarningKind kind, TextSpan place, MessageOf message) {
  if (place.offset < report.explainedUpTo)
    return;
  int32_t& slot = report.index[static_cast<size_t>(kind)];
  if (slot == 0) {
    report.warnings.push_back({kind, message(), {place}, 1});
    slot = static_cast<int32_t>(report.warnings.size());
    return;
  }
  Warning& warning = report.warnings[static_cast<size_t>(slot - 1)];
  if (warning.places.size() < kMaxPlaces)
    warning.places.push_back(place);
  ++warning.count;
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
