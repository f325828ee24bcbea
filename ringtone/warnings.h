#pragma once

// Warnings: where what plays differs from what a ringtone text most likely
// means, or where part of the text is not read at all. The reader makes
// them where it decides what a byte means; they never change what it
// builds. They come back as records; turning them into lines is the
// caller's business.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A run of bytes of the ringtone text.
struct TextSpan {
  size_t offset;
  size_t length;
};

// The kinds of warning. A record holds one message of one kind and the
// places where the same is said.
enum class WarningKind : uint8_t {
  // In the notes.
  kUnderscore,      // '_' written for '#'
  kOutOfOrder,      // '#', '.' or the octave digit where they are not read
  kExtraDot,        // a second '.' after a note
  kDottedPause,     // a '.' after a pause
  kLongOctave,      // an octave of two digits
  kMissingComma,    // an element runs into the next one
  kNoteH,           // h, which plays the note above b
  kNoteBSharp,      // b#, which plays b
  kUpperCaseNote,   // an upper-case note letter, not played
  kNotANote,        // a letter that is neither a note nor a pause
  kFlat,            // a 'b' after a note letter, written for a flat
  kLengthDigit,     // a digit that starts no length
  kLengthOf3,       // a length that starts with 3 but is not 32
  kLostLength,      // a length with no note or pause after it
  kCutOff,          // the text ends in a length: it seems cut off
  kNotRead,         // another byte where an element belongs
  kNotesEndEarly,   // a carriage return ends the notes before more text
  kNextLineRead,    // a line break inside the notes, and more after it
  kNoNotes,         // nothing to play at all
  kSecondRingtone,  // another ringtone's name and settings among the notes
  // In the name and the settings.
  kColonInName,      // a ':' in the name makes the settings start early
  kSettingNotRead,   // a setting that does not give what it says
  kNoNumber,         // a setting without a number
  kZeroSetting,      // a length or tempo of 0 or less, which means the default
  kKeyInText,        // a key letter inside other text changes a setting
  kRepeatedKey,      // a setting given again with another value
  kUnknownSetting,   // a setting that is not d, o or b
  kOddLength,        // a default length no length can be written as
  kTempoOutOfRange,  // a tempo a MIDI file cannot hold
  kOctaveZero,       // notes without an octave digit end up in octave 0
};

constexpr size_t kWarningKindCount =
    static_cast<size_t>(WarningKind::kOctaveZero) + 1;

// What each kind of warning says, in the order of the kinds: the one table
// the lines, the manual page and the tests follow.
struct WarningKindInfo {
  WarningKind kind;
  const char* name;     // shown at the end of each line: [underscore]
  const char* form;     // the message, words in capitals filled in
  const char* example;  // a ringtone that draws this warning alone
  const char* message;  // the message it draws
};
extern const WarningKindInfo kWarningKinds[kWarningKindCount];

// A short lower-case name for each kind, such as "underscore".
[[nodiscard]] const char* KindName(WarningKind kind);

// The most places a warning lists; more are only counted.
constexpr size_t kMaxPlaces = 1000;

// The most warnings a conversion records; the places of more are only
// counted.
constexpr size_t kMaxWarnings = 1000;

// One warning: its message, true of each of its places, and the places, in
// text order.
struct Warning {
  WarningKind kind;
  std::string message;
  std::vector<TextSpan> places;  // the first kMaxPlaces
  uint64_t count;                // places in all
};

// The line and column (both from 1, columns in bytes) of a text offset,
// and where its line starts. A carriage return, a line feed, or the pair
// ends a line; a place on the line feed of a pair stands on the line the
// pair ends.
struct TextPosition {
  size_t line;
  size_t column;
  size_t lineStart;
};
[[nodiscard]] TextPosition PositionOf(const uint8_t* text, size_t size,
                                      size_t offset);

// The same, counted on from `known`, the position of the earlier offset
// `from`, without reading the text before it again.
[[nodiscard]] TextPosition PositionAfter(const uint8_t* text, size_t size,
                                         size_t offset, size_t from,
                                         TextPosition known);

// The byte as a message shows it: itself when printable ASCII, else \xNN.
void AppendEscaped(uint8_t byte, std::string& out);
