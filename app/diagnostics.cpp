#include "app/diagnostics.h"

#include <algorithm>

namespace {

const char kWarningColour[] = "\x1b[1;35m";
const char kCaretColour[] = "\x1b[1;32m";
const char kPlain[] = "\x1b[0m";

size_t ShownWidth(uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F ? 1 : 4;
}

}  // namespace

std::string Excerpt(const uint8_t* text, size_t size, TextSpan place,
                    size_t lineStart, size_t width, bool colour) {
  const std::string kIndent = "  ";
  const std::string kCut = "...";
  size_t room =
      std::max(width, kIndent.size() + 2 * kCut.size() + 8) - kIndent.size();
  size_t from = std::min(place.offset, size);
  // Only as much of the line as can be shown is looked at.
  size_t lineEnd = from;
  while (lineEnd < size && lineEnd - from <= room && text[lineEnd] != '\r' &&
         text[lineEnd] != '\n')
    ++lineEnd;
  bool cutAfter =
      lineEnd < size && text[lineEnd] != '\r' && text[lineEnd] != '\n';
  size_t to = std::min(from + std::max<size_t>(place.length, 1), lineEnd);
  auto widthOf = [&](size_t a, size_t b) {
    size_t shown = 0;
    for (size_t i = a; i < b; ++i)
      shown += ShownWidth(text[i]);
    return shown;
  };
  // Show the whole line if it fits; else a window around the place, the
  // place's start always inside it.
  size_t first = lineStart;
  size_t last = lineEnd;
  if (cutAfter || from - lineStart > room ||
      widthOf(lineStart, lineEnd) > room) {
    size_t inner = room - 2 * kCut.size();
    size_t shown = 0;
    first = from;
    // Some text before the place, up to a third of the room, then as much
    // after it as fits.
    while (first > lineStart &&
           shown + ShownWidth(text[first - 1]) <= inner / 3) {
      --first;
      shown += ShownWidth(text[first]);
    }
    last = from;
    while (last < lineEnd && shown + ShownWidth(text[last]) <= inner) {
      shown += ShownWidth(text[last]);
      ++last;
    }
  }
  std::string line = kIndent;
  std::string caret = kIndent;
  if (first > lineStart) {
    line += kCut;
    caret += std::string(kCut.size(), ' ');
  }
  for (size_t i = first; i < last; ++i) {
    AppendEscaped(text[i], line);
    if (i < from)
      caret += std::string(ShownWidth(text[i]), ' ');
  }
  if (last < lineEnd || cutAfter)
    line += kCut;
  size_t marked = std::max<size_t>(widthOf(from, std::min(to, last)), 1);
  if (colour)
    caret += kCaretColour;
  caret += '^';
  caret.append(marked - 1, '~');
  if (colour)
    caret += kPlain;
  line += '\n';
  line += caret;
  line += '\n';
  return line;
}

std::string FormatWarnings(const uint8_t* text, size_t size,
                           std::string_view fileName,
                           const std::vector<Warning>& warnings,
                           const Excerpts* excerpts) {
  std::string out;
  size_t shown = std::min(warnings.size(), kMaxWarningLines);
  bool colour = excerpts != nullptr && excerpts->colour;
  std::string label = "warning:";
  if (colour)
    label = kWarningColour + label + kPlain;
  // The warnings come in text order, so lines are counted once.
  size_t counted = 0;
  TextPosition position = PositionOf(text, size, 0);
  for (size_t n = 0; n < shown; ++n) {
    const Warning& warning = warnings[n];
    TextSpan place = warning.places.front();
    position = PositionAfter(text, size, place.offset, counted, position);
    counted = std::min(place.offset, size);
    out += fileName;
    out += ':' + std::to_string(position.line) + ':' +
           std::to_string(position.column) + ": " + label + " ";
    out += warning.message;
    if (warning.count > 1)
      out += " (first of " + std::to_string(warning.count) + ")";
    out += '\n';
    if (excerpts != nullptr)
      out += Excerpt(text, size, place, position.lineStart, excerpts->width,
                     colour);
  }
  if (warnings.size() > shown) {
    size_t more = warnings.size() - shown;
    out += fileName;
    out += ": " + label + " " + std::to_string(more) + " more warning" +
           (more == 1 ? "" : "s") + " left out\n";
  }
  return out;
}
