/*
 * Holds the table of warning kinds and the helpers that messages are built from. KindName looks a
 * kind up in the table by its number. PositionOf and PositionAfter turn a byte offset into a line
 * and column, and PositionAfter can resume from a position already known for an earlier offset.
 * AppendEscaped, Quoted and QuotedText make byte spans printable and quoted. NoteName, LengthText
 * and LengthName turn note numbers and tick counts into the words and digits the messages use.
 */
#include "ringtone/warnings.h"

#include <algorithm>

#include "midi/layout.h"
#include "ringtone/report.h"

// Each kind: its name, the form of its message, with words in capitals
// standing for what the message fills in, and an example ringtone that
// draws exactly that warning, with its message.
const WarningKindInfo kWarningKinds[kWarningKindCount] = {
    {WarningKind::kUnderscore, "underscore",
     "\"TEXT\" plays NOTE, not NOTE: write FIX", "x:o=5:a_5,c",
     "\"a_5\" plays a5, not a#5: write a#5"},
    {WarningKind::kOutOfOrder, "out-of-order",
     "\"TEXT\" plays NOTE for LENGTH, not LENGTH: write FIX", "x:o=5:8e6.,c",
     "\"8e6.\" plays e6 for an eighth, not a dotted eighth: write 8e.6"},
    {WarningKind::kExtraDot, "extra-dot",
     "\"TEXT\" plays NOTE for LENGTH: a note takes one '.', before its octave",
     "x:o=5:c.6.,c",
     "\"c.6.\" plays c6 for a dotted quarter: a note takes one '.', before its "
     "octave"},
    {WarningKind::kDottedPause, "dotted-pause",
     "\"TEXT\" rests LENGTH, not LENGTH: write FIX", "x:o=5:4p.,c",
     "\"4p.\" rests a quarter, not a dotted quarter: write 4p,8p"},
    {WarningKind::kLongOctave, "long-octave",
     "\"TEXT\" plays NOTE: an octave is one digit, and \"TEXT\" is not read",
     "x:o=5:c10,d",
     "\"c10\" plays c1: an octave is one digit, and \"0\" is not read"},
    {WarningKind::kMissingComma, "missing-comma",
     "\"TEXT\": a ',' is missing before \"TEXT\", whose LETTER is not played: "
     "write FIX",
     "x:o=5:c#d,e",
     "\"c#d\": a ',' is missing before \"d\", whose d is not played: write "
     "c#,d"},
    {WarningKind::kNoteH, "note-h",
     "\"TEXT\" plays NOTE, the note above NOTE: if h means b, write FIX",
     "x:o=5:8h,c",
     "\"8h\" plays c6, the note above b5: if h means b, write 8b"},
    {WarningKind::kNoteBSharp, "note-b-sharp",
     "\"TEXT\" plays NOTE, the same as b: for the note above b, write FIX",
     "x:o=5:b#,c",
     "\"b#\" plays b5, the same as b: for the note above b, write c6"},
    {WarningKind::kUpperCaseNote, "upper-case-note",
     "\"TEXT\" is not played: notes are lower-case letters: write FIX",
     "x:o=5:C,d", "\"C\" is not played: notes are lower-case letters: write c"},
    {WarningKind::kNotANote, "not-a-note",
     "\"TEXT\" is not played: notes are a to h, and p is a pause", "x:o=5:c,x",
     "\"x\" is not played: notes are a to h, and p is a pause"},
    {WarningKind::kFlat, "flat",
     "\"TEXT\" plays NOTE, not NOTE: a 'b' after a note is no flat: for LETTER "
     "flat, write FIX",
     "x:o=5:c,eb,d",
     "\"eb\" plays e5, not d#5: a 'b' after a note is no flat: for e flat, "
     "write d#"},
    {WarningKind::kLengthDigit, "length-digit",
     "\"TEXT\" rests LENGTH: lengths are 1, 2, 4, 8, 16 or 32", "x:o=5:64p,c",
     "\"64p\" rests a quarter: lengths are 1, 2, 4, 8, 16 or 32"},
    {WarningKind::kLengthOf3, "length-of-3",
     "\"TEXT\" plays NOTE for LENGTH: lengths are 1, 2, 4, 8, 16 or 32",
     "x:o=5:33c,d",
     "\"33c\" plays c5 for a 32nd: lengths are 1, 2, 4, 8, 16 or 32"},
    {WarningKind::kLostLength, "lost-length",
     "\"TEXT\" has no note or pause after it: it is not read", "x:o=5:8,c",
     "\"8\" has no note or pause after it: it is not read"},
    {WarningKind::kCutOff, "cut-off",
     "\"TEXT\" at the end has no note or pause after it: the ringtone seems "
     "cut off",
     "x:o=5:c,4",
     "\"4\" at the end has no note or pause after it: the ringtone seems cut "
     "off"},
    {WarningKind::kNotRead, "not-read",
     "\"TEXT\" is not read: a sharp is written '#' right after the note letter",
     "x:o=5:c,#d",
     "\"#\" is not read: a sharp is written '#' right after the note letter"},
    {WarningKind::kNotesEndEarly, "notes-end-early",
     "the notes end at this carriage return: \"TEXT\" after it is not read",
     "x:o=5:c,d,\r\nmore",
     "the notes end at this carriage return: \"more\" after it is not read"},
    {WarningKind::kNextLineRead, "next-line-read",
     "\"TEXT\" on the next line is read as notes too: the notes go on after a "
     "line break",
     "x:o=5:c,\nd",
     "\"d\" on the next line is read as notes too: the notes go on after a "
     "line break"},
    {WarningKind::kNoNotes, "no-notes",
     "nothing plays: the ringtone has no notes",
     "x:o=5:", "nothing plays: the ringtone has no notes"},
    {WarningKind::kSecondRingtone, "second-ringtone",
     "\"TEXT\" seems to start another ringtone: its name and settings are read "
     "as notes of this one",
     "x:o=5:c,y:d=4,o=5:d",
     "\"y:d=4,o=5:\" seems to start another ringtone: its name and settings "
     "are read as notes of this one"},
    {WarningKind::kColonInName, "colon-in-name",
     "the name seems to hold a ':': the settings are read from \"TEXT\", and "
     "\"TEXT\" as notes",
     "Artist: Song:d=4,o=5:c",
     "the name seems to hold a ':': the settings are read from \" Song\", and "
     "\"d=4,o=5:\" as notes"},
    {WarningKind::kSettingNotRead, "setting-not-read",
     "\"TEXT\" is not read: keys are lower-case: EFFECT, not VALUE: write FIX",
     "x:D=8,o=5:c",
     "\"D=8\" is not read: keys are lower-case: notes without a length last a "
     "quarter, not an eighth: write d=8"},
    {WarningKind::kNoNumber, "no-number", "\"TEXT\" has no number: EFFECT",
     "x:o=5,b=:c", "\"b=\" has no number: it plays at 63 beats per minute"},
    {WarningKind::kZeroSetting, "zero-setting",
     "\"TEXT\" is read as the default: EFFECT", "x:d=0,o=5:c",
     "\"d=0\" is read as the default: notes without a length last a quarter"},
    {WarningKind::kKeyInText, "key-in-text",
     "\"TEXT\" plays at NUMBER beats per minute, not NUMBER: write FIX",
     "x:o=5,b=90bpm:c",
     "\"b=90bpm\" plays at 63 beats per minute, not 90: write b=90"},
    {WarningKind::kRepeatedKey, "repeated-key",
     "KEY is given N times: the last, \"TEXT\", counts: EFFECT", "x:o=5,o=6:c",
     "o is given 2 times: the last, \"o=6\", counts: every note without an "
     "octave digit is in octave 6"},
    {WarningKind::kUnknownSetting, "unknown-setting",
     "\"TEXT\" is not read: settings are d, o and b", "x:o=5,x=1:c",
     "\"x=1\" is not read: settings are d, o and b"},
    {WarningKind::kOddLength, "odd-length",
     "\"TEXT\": notes without a length last N ticks, which no written length "
     "gives: lengths are 1, 2, 4, 8, 16 or 32",
     "x:d=5,o=5:c",
     "\"d=5\": notes without a length last 384 ticks, which no written length "
     "gives: lengths are 1, 2, 4, 8, 16 or 32"},
    {WarningKind::kTempoOutOfRange, "tempo-out-of-range",
     "\"TEXT\" plays at about 3.6 beats per minute, the slowest a MIDI file "
     "holds, not NUMBER",
     "x:o=5,b=3:c",
     "\"b=3\" plays at about 3.6 beats per minute, the slowest a MIDI file "
     "holds, not 3"},
    {WarningKind::kOctaveZero, "octave-zero",
     "the settings have no o: every note without an octave digit is in octave "
     "0 (MIDI 0 to 11)",
     "x:d=4:c",
     "the settings have no o: every note without an octave digit is in octave "
     "0 (MIDI 0 to 11)"},
};

