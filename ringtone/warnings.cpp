/*
 * Supports warning messages. It names each warning kind, turns a byte offset into a line and
 * column, escapes and quotes bytes of the text, and names notes and lengths in the words the
 * messages use. PositionOf counts from the start of the text. PositionAfter carries on from a
 * known earlier position, so a caller walking offsets in rising order reads each byte only once.
 */
#include "ringtone/warnings.h"

#include <algorithm>

#include "midi/layout.h"
#include "ringtone/report.h"

const char* KindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::kUnderscore: return "underscore";
    case WarningKind::kOutOfOrder: return "out-of-order";
    case WarningKind::kExtraDot: return "extra-dot";
    case WarningKind::kDottedPause: return "dotted-pause";
    case WarningKind::kLongOctave: return "long-octave";
    case WarningKind::kMissingComma: return "missing-comma";
    case WarningKind::kNoteH: return "note-h";
    case WarningKind::kNoteBSharp: return "note-b-sharp";
    case WarningKind::kUpperCaseNote: return "upper-case-note";
    case WarningKind::kNotANote: return "not-a-note";
    case WarningKind::kLengthDigit: return "length-digit";
    case WarningKind::kLengthOf3: return "length-of-3";
    case WarningKind::kLostLength: return "lost-length";
    case WarningKind::kCutOff: return "cut-off";
    case WarningKind::kNotRead: return "not-read";
    case WarningKind::kNotesEndEarly: return "notes-end-early";
    case WarningKind::kNextLineRead: return "next-line-read";
    case WarningKind::kNoNotes: return "no-notes";
    case WarningKind::kSecondRingtone: return "second-ringtone";
    case WarningKind::kColonInName: return "colon-in-name";
    case WarningKind::kSettingNotRead: return "setting-not-read";
    case WarningKind::kNoNumber: return "no-number";
    case WarningKind::kZeroSetting: return "zero-setting";
    case WarningKind::kKeyInText: return "key-in-text";
    case WarningKind::kRepeatedKey: return "repeated-key";
    case WarningKind::kUnknownSetting: return "unknown-setting";
    case WarningKind::kOddLength: return "odd-length";
    case WarningKind::kTempoOutOfRange: return "tempo-out-of-range";
    case WarningKind::kOctaveZero: return "octave-zero";
  }
  return "unknown";
}

TextPosition PositionOf(const uint8_t* text, size_t size, size_t offset) {
  return PositionAfter(text, size, offset, 0, {1, 1, 0});
}

TextPosition PositionAfter(const uint8_t* text, size_t size, size_t offset,
                           size_t from, TextPosition known) {
  // Clamping keeps the loop inside the text; an offset past the end gets the position of the end.
  if (offset > size)
    offset = size;
  TextPosition position = known;
  for (size_t i = from; i < offset; ++i) {
    // A place on the line feed of a CR LF pair stands on the line the pair
    // ends, like the carriage return before it.
    if (text[i] == '\n' ||
        (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n'))) {
      ++position.line;
      position.lineStart = i + 1;
    }
  }
  position.column = offset - position.lineStart + 1;
  return position;
}

void AppendEscaped(uint8_t byte, std::string& out) {
  // Only 0x20 to 0x7E pass as themselves; 0x7F and control or high bytes become lower-case \xNN,
  // so 0x1b gives "\x1b".
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
    return;
  }
  const char* digits = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// `limit` counts bytes of the text, not of the escaped output, so a quote can hold more characters
// than `limit`. Longer text gets "..." inside the closing quote.
std::string Quoted(std::string_view text, size_t limit) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size() && i < limit; ++i)
    AppendEscaped(static_cast<uint8_t>(text[i]), quoted);
  if (text.size() > limit)
    quoted += "...";
  return quoted + "\"";
}

// Both ends are clamped, so a span reaching past the text quotes what is there, and a reversed
// span quotes nothing.
std::string QuotedText(const Report& report, size_t from, size_t to) {
  if (to > report.size)
    to = report.size;
  if (from > to)
    from = to;
  return Quoted(std::string_view(
      reinterpret_cast<const char*>(report.text + from), to - from));
}

std::string NoteName(int64_t note) {
  static const char* const kNames[12] = {"c",  "c#", "d",  "d#", "e",  "f",
                                         "f#", "g",  "g#", "a",  "a#", "b"};
  // Floor division keeps the pitch in 0 to 11 for negative notes: -1 gives octave -((11+1)/12) =
  // -1 and pitch 11, "b-1"; 61 gives "c#5".
  int64_t octave = note >= 0 ? note / 12 : -((11 - note) / 12);
  int64_t pitch = note - 12 * octave;
  std::string name = kNames[pitch];
  name += std::to_string(octave);
  return name;
}

std::string LengthText(uint64_t ticks) {
  // Only whole-note fractions from 1 to 32 have a written length; any other tick count, dotted
  // ones included, gives "".
  for (uint32_t length = 1; length <= 32; length *= 2) {
    if (ticks == kWholeNoteTicks / length)
      return std::to_string(length);
  }
  return "";
}

std::string LengthName(uint64_t ticks) {
  static const char* const kNames[6] = {"a whole note", "a half", "a quarter",
                                        "an eighth",    "a 16th", "a 32nd"};
  for (int i = 0; i < 6; ++i) {
    // Each step halves the whole note, and 3/2 of it is the dotted form. The text after the first
    // space drops the article, so "an eighth" becomes "a dotted eighth". Any other count is given
    // in ticks.
    uint64_t plain = kWholeNoteTicks >> i;
    if (ticks == plain)
      return kNames[i];
    if (ticks == plain * 3 / 2) {
      std::string name = kNames[i];
      return "a dotted " + name.substr(name.find(' ') + 1);
    }
  }
  return std::to_string(ticks) + " ticks";
}
