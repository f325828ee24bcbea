#pragma once

// Warnings: where a ringtone is read otherwise than its writer most likely
// meant. They are collected while converting and never change what the
// conversion writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The kinds of warning. Together with a byte of the text, a kind names the
// line a warning is shown on; repeats of it are counted on that line.
enum class WarningKind : uint8_t {
  // In the notes.
  kSeparator,       // a byte other than ',', a space or a line break ends an
                    // element
  kPassedOver,      // a byte that starts no element is passed over
  kUpperCaseNote,   // an upper-case note letter is passed over
  kLengthDigit,     // a digit that starts no length is passed over
  kLostLength,      // a length with no note or pause after it
  kLengthOf3,       // a length of '3' whose second byte is not '2'
  kNotesEndEarly,   // a carriage return ends the notes before more of them
  kNextLineRead,    // a line break inside the notes, and more text after it
  kDottedPause,     // a '.' after a pause
  kDotAfterOctave,  // a '.' after a note's octave digit
  kNoNotes,         // the ringtone has no notes at all
  // In the settings.
  kNotAKey,         // a byte that is not a key is passed over
  kUpperCaseKey,    // an upper-case key is passed over
  kKeySeparator,    // a key is followed by something other than '='
  kNoNumber,        // a key without a number
  kDefaultUsed,     // d or b of 0 or less, which means the default
  kTextAfterValue,  // more text after a setting's number
  kRepeatedKey,     // a setting given twice
  kNoOctave,        // the settings have no o
  kColonInName,     // a ':' in the name makes the settings start early
};

// One line of warning: the first occurrence and how often it occurred in
// all; the line shows the first and says of how many.
struct Warning {
  size_t at;  // offset of the first occurrence in the text
  std::string message;
  size_t count;
};

// The warnings of one conversion, one entry per line, in the order they
// were first met.
struct Warnings {
  std::vector<Warning> lines;
  std::unordered_map<uint32_t, size_t> index;  // (kind, byte) to line
  // Bytes before this offset that are passed over need no warning of their
  // own: one about the byte that cut their element short covers them.
  size_t explainedUpTo = 0;
  // The last look past white space: from `lookedFrom` on, the first other
  // byte is at `textAt`.
  size_t lookedFrom = SIZE_MAX;
  size_t textAt = 0;
  // The text the warnings are about, for the code that finds them.
  const uint8_t* text = nullptr;
  size_t size = 0;
};

// The offset of the first byte at or after `from` that is not a space, a
// tab or a line break; `size` when there is none.
[[nodiscard]] size_t TextAfterSpace(const uint8_t* text, size_t size,
                                    size_t from, Warnings& warnings);

// The most warning lines shown for one ringtone.
constexpr size_t kMaxWarningLines = 20;

// Counts a warning of `kind` about `byte` at text offset `at`. The first of
// its kind and byte gets the text that `message()` returns; later ones are
// only counted, so hostile text with millions of them stays cheap.
template <typename MessageOf>
void Warn(Warnings& warnings, WarningKind kind, uint8_t byte, size_t at,
          MessageOf message) {
  uint32_t key = (static_cast<uint32_t>(kind) << 8) | byte;
  auto [found, added] = warnings.index.try_emplace(key, warnings.lines.size());
  if (added)
    warnings.lines.push_back({at, message(), 1});
  else
    ++warnings.lines[found->second].count;
}

// A byte of the text as a warning shows it: itself in quotes when it is
// printable ASCII, else as \xNN.
[[nodiscard]] std::string Quoted(uint8_t byte);

// Up to `limit` bytes of text as a warning shows them, in double quotes,
// each byte as Quoted would show it without the quotes.
[[nodiscard]] std::string QuotedText(std::string_view text, size_t limit);

// The warning lines for the text, "conv: FILE:LINE:COLUMN: warning: ..."
// each, in the order of their place in the text; at most kMaxWarningLines,
// then one line saying how many more were left out.
[[nodiscard]] std::string FormatWarnings(const uint8_t* text, size_t size,
                                         std::string_view fileName,
                                         const Warnings& warnings);
