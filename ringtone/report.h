#pragma once

// Where the reader reports what it decides otherwise than a ringtone's
// writer most likely meant. Only reached off the usual path: the reader
// tests for the anomaly first, and for a Report to tell second.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // The setting each warning is about, where what it says is heard only
  // through notes that use that setting: 'o' for notes without an octave
  // digit, 'd' for notes and pauses without a length, else 0.
  std::vector<uint8_t> about;
  // Which warning has each kind, setting and message: places are grouped
  // only where all three are the same.
  std::unordered_map<std::string, size_t> index;
  // Places of warnings not recorded, kMaxWarnings being recorded already.
  uint64_t leftOut = 0;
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

struct Take;
struct Settings;

// Warns where the settings in text[start, end), which the reader took as
// `takes` and read as `settings`, are not in the usual form and give
// otherwise than they say; or where a ':' in the name makes them start
// early.
CONV_COLD void ReportSettings(Report& report, size_t start, size_t end,
                              const std::vector<Take>& takes,
                              const Settings& settings);

struct Element;

// Warnings about an element of the notes that the translation found
// unusual, made from the element as the lexer decided it: a note, a pause,
// or a byte that starts neither and is passed over.
CONV_COLD void ReportNote(Report& report, const Element& e);
CONV_COLD void ReportPause(Report& report, const Element& e);
CONV_COLD void ReportPassedOver(Report& report, const Element& e);

// A carriage return at text[at] ends the notes: warns if text follows.
CONV_COLD void ReportNotesEnd(Report& report, size_t at);

// Adds `place` to the warning of `kind` (about `about`, a setting) with the
// message that `message()` returns, or makes that warning. Places inside
// text already explained are left out.
template <typename MessageOf>
void Warn(Report& report, WarningKind kind, TextSpan place, MessageOf message,
          uint8_t about = 0) {
  if (place.offset < report.explainedUpTo)
    return;
  std::string said = message();
  std::string key;
  key.reserve(said.size() + 2);
  key += static_cast<char>(kind);
  key += static_cast<char>(about);
  key += said;
  auto known = report.index.find(key);
  if (known != report.index.end()) {
    Warning& warning = report.warnings[known->second];
    if (warning.places.size() < kMaxPlaces)
      warning.places.push_back(place);
    ++warning.count;
    return;
  }
  if (report.warnings.size() >= kMaxWarnings) {
    ++report.leftOut;
    return;
  }
  report.index.emplace(std::move(key), report.warnings.size());
  report.warnings.push_back({kind, std::move(said), {place}, 1});
  report.about.push_back(about);
}

// Marks the text before `end` as explained.
inline void Explain(Report& report, size_t end) {
  if (end > report.explainedUpTo)
    report.explainedUpTo = end;
}

// Up to `limit` bytes of text as a warning quotes them, in double quotes:
// printable ASCII as itself, any other byte as \xNN, and "..." after the
// quote's last byte when the text is longer.
[[nodiscard]] std::string Quoted(std::string_view text, size_t limit = 24);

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
