#include "app/diagnostics.h"

#include <algorithm>

namespace {

const char kWarningColour[] = "\x1b[1;35m";
const char kCaretColour[] = "\x1b[1;32m";
const char kNoteColour[] = "\x1b[1;36m";
const char kPlain[] = "\x1b[0m";

// The bytes of one character as an excerpt shows it, and its columns: a
// character in UTF-8 (where the terminal shows them) takes one, printable
// ASCII one, and any other byte four, as \xNN.
struct Shown {
  size_t bytes;
  size_t columns;
};

Shown ShownAt(const uint8_t* text, size_t size, size_t i, bool utf8) {
  uint8_t lead = text[i];
  if (lead >= 0x20 && lead < 0x7F)
    return {1, 1};
  if (utf8 && lead >= 0xC2 && lead <= 0xF4) {
    size_t tail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    size_t n = 1;
    while (n <= tail && i + n < size && (text[i + n] & 0xC0) == 0x80)
      ++n;
    // Overlong and surrogate forms are shown byte by byte.
    bool overlong = (lead == 0xE0 && n > 1 && text[i + 1] < 0xA0) ||
                    (lead == 0xF0 && n > 1 && text[i + 1] < 0x90) ||
                    (lead == 0xED && n > 1 && text[i + 1] >= 0xA0) ||
                    (lead == 0xF4 && n > 1 && text[i + 1] >= 0x90);
    if (n == tail + 1 && !overlong)
      return {n, 1};
  }
  return {1, 4};
}

// Where the character that ends just before text[end] starts.
size_t CharacterBefore(const uint8_t* text, size_t size, size_t start,
                       size_t end, bool utf8) {
  for (size_t back = 2; utf8 && back <= 4 && end >= start + back; ++back) {
    if (ShownAt(text, size, end - back, utf8).bytes == back)
      return end - back;
  }
  return end - 1;
}

void AppendShown(const uint8_t* text, size_t i, Shown shown, std::string& out) {
  if (shown.columns == 1 && shown.bytes > 0)
    out.append(reinterpret_cast<const char*>(text + i), shown.bytes);
  else
    AppendEscaped(text[i], out);
}

}  // namespace

std::string Excerpt(const uint8_t* text, size_t size, TextSpan place,
                    size_t lineStart, size_t width, bool colour, bool utf8) {
  const std::string kIndent = "  ";
  // Where the line is cut: marks that no ringtone text holds, so that they
  // are not taken for part of it ("..." would read as dots).
  const std::string kCutBefore = utf8 ? "\u2026" : "<<";
  const std::string kCutAfter = utf8 ? "\u2026" : ">>";
  const size_t kCutColumns = utf8 ? 1 : 2;
  size_t room =
      std::max(width, kIndent.size() + 2 * kCutColumns + 8) - kIndent.size();
  size_t from = std::min(place.offset, size);
  // Only as much of the line as can be shown is looked at.
  size_t lineEnd = from;
  while (lineEnd < size && lineEnd - from <= 4 * room &&
         text[lineEnd] != '\r' && text[lineEnd] != '\n')
    ++lineEnd;
  bool cutAfter =
      lineEnd < size && text[lineEnd] != '\r' && text[lineEnd] != '\n';
  size_t to = std::min(from + std::max<size_t>(place.length, 1), lineEnd);
  auto columnsOf = [&](size_t a, size_t b) {
    size_t columns = 0;
    for (size_t i = a; i < b;) {
      Shown shown = ShownAt(text, size, i, utf8);
      columns += shown.columns;
      i += shown.bytes;
    }
    return columns;
  };
  // Show the whole line if it fits; else a window around the place, the
  // place's start always inside it.
  size_t first = lineStart;
  size_t last = lineEnd;
  if (cutAfter || from - lineStart > 4 * room ||
      columnsOf(lineStart, lineEnd) > room) {
    size_t inner = room - 2 * kCutColumns;
    size_t shown = 0;
    first = from;
    // Some text before the place, up to a third of the room, then as much
    // after it as fits.
    while (first > lineStart) {
      size_t before = CharacterBefore(text, size, lineStart, first, utf8);
      size_t columns = ShownAt(text, size, before, utf8).columns;
      if (shown + columns > inner / 3)
        break;
      first = before;
      shown += columns;
    }
    last = from;
    while (last < lineEnd) {
      Shown next = ShownAt(text, size, last, utf8);
      if (shown + next.columns > inner)
        break;
      shown += next.columns;
      last += next.bytes;
    }
  }
  std::string line = kIndent;
  std::string caret = kIndent;
  if (first > lineStart) {
    line += kCutBefore;
    caret += std::string(kCutColumns, ' ');
  }
  for (size_t i = first; i < last;) {
    Shown shown = ShownAt(text, size, i, utf8);
    AppendShown(text, i, shown, line);
    if (i < from)
      caret += std::string(shown.columns, ' ');
    i += shown.columns == 4 ? 1 : shown.bytes;
  }
  if (last < lineEnd || cutAfter)
    line += kCutAfter;
  size_t marked = std::max<size_t>(columnsOf(from, std::min(to, last)), 1);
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
                           const Excerpts* excerpts, uint64_t leftOut) {
  std::string out;
  size_t shown = std::min(warnings.size(), kMaxWarningLines);
  bool colour = excerpts != nullptr && excerpts->colour;
  std::string label = "warning:";
  std::string noteLabel = "note:";
  if (colour) {
    label = kWarningColour + label + kPlain;
    noteLabel = kNoteColour + noteLabel + kPlain;
  }
  // Lines are counted on from the last place shown while places come in
  // text order, and from the start again where they go back.
  size_t counted = 0;
  TextPosition position = PositionOf(text, size, 0);
  auto placeLine = [&](TextSpan place, const std::string& kind,
                       const std::string& what) {
    size_t offset = std::min(place.offset, size);
    if (offset < counted) {
      counted = 0;
      position = PositionOf(text, size, 0);
    }
    position = PositionAfter(text, size, offset, counted, position);
    counted = offset;
    out += fileName;
    out += ':' + std::to_string(position.line) + ':' +
           std::to_string(position.column) + ": " + kind + " " + what + '\n';
    if (excerpts != nullptr)
      out += Excerpt(text, size, place, position.lineStart, excerpts->width,
                     colour, excerpts->utf8);
  };
  for (size_t n = 0; n < shown; ++n) {
    const Warning& warning = warnings[n];
    placeLine(warning.places.front(), label,
              warning.message + " [" + KindName(warning.kind) + "]");
    size_t places = std::min(warning.places.size(), kMaxPlaceLines);
    for (size_t p = 1; p < places; ++p)
      placeLine(warning.places[p], noteLabel, "the same here");
    if (warning.count > places) {
      uint64_t more = warning.count - places;
      out += fileName;
      out += ": " + noteLabel + " " + std::to_string(more) + " more place" +
             (more == 1 ? "" : "s") + " of this warning left out\n";
    }
  }
  uint64_t more = warnings.size() - shown;
  for (size_t n = shown; n < warnings.size(); ++n)
    more += warnings[n].count - 1;
  more += leftOut;
  if (more > 0) {
    out += fileName;
    out += ": " + label + " " + std::to_string(more) + " more warning" +
           (more == 1 ? "" : "s") + " left out\n";
  }
  return out;
}