// The name comes from the table entry at the kind's own number, so the entries must stand in the
// order of the kind values.
const char* KindName(WarningKind kind) {
  return kWarningKinds[static_cast<size_t>(kind)].name;
}

TextPosition PositionOf(const uint8_t* text, size_t size, size_t offset) {
  // Counts from the very start of the text, with the position given there for offset 0.
  return PositionAfter(text, size, offset, 0, {1, 1, 0});
}

// Continues from `known`, the position already counted for `from`, so a caller walking forward
// through the text need not rescan from the start; `from` must not be past `offset`.
TextPosition PositionAfter(const uint8_t* text, size_t size, size_t offset,
                           size_t from, TextPosition known) {
  // An offset past the end is clamped, so a place after the last byte reports the end of the text.
  if (offset > size)
    offset = size;
  TextPosition position = known;
  // Only the bytes before `offset` are scanned, so a break at the offset itself still counts
  // toward the line it ends.
  for (size_t i = from; i < offset; ++i) {
    // A place on the line feed of a CR LF pair stands on the line the pair
    // ends, like the carriage return before it.
    if (text[i] == '\n' ||
        (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n'))) {
      ++position.line;
      position.lineStart = i + 1;
    }
  }
  // Columns count from 1. In the example above, offset 4 gives column 4 - 3 + 1 = 2.
  position.column = offset - position.lineStart + 1;
  return position;
}

void AppendEscaped(uint8_t byte, std::string& out) {
  // Printable ASCII from space through '~' is kept as it is.
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
    return;
  }
  // Any other byte is written as "\x" and two lower-case hex digits, so that a carriage return
  // reads as \x0d and no control byte reaches the message.
  const char* digits = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// Writes at most `limit` bytes, each escaped, between double quotes.
std::string Quoted(std::string_view text, size_t limit) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size() && i < limit; ++i)
    AppendEscaped(static_cast<uint8_t>(text[i]), quoted);
  // A text longer than the limit is marked as cut: "abcdef" with a limit of 3 gives "abc..."
  // inside quotes.
  if (text.size() > limit)
    quoted += "...";
  return quoted + "\"";
}

