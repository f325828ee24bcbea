#include "ringtone/warnings.h"

#include <algorithm>

namespace {

void AppendEscaped(uint8_t byte, std::string& out) {
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
    return;
  }
  const char* digits = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

}  // namespace

size_t TextAfterSpace(const uint8_t* text, size_t size, size_t from,
                      Warnings& warnings) {
  // Line breaks in a run of white space share the answer, so a run is
  // looked through once.
  if (from >= warnings.lookedFrom && from <= warnings.textAt)
    return warnings.textAt;
  size_t i = from;
  while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                      text[i] == '\n'))
    ++i;
  warnings.lookedFrom = from;
  warnings.textAt = i;
  return i;
}

std::string Quoted(uint8_t byte) {
  std::string text;
  bool printable = byte >= 0x20 && byte < 0x7F;
  if (printable)
    text += '\'';
  AppendEscaped(byte, text);
  if (printable)
    text += '\'';
  return text;
}

std::string QuotedText(std::string_view text, size_t limit) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size() && i < limit; ++i)
    AppendEscaped(static_cast<uint8_t>(text[i]), quoted);
  if (text.size() > limit)
    quoted += "...";
  return quoted + "\"";
}

std::string FormatWarnings(const uint8_t* text, size_t size,
                           std::string_view fileName,
                           const Warnings& warnings) {
  std::vector<const Warning*> lines;
  lines.reserve(warnings.lines.size());
  for (const Warning& warning : warnings.lines)
    lines.push_back(&warning);
  std::stable_sort(
      lines.begin(), lines.end(),
      [](const Warning* a, const Warning* b) { return a->at < b->at; });
  size_t shown = std::min(lines.size(), kMaxWarningLines);

  // A carriage return, a line feed, or the pair ends a line.
  std::string out;
  size_t i = 0;
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t n = 0; n < shown; ++n) {
    const Warning& warning = *lines[n];
    size_t at = std::min(warning.at, size);
    while (i < at) {
      if (text[i] == '\r') {
        bool pair = i + 1 < size && text[i + 1] == '\n';
        if (pair && i + 1 == at)
          break;  // the warning stands on the line feed of the pair
        i += pair ? 2 : 1;
      } else if (text[i] == '\n') {
        ++i;
      } else {
        ++i;
        continue;
      }
      ++line;
      lineStart = i;
    }
    out += "conv: ";
    out += fileName;
    out += ':' + std::to_string(line) + ':' +
           std::to_string(at - std::min(at, lineStart) + 1) + ": warning: ";
    out += warning.message;
    if (warning.count > 1)
      out += " (first of " + std::to_string(warning.count) + ")";
    out += '\n';
  }
  if (lines.size() > shown) {
    out += "conv: ";
    out += fileName;
    size_t more = lines.size() - shown;
    out += ": warning: " + std::to_string(more) + " more warning" +
           (more == 1 ? "" : "s") + " left out\n";
  }
  return out;
}
