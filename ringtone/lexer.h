#pragma once

// The lexer of the notes: the one place where the notation's elements are
// decided. The translation writes what it decides, and the warnings are
// made from the same decision.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "midi/layout.h"
#include "ringtone/reader.h"
#include "ringtone/ringtone.h"

#ifdef __GNUC__
#define CONV_INLINE __attribute__((always_inline)) inline
#else
#define CONV_INLINE inline
#endif

// The byte at text[i], or -1 past the end of the data.
inline int ByteAt(const uint8_t* text, size_t size, size_t i) {
  return i < size ? text[i] : -1;
}

// The same where the caller knows the byte is inside the data, in the
// stretch the loop reads without checking each byte.
template <bool kChecked>
inline int Byte(const uint8_t* text, size_t size, size_t i) {
  return kChecked ? ByteAt(text, size, i) : text[i];
}

// The most bytes past its start that one element reads: a two-digit
// length, the letter, '#', '.', the octave digit, and the separator.
constexpr size_t kLongestElement = 7;

inline bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

inline bool IsLineBreak(int c) {
  return c == '\r' || c == '\n';
}

// Whether a byte separates elements as writers of ringtones do: a ',', a
// space or a line break. The reader takes any byte behind an element as its
// separator; one of these draws no warning.
inline bool IsSeparator(int c) {
  return c == ',' || c == ' ' || IsLineBreak(c);
}

// A space or a tab, which writers put around elements.
inline bool IsBlank(int c) {
  return c == ' ' || c == '\t';
}

// Where the spaces, tabs and line breaks from text[from] on end.
inline size_t SkipWhiteSpace(const uint8_t* text, size_t size, size_t from) {
  while (from < size && (IsBlank(text[from]) || IsLineBreak(text[from])))
    ++from;
  return from;
}

inline bool IsLower(int c) {
  return c >= 'a' && c <= 'z';
}

inline bool IsUpper(int c) {
  return c >= 'A' && c <= 'Z';
}

// The lengths the notation writes before a letter, two-digit ones first so
// that a writer's "16" is not read as "1".
constexpr const char* kWrittenLengths[] = {"16", "32", "1", "2", "4", "8"};

// How many digits of text[at, to) are one of kWrittenLengths, or 0: the
// length a writer meant there, whatever the reader makes of it.
inline size_t WrittenLengthAt(const uint8_t* text, size_t at, size_t to) {
  for (const char* length : kWrittenLengths) {
    size_t n = length[1] == '\0' ? 1 : 2;
    if (to - at >= n && text[at] == static_cast<uint8_t>(length[0]) &&
        (n == 1 || text[at + 1] == static_cast<uint8_t>(length[1])))
      return n;
  }
  return 0;
}

// b# (index 3), h and h# (14, 15) play otherwise than their names say.
constexpr uint32_t kOddNotes = (1u << 3) | (1u << 14) | (1u << 15);

enum class ElementKind : uint8_t { kNote, kPause, kNone };

// One element of the notes as the reader decides it: what the translation
// writes from, and every fact a warning about it is made from. The spans of
// its parts follow from the offsets: the length is text[start, letterAt),
// a '#' stands behind the letter where the index is odd, a '.' behind that
// where `dotted`, the octave digit just before the separator where
// `octaveWritten`.
struct Element {
  ElementKind kind;
  size_t start;    // where the element begins
  bool lengthOf3;  // a length of '3' whose second byte is not '2'
  int index;       // into kNoteOffsets, for a note
  uint32_t ticks;
  int64_t octave;
  bool dotted;         // a '.' lengthens the note by half
  bool octaveWritten;  // an octave digit follows, rather than the default
  size_t letterAt;     // the byte read as the letter
  size_t separatorAt;  // a note's or pause's separator, maybe past the end
  int separator;       // the byte there, or -1 past the end
  size_t next;         // where the next element begins
};

// Lexes the element at text[pos]: decides what it is. Reads nothing at or
// past `size`. Unchecked, the caller promises kLongestElement bytes of data
// behind `pos`, so no read nor `next` needs a bound.
template <bool kChecked>
CONV_INLINE Element LexElement(const uint8_t* text, size_t size, size_t pos,
                               NoteDefaults defaults) {
  Element e;
  e.kind = ElementKind::kNone;
  e.start = pos;
  e.dotted = false;
  e.lengthOf3 = false;
  e.index = 0;
  e.ticks = defaults.ticks;
  e.octave = defaults.octave;
  e.octaveWritten = false;
  e.separatorAt = pos;
  e.separator = -1;
  // A length of "1", "16", "2", "4", "8" or "3x" (32, whatever the second
  // byte) comes before the letter.
  e.letterAt = pos;
  switch (Byte<kChecked>(text, size, pos)) {
    case '1':
      if (Byte<kChecked>(text, size, pos + 1) == '6') {
        e.ticks = 120;
        e.letterAt = pos + 2;
      } else {
        e.ticks = kWholeNoteTicks;
        e.letterAt = pos + 1;
      }
      break;
    case '2':
      e.ticks = 960;
      e.letterAt = pos + 1;
      break;
    case '4':
      e.ticks = 480;
      e.letterAt = pos + 1;
      break;
    case '8':
      e.ticks = 240;
      e.letterAt = pos + 1;
      break;
    case '3':
      e.ticks = 60;
      e.letterAt = pos + 2;
      e.lengthOf3 = Byte<kChecked>(text, size, pos + 1) != '2';
      break;
    default: break;
  }
  int letter = Byte<kChecked>(text, size, e.letterAt);
  if (letter == 'p') {
    e.kind = ElementKind::kPause;
    e.separatorAt = e.letterAt + 1;
    e.separator = Byte<kChecked>(text, size, e.separatorAt);
    e.next = kChecked ? std::min(e.letterAt + 2, size) : e.letterAt + 2;
    return e;
  }
  if (letter < 'a' || letter > 'h') {
    e.kind = ElementKind::kNone;
    e.next = kChecked ? std::min(e.letterAt + 1, size) : e.letterAt + 1;
    return e;
  }
  e.kind = ElementKind::kNote;
  size_t at = e.letterAt + 1;
  e.index = (letter - 'a') * 2;
  if (Byte<kChecked>(text, size, at) == '#') {
    ++e.index;
    ++at;
  }
  if (Byte<kChecked>(text, size, at) == '.') {
    e.ticks = e.ticks * 3 / 2;
    e.dotted = true;
    ++at;
  }
  e.separator = Byte<kChecked>(text, size, at);
  if (IsDigit(e.separator)) {
    e.octave = e.separator - '0';
    e.octaveWritten = true;
    ++at;
    e.separator = Byte<kChecked>(text, size, at);
  }
  e.separatorAt = at;
  e.next = kChecked ? std::min(at + 1, size) : at + 1;
  return e;
}

// The element at text[pos], lexed away from the translation loop: for a
// warning about the text around an element, read as the loop reads it.
inline Element LexAt(const uint8_t* text, size_t size, size_t pos,
                     NoteDefaults defaults) {
  return LexElement<true>(text, size, pos, defaults);
}

// The MIDI note an element plays.
inline int64_t NoteOf(const Element& e) {
  return kNoteOffsets[e.index] + 12 * e.octave;
}

// Whether the translation hands the element to a warning: its separator is
// not a ',', it is an h or a b#, or its length starts with 3 and is not 32.
// A warning then decides from the element alone whether anything is amiss.
inline bool Unusual(const Element& e) {
  return e.separator != ',' || e.lengthOf3 ||
         (e.kind == ElementKind::kNote && (kOddNotes & (1u << e.index)) != 0);
}