std::string QuotedText(const Report& report, size_t from, size_t to) {
  // Both ends are clamped into the report's text, so a span past the end or one turned backwards
  // quotes as an empty string rather than reading out of bounds.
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
  // The division is floored, so negative notes still get a pitch from 0 to 11. Note -1 gives
  // octave -((11 + 1) / 12) = -1 and pitch 11, which is "b-1"; note 60 gives "c5" and note 72
  // gives "c6".
  int64_t octave = note >= 0 ? note / 12 : -((11 - note) / 12);
  int64_t pitch = note - 12 * octave;
  std::string name = kNames[pitch];
  name += std::to_string(octave);
  return name;
}

std::string LengthText(uint64_t ticks) {
  // Tries whole-note fractions 1, 2, 4, 8, 16 and 32. With a whole note of 1920 ticks, 240 ticks
  // returns "8".
  for (uint32_t length = 1; length <= 32; length *= 2) {
    if (ticks == kWholeNoteTicks / length)
      return std::to_string(length);
  }
  // No written length gives this tick count, as with 384 from d=5, so the answer is empty.
  return "";
}

std::string LengthName(uint64_t ticks) {
  static const char* const kNames[6] = {"a whole note", "a half", "a quarter",
                                        "an eighth",    "a 16th", "a 32nd"};
  // Each step halves the whole note and tests the plain length first, then the dotted one at three
  // halves of it.
  for (int i = 0; i < 6; ++i) {
    uint64_t plain = kWholeNoteTicks >> i;
    if (ticks == plain)
      return kNames[i];
    if (ticks == plain * 3 / 2) {
      // The article is dropped at the first space and "a dotted" put before the rest. Thus 720
      // ticks, three halves of a quarter, gives "a dotted quarter", and "an eighth" becomes "a
      // dotted eighth".
      std::string name = kNames[i];
      return "a dotted " + name.substr(name.find(' ') + 1);
    }
  }
  // A count that is neither plain nor dotted is given in ticks, singular only for 1.
  return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks");
}
