// Warnings about the notes, made from the element the lexer decided, on
// the branch of the translation that saw it was unusual.

#include <algorithm>
#include <string>
#include <vector>

#include "midi/layout.h"
#include "ringtone/lexer.h"
#include "ringtone/report.h"

namespace {

// Whether text[from, to) holds a letter.
bool LetterIn(const uint8_t* text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (IsLower(text[i]) || IsUpper(text[i]))
      return true;
  }
  return false;
}

// The most bytes of an element a message looks at. Text without commas
// could otherwise make each warning read on to its end.
constexpr size_t kLongestWritten = 32;

// Where the element that runs from text[from] ends as its writer sees it:
// at a ',', a space or a line break, or kLongestWritten bytes on.
size_t ElementEnd(const uint8_t* text, size_t size, size_t from) {
  size_t end = from;
  while (end < size && end - from < kLongestWritten && !IsSeparator(text[end]))
    ++end;
  return end;
}

// An element as its writer likely meant it: a length, a letter, and a
// sharp ('#', or '_'), a dot and an octave digit in any order.
struct Form {
  bool ok = false;
  std::string length;
  char letter = 0;
  bool sharp = false;
  bool dot = false;
  int octave = -1;
  bool underscore = false;
};

Form ParseForm(const uint8_t* text, size_t from, size_t to) {
  Form form;
  size_t i = from;
  size_t digits = from < to ? WrittenLengthAt(text, from, to) : 0;
  form.length.assign(text + i, text + i + digits);
  i += digits;
  // Sharp and dot may stray in front of the letter too.
  bool letterSeen = false;
  for (; i < to; ++i) {
    int c = text[i];
    if (!letterSeen && (IsLower(c) || IsUpper(c))) {
      char lower = static_cast<char>(IsUpper(c) ? c - 'A' + 'a' : c);
      if ((lower < 'a' || lower > 'h') && lower != 'p')
        return form;
      form.letter = lower;
      letterSeen = true;
    } else if ((c == '#' || c == '_') && !form.sharp) {
      form.sharp = true;
      form.underscore = form.underscore || c == '_';
    } else if (c == '.' && !form.dot) {
      form.dot = true;
    } else if (IsDigit(c) && letterSeen && form.octave < 0) {
      form.octave = c - '0';
    } else {
      return form;
    }
  }
  form.ok =
      letterSeen && (form.letter != 'p' || (!form.sharp && form.octave < 0));
  return form;
}

// The form as the notation wants it written.
std::string Written(const Form& form) {
  std::string text = form.length + form.letter;
  if (form.sharp)
    text += '#';
  if (form.dot)
    text += '.';
  if (form.octave >= 0)
    text += static_cast<char>('0' + form.octave);
  return text;
}

// Whether text[from, to) is one element written as the notation wants it.
bool WrittenRight(const uint8_t* text, size_t from, size_t to) {
  Form form = ParseForm(text, from, to);
  return form.ok && Written(form) == std::string(text + from, text + to);
}

uint64_t TicksOf(const Form& form, NoteDefaults defaults) {
  uint64_t ticks = defaults.ticks;
  if (!form.length.empty())
    ticks = kWholeNoteTicks / std::stoul(form.length);
  return form.dot ? ticks * 3 / 2 : ticks;
}

int64_t NoteOf(const Form& form, NoteDefaults defaults) {
  int64_t octave = form.octave >= 0 ? form.octave : defaults.octave;
  return kNoteOffsets[(form.letter - 'a') * 2 + (form.sharp ? 1 : 0)] +
         12 * octave;
}

// "c6", "c6 for a quarter", or either against what was meant.
std::string Plays(int64_t note, uint64_t ticks, int64_t meantNote,
                  uint64_t meantTicks) {
  std::string heard = NoteName(note);
  if (ticks != meantTicks)
    heard += " for " + LengthName(ticks);
  if (note != meantNote && ticks != meantTicks)
    return heard + ", not " + NoteName(meantNote) + " for " +
           LengthName(meantTicks);
  if (note != meantNote)
    return heard + ", not " + NoteName(meantNote);
  if (ticks != meantTicks)
    return heard + ", not " + LengthName(meantTicks);
  return heard;
}

// The element that the reader takes from text[from] on, passing over the
// bytes that start none, up to text[to].
Element NextPlayed(const uint8_t* text, size_t size, size_t from, size_t to,
                   NoteDefaults defaults) {
  Element e = LexAt(text, size, from, defaults);
  while (e.kind == ElementKind::kNone && e.next < to && e.next > from) {
    from = e.next;
    e = LexAt(text, size, from, defaults);
  }
  return e;
}

// What an element the reader plays does, for a message: "plays c6 for a
// quarter", "rests a quarter", or "is not played".
std::string Does(const Element& e) {
  if (e.kind == ElementKind::kNote)
    return "plays " + NoteName(NoteOf(e)) + " for " + LengthName(e.ticks);
  if (e.kind == ElementKind::kPause)
    return "rests " + LengthName(e.ticks);
  return "is not played";
}

// Whether `fix`, written in place of the text that ends before
// text[placeEnd], reads as notes and pauses that draw no warning of their
// own: each one a note in the MIDI range or a pause, ending in a ',' or at
// the end of the fix, with neither an h nor a b#, nor a length starting
// with 3; and the text after it starts no more of the element.
bool Clean(const Report& report, const std::string& fix, size_t placeEnd) {
  const auto* text = reinterpret_cast<const uint8_t*>(fix.data());
  size_t size = fix.size();
  if (size == 0 || fix.back() == ',')
    return false;
  if (placeEnd < report.size) {
    uint8_t next = report.text[placeEnd];
    if (!IsSeparator(next))
      return false;
  }
  for (size_t pos = 0; pos < size;) {
    Element e = LexAt(text, size, pos, report.defaults);
    if (e.kind == ElementKind::kNone || e.lengthOf3 ||
        (e.separator >= 0 && e.separator != ','))
      return false;
    if (e.kind == ElementKind::kNote && ((kOddNotes & (1u << e.index)) != 0 ||
                                         NoteOf(e) < 0 || NoteOf(e) > 127))
      return false;
    pos = e.separatorAt + 1;
  }
  return true;
}

// ": write FIX", or nothing where the fix would draw a warning itself.
std::string WriteIfClean(const Report& report, const std::string& fix,
                         size_t placeEnd) {
  return Clean(report, fix, placeEnd) ? ": write " + fix : std::string();
}

// "a", "a and b", "a, b and c"; after six, how many more.
std::string Listed(const std::vector<std::string>& items) {
  constexpr size_t kMostListed = 6;
  std::string listed;
  size_t shown = std::min(items.size(), kMostListed);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0)
      listed += i + 1 == shown && shown == items.size() ? " and " : ", ";
    listed += items[i];
  }
  if (items.size() > shown)
    listed += " and " + std::to_string(items.size() - shown) + " more";
  return listed;
}

// What the elements that start in text[from, to) play, for a message:
// "plays c6, a5 and g5 (its h, a and g)", or "" where none plays.
std::string HeardIn(const uint8_t* text, size_t size, size_t from, size_t to,
                    NoteDefaults defaults) {
  std::vector<std::string> sounds;
  std::vector<std::string> letters;
  for (size_t pos = from; pos < to && pos < size;) {
    Element e = LexAt(text, size, pos, defaults);
    if (e.kind != ElementKind::kNone && e.letterAt < to) {
      std::string letter(1, static_cast<char>(text[e.letterAt]));
      if (e.kind == ElementKind::kNote) {
        sounds.push_back(NoteName(NoteOf(e)));
        letters.push_back(e.index % 2 != 0 ? letter + "#" : letter);
      } else {
        sounds.emplace_back("a rest");
        letters.push_back(letter);
      }
    }
    if (e.next <= pos)
      break;
    pos = e.next;
  }
  if (sounds.empty())
    return "";
  return "plays " + Listed(sounds) + " (its " + Listed(letters) + ")";
}

// The words that start at text[from], for a message about text that is not
// notes: the word up to a ',', a space or a line break, and the words after
// it up to a ',' or a line break when two or more of them read as words
// rather than notes (as in "This is a nice song").
size_t PhraseEnd(const uint8_t* text, size_t size, size_t from) {
  constexpr size_t kLongestPhrase = 64;
  size_t end = ElementEnd(text, size, from);
  size_t words = 1;
  size_t last = end;
  size_t i = end;
  while (i < size && text[i] == ' ' && i - from < kLongestPhrase) {
    while (i < size && text[i] == ' ')
      ++i;
    if (i >= size || text[i] == ',' || IsLineBreak(text[i]))
      break;
    size_t wordEnd = ElementEnd(text, size, i);
    if (!WrittenRight(text, i, wordEnd))
      ++words;
    last = wordEnd;
    i = wordEnd;
  }
  return words >= 2 ? last : end;
}

// Another ringtone's name and settings standing at text[from]: a ':' before
// any ',' or line break, then settings with a '=' up to the next ':'.
// Returns the offset behind that second ':', or 0.
size_t RingtoneStartAt(const uint8_t* text, size_t size, size_t from) {
  constexpr size_t kLongest = 64;  // for the name and for the settings
  size_t i = from;
  while (i < size && i - from < kLongest && text[i] != ':' && text[i] != ',' &&
         !IsLineBreak(text[i]))
    ++i;
  if (i >= size || text[i] != ':')
    return 0;
  bool assigns = false;
  size_t j = i + 1;
  while (j < size && j - (i + 1) < kLongest && text[j] != ':' &&
         !IsLineBreak(text[j])) {
    assigns = assigns || text[j] == '=';
    ++j;
  }
  return j < size && text[j] == ':' && assigns ? j + 1 : 0;
}

// Warns, and explains what follows, when another ringtone starts at
// text[from]. Returns whether one does.
bool ReportSecondRingtone(Report& report, size_t from) {
  size_t end = RingtoneStartAt(report.text, report.size, from);
  if (end == 0)
    return false;
  Warn(report, WarningKind::kSecondRingtone, {from, end - from}, [&] {
    return QuotedText(report, from, end) +
           " seems to start another ringtone: its name and settings are read "
           "as notes of this one";
  });
  Explain(report, end);
  return true;
}

// A line break read inside the notes at text[at], `width` bytes long. The
// next line is read as notes too, unless it is empty and ends in a carriage
// return, which ends the notes.
void ReportLineBreak(Report& report, size_t at, size_t width) {
  const uint8_t* text = report.text;
  size_t size = report.size;
  size_t next = at + width;
  while (next < size && IsBlank(text[next]))
    ++next;
  if (next >= size || text[next] == '\r')
    return;
  size_t rest = SkipWhiteSpace(text, size, next);
  if (rest < size && ReportSecondRingtone(report, rest))
    return;
  if (rest >= size) {
    Explain(report, rest);
    return;
  }
  size_t end = ElementEnd(text, size, rest);
  if (ParseForm(text, rest, end).ok &&
      LexAt(text, size, rest, report.defaults).kind != ElementKind::kNone) {
    Warn(report, WarningKind::kNextLineRead, {at, width}, [&] {
      return QuotedText(report, rest, end) +
             " on the next line is read as notes too: the notes go on after "
             "a line break";
    });
    // The line breaks before `rest` are all told by this one.
    Explain(report, rest);
    return;
  }
  // A next line that does not start with a note is no notes at all: it is
  // told whole, with what of it plays, and nothing in it again.
  size_t lineEnd = rest;
  while (lineEnd < size && !IsLineBreak(text[lineEnd]))
    ++lineEnd;
  size_t quoted = lineEnd;
  while (quoted > rest && IsBlank(text[quoted - 1]))
    --quoted;
  Warn(report, WarningKind::kNextLineRead, {at, width}, [&] {
    std::string heard = HeardIn(text, size, rest, lineEnd, report.defaults);
    std::string line = QuotedText(report, rest, quoted) + " on the next line";
    if (heard.empty())
      return line +
             " is read as notes, but none of it plays: the notes go "
             "on after a line break";
    return line + " is read as notes too: it " + heard +
           ": the notes go on after a line break";
  });
  Explain(report, lineEnd);
}

// The same for the line break at text[at], a CR LF pair or one byte.
void ReportLineBreakAt(Report& report, size_t at) {
  bool pair = report.text[at] == '\r' &&
              ByteAt(report.text, report.size, at + 1) == '\n';
  ReportLineBreak(report, at, pair ? 2 : 1);
}

// The lengths a writer may have meant by the digits at text[at]: "16" or
// "32", else one of 1, 2, 4 and 8, followed by a letter. Returns how many
// digits, or 0.
size_t LengthBeforeLetter(const uint8_t* text, size_t size, size_t at) {
  size_t digits = at < size ? WrittenLengthAt(text, at, size) : 0;
  size_t letter = at + digits;
  return digits > 0 && letter < size &&
                 (IsLower(text[letter]) || IsUpper(text[letter]))
             ? digits
             : 0;
}

// An element from text[start], `e`, whose separator at text[at] is the
// first byte of more elements, which lose that byte. When the element has
// a length and its octave digit is far from the default octave but starts
// a length before a letter ("8c8d"), the ',' is missing before that digit.
void ReportMissingComma(Report& report, size_t start, const Element& e,
                        size_t end) {
  const uint8_t* text = report.text;
  const NoteDefaults defaults = report.defaults;
  size_t at = e.separatorAt;
  size_t split = at;
  if (e.kind == ElementKind::kNote && e.octaveWritten && e.letterAt > start) {
    int64_t away = e.octave - defaults.octave;
    if ((away > 1 || away < -1) && LengthBeforeLetter(text, end, at - 1) > 0)
      split = at - 1;
  }
  Warn(report, WarningKind::kMissingComma, {start, end - start}, [&] {
    std::string fix(text + start, text + split);
    fix += ',';
    fix.append(text + split, text + end);
    std::string message = QuotedText(report, start, end) +
                          ": a ',' is missing before " +
                          QuotedText(report, split, end);
    int c = text[at];
    std::string after = HeardIn(text, report.size, at + 1, end, defaults);
    if (split != at) {
      message += ": " + QuotedText(report, start, at) + " plays " +
                 NoteName(NoteOf(e)) + ", and " +
                 (after.empty() ? QuotedText(report, at, end) + " is not played"
                                : QuotedText(report, at, end) + " " + after);
    } else if (c == 'p') {
      message += ", whose pause is not read";
    } else if (IsLower(c) || IsUpper(c)) {
      message +=
          ", whose " + std::string(1, static_cast<char>(c)) + " is not played";
      if (!after.empty())
        message += ": the rest " + after;
    } else {
      Form meant = ParseForm(text, at, end);
      Element heard = NextPlayed(text, report.size, at + 1, end, defaults);
      if (heard.kind == ElementKind::kNone)
        message += ", which is not read";
      else if (!meant.ok)
        message += ", which " + Does(heard);
      else
        message += ", which " + Does(heard) + ", not " +
                   LengthName(TicksOf(meant, defaults));
    }
    return message + WriteIfClean(report, fix, end);
  });
  Explain(report, end);
}

// An 'b' written behind a note letter as a flat, as in "eb" for e flat:
// the notation has none, and the note plays without it. Returns whether
// the element at text[start], `e`, is one: a note without '#' or '.',
// then 'b', an optional '.' and octave digit, and the element's end.
bool ReportFlat(Report& report, size_t start, const Element& e) {
  const uint8_t* text = report.text;
  size_t size = report.size;
  size_t at = e.separatorAt;
  // h is told of as h; a flat of it has no meaning here.
  if (e.kind != ElementKind::kNote || e.separator != 'b' || e.index % 2 != 0 ||
      e.index >= 14 || e.octaveWritten || at != e.letterAt + 1)
    return false;
  size_t i = at + 1;
  bool dot = i < size && text[i] == '.';
  if (dot)
    ++i;
  int64_t octave = report.defaults.octave;
  bool octaveWritten = i < size && IsDigit(text[i]);
  if (octaveWritten)
    octave = text[i++] - '0';
  if (i < size && !IsSeparator(text[i]))
    return false;
  uint64_t ticks = dot ? e.ticks * 3 / 2 : e.ticks;
  int64_t meant = kNoteOffsets[e.index] - 1 + 12 * octave;
  Warn(report, WarningKind::kFlat, {start, i - start}, [&] {
    std::string fix(text + start, text + e.letterAt);
    std::string name = NoteName(meant);
    size_t digits = name.find_first_of("-0123456789");
    fix += name.substr(0, digits);
    if (dot)
      fix += '.';
    if (octaveWritten || meant / 12 != octave)
      fix += name.substr(digits);
    std::string message = QuotedText(report, start, i) + " plays " +
                          Plays(NoteOf(e), e.ticks, meant, ticks) +
                          ": a 'b' after a note is no flat";
    if (meant >= 0 && Clean(report, fix, i))
      message += ": for " +
                 std::string(1, static_cast<char>(text[e.letterAt])) +
                 " flat, write " + fix;
    return message;
  });
  Explain(report, i);
  return true;
}

// A length before the letter of the element at text[start] that starts with
// '3' but is not 32.
void ReportLengthOf3(Report& report, size_t start, const Element& e) {
  size_t end = std::min(
      e.kind == ElementKind::kNone ? e.letterAt : e.separatorAt, report.size);
  Warn(report, WarningKind::kLengthOf3, {start, end - start}, [&] {
    return QuotedText(report, start, end) + " " + Does(e) +
           ": lengths are 1, 2, 4, 8, 16 or 32";
  });
}

// A b# or an h (or h#) at text[start, at): it plays otherwise than its
// name says. What to write for what the letter most likely means: the c
// above b for b#, and for h, the German name of b, b (so h# is b#: c).
void ReportOddLetter(Report& report, const Element& e, size_t at) {
  const uint8_t* text = report.text;
  const size_t start = e.start;
  Form meant = ParseForm(text, start, at);
  meant.sharp = false;
  meant.letter = e.index == 14 ? 'b' : 'c';
  int64_t octave = e.octave + (e.index == 14 ? 0 : 1);
  if (octave != e.octave || meant.octave >= 0)
    meant.octave = static_cast<int>(octave);
  std::string write;
  if (meant.ok && octave <= 9 && Clean(report, Written(meant), at))
    write = ", write " + Written(meant);
  std::string quoted = QuotedText(report, start, at);
  std::string plays = NoteName(NoteOf(e));
  if (e.index == 3)
    Warn(report, WarningKind::kNoteBSharp, {start, at - start}, [&] {
      return quoted + " plays " + plays +
             ", the same as b: for the note above b" + write;
    });
  else if (e.index == 14)
    Warn(report, WarningKind::kNoteH, {start, at - start}, [&] {
      return quoted + " plays " + plays + ", the note above " +
             NoteName(NoteOf(e) - 1) + ": if h means b" + write;
    });
  else
    Warn(report, WarningKind::kNoteH, {start, at - start}, [&] {
      return quoted + " plays " + plays + ", a semitone above " +
             NoteName(NoteOf(e) - 1) + ": if h means b, h# is b#" + write;
    });
}

}  // namespace

// The note at text[start] plays as `e` says; its separator is not a ',',
// or its letter is h or b#, or its length is not 32 though it starts with 3.
void ReportNote(Report& report, const Element& e) {
  const size_t start = e.start;
  if (start < report.explainedUpTo)
    return;  // told already, with its cause
  const NoteDefaults defaults = report.defaults;
  const uint8_t* text = report.text;
  size_t size = report.size;
  int separator = e.separator;
  size_t at = e.separatorAt;
  size_t end = ElementEnd(text, size, std::min(at, size));
  bool odd = separator >= 0 && !IsSeparator(separator);
  bool bare = at == e.letterAt + 1 && e.letterAt == start;
  if (odd && ReportSecondRingtone(report, bare ? start : at))
    return;
  if (e.lengthOf3)
    ReportLengthOf3(report, start, e);
  if (e.index == 3 || e.index >= 14)
    ReportOddLetter(report, e, at);
  if (IsLineBreak(separator)) {
    ReportLineBreakAt(report, at);
    return;
  }
  if (!odd)
    return;
  Form form = ParseForm(text, start, end);
  if (separator == '_' || (form.ok && (separator == '#' || separator == '.' ||
                                       IsDigit(separator)))) {
    WarningKind kind =
        form.underscore ? WarningKind::kUnderscore : WarningKind::kOutOfOrder;
    Warn(report, kind, {start, end - start}, [&] {
      std::string message = QuotedText(report, start, end) + " plays ";
      if (!form.ok)
        return message + NoteName(NoteOf(e)) +
               ": '_' is not a sharp: write '#' right after the note letter";
      return message +
             Plays(NoteOf(e), e.ticks, NoteOf(form, defaults),
                   TicksOf(form, defaults)) +
             WriteIfClean(report, Written(form), end);
    });
    Explain(report, end);
    return;
  }
  if (separator == '.' || separator == '#') {
    WarningKind kind =
        separator == '.' ? WarningKind::kExtraDot : WarningKind::kOutOfOrder;
    Warn(report, kind, {start, end - start}, [&] {
      return QuotedText(report, start, end) + " plays " + NoteName(NoteOf(e)) +
             " for " + LengthName(e.ticks) +
             (separator == '.' ? ": a note takes one '.', before its octave"
                               : ": a note takes one '#', right after its "
                                 "letter");
    });
    Explain(report, end);
    return;
  }
  if (IsDigit(separator) && !LetterIn(text, at, end)) {
    Warn(report, WarningKind::kLongOctave, {start, end - start}, [&] {
      return QuotedText(report, start, end) + " plays " + NoteName(NoteOf(e)) +
             ": an octave is one digit, and " + QuotedText(report, at, end) +
             " is not read";
    });
    Explain(report, end);
    return;
  }
  if (ReportFlat(report, start, e))
    return;
  if (IsDigit(separator) || IsLower(separator) || IsUpper(separator))
    ReportMissingComma(report, start, e, end);
}

// The pause at text[start] ends with a byte other than ',', or its length
// starts with 3 and is not 32.
void ReportPause(Report& report, const Element& e) {
  const size_t start = e.start;
  if (start < report.explainedUpTo)
    return;  // told already, with its cause
  const uint8_t* text = report.text;
  size_t size = report.size;
  if (e.lengthOf3)
    ReportLengthOf3(report, start, e);
  int separator = e.separator;
  size_t at = e.separatorAt;
  if (separator < 0 || (IsSeparator(separator) && !IsLineBreak(separator)))
    return;
  if (IsLineBreak(separator)) {
    ReportLineBreakAt(report, at);
    return;
  }
  size_t end = ElementEnd(text, size, at);
  if (ReportSecondRingtone(report, at))
    return;
  if (separator == '.') {
    Warn(report, WarningKind::kDottedPause, {start, at + 1 - start}, [&] {
      std::string as(reinterpret_cast<const char*>(text + start), at - start);
      std::string half = LengthText(e.ticks / 2);
      std::string message = QuotedText(report, start, at + 1) + " rests " +
                            LengthName(e.ticks) + ", not " +
                            LengthName(e.ticks * 3 / 2);
      if (e.ticks % 2 != 0 || half.empty())
        return message + ": a pause cannot be dotted";
      std::string write = WriteIfClean(report, as + "," + half + "p", at + 1);
      return message + write;
    });
    return;
  }
  // A digit after a pause with nothing more changes nothing that is heard.
  if (LetterIn(text, at, end))
    ReportMissingComma(report, start, e, end);
}

namespace {

// A length at text[start, at) with no letter after it, but a separator or
// the end of the text.
void ReportLengthWithoutLetter(Report& report, size_t start, size_t at) {
  if (SkipWhiteSpace(report.text, report.size, at) >= report.size) {
    Warn(report, WarningKind::kCutOff, {start, at - start}, [&] {
      return QuotedText(report, start, at) +
             " at the end has no note or pause after it: the ringtone "
             "seems cut off";
    });
    return;
  }
  Warn(report, WarningKind::kLostLength, {start, at - start}, [&] {
    return QuotedText(report, start, at) +
           " has no note or pause after it: it is not read";
  });
  if (at < report.size && IsLineBreak(report.text[at]))
    ReportLineBreakAt(report, at);
}

// Text that is no note from text[start], whose letter at text[at] is none
// of the notation's, and the words after it where it reads as words: what
// of it plays is said, and for a note in capitals, how to write it.
void ReportWords(Report& report, size_t start, size_t at, size_t end,
                 Form form) {
  const uint8_t* text = report.text;
  int byte = text[at];
  size_t phrase = PhraseEnd(text, report.size, at);
  std::string heard =
      HeardIn(text, report.size, at + 1, phrase, report.defaults);
  std::string does =
      QuotedText(report, start, phrase) +
      (heard.empty() ? " is not played"
                     : " " + heard + ", and the rest is not read");
  if ((byte >= 'A' && byte <= 'H') || byte == 'P') {
    Warn(report, WarningKind::kUpperCaseNote, {start, phrase - start}, [&] {
      std::string message = does + ": notes are lower-case letters";
      if (!form.ok || phrase != end)
        return message;
      // H is the German name of b.
      bool german = form.letter == 'h' && !form.sharp;
      if (german)
        form.letter = 'b';
      if (!Clean(report, Written(form), phrase))
        return message;
      return message + (german ? ": if H means b, write " : ": write ") +
             Written(form);
    });
  } else {
    Warn(report, WarningKind::kNotANote, {start, phrase - start},
         [&] { return does + ": notes are a to h, and p is a pause"; });
  }
  Explain(report, phrase);
}

// A sharp or a dot at text[at], between the length from text[start] and
// the letter of `form`, the element as written up to text[end].
void ReportMarkBeforeLetter(Report& report, size_t start, size_t at, size_t end,
                            const Form& form) {
  const NoteDefaults defaults = report.defaults;
  Element heard = NextPlayed(report.text, report.size, at + 1, end, defaults);
  Warn(report, WarningKind::kOutOfOrder, {start, end - start}, [&] {
    std::string quoted = QuotedText(report, start, end);
    std::string write = WriteIfClean(report, Written(form), end);
    if (heard.kind != ElementKind::kNote || form.letter == 'p')
      return quoted + " " + Does(heard) + write;
    return quoted + " plays " +
           Plays(NoteOf(heard), heard.ticks, NoteOf(form, defaults),
                 TicksOf(form, defaults)) +
           write;
  });
  Explain(report, end);
}

// A digit at text[at] that starts no length, in the element from
// text[start] written up to text[end], and any more such digits.
void ReportLengthDigit(Report& report, size_t start, size_t at, size_t end) {
  const uint8_t* text = report.text;
  size_t size = report.size;
  const NoteDefaults defaults = report.defaults;
  Element heard = NextPlayed(text, size, at + 1, end, defaults);
  Warn(report, WarningKind::kLengthDigit, {start, end - start}, [&] {
    std::string does =
        heard.kind == ElementKind::kNone ? "is not read" : Does(heard);
    return QuotedText(report, start, end) + " " + does +
           ": lengths are 1, 2, 4, 8, 16 or 32";
  });
  // Where it holds no letter, all of it is told by this; else the digits
  // that start no length are passed over for it, and the letter told of.
  if (!LetterIn(text, at, end)) {
    Explain(report, end);
    return;
  }
  size_t junk = at;
  while (junk < end && IsDigit(text[junk]) &&
         LexAt(text, size, junk, defaults).letterAt == junk)
    ++junk;
  Explain(report, junk);
}

// A byte at text[at] that starts no element and is no letter, digit or
// separator: a stray sharp, dot or '_', a control byte, or a character
// beyond ASCII. A tab draws nothing: writers put it between elements.
void ReportStrayByte(Report& report, size_t at) {
  const uint8_t* text = report.text;
  size_t size = report.size;
  int byte = text[at];
  if (!(byte == '#' || byte == '.' || byte == '_' || byte < 0x20 ||
        byte >= 0x7F) ||
      byte == '\t')
    return;
  // A character of several bytes in UTF-8 is one place.
  size_t width = 1;
  // F5 to FF start no character, nor C0 and C1.
  size_t tail = byte >= 0xF5   ? 0
                : byte >= 0xF0 ? 3
                : byte >= 0xE0 ? 2
                : byte >= 0xC2 ? 1
                               : 0;
  while (width <= tail && at + width < size &&
         (text[at + width] & 0xC0) == 0x80)
    ++width;
  // Overlong forms, surrogates and code points past U+10FFFF are no
  // characters: their bytes are told one by one.
  int second = width > 1 ? text[at + 1] : 0;
  bool character = width == tail + 1 && !(byte == 0xE0 && second < 0xA0) &&
                   !(byte == 0xED && second >= 0xA0) &&
                   !(byte == 0xF0 && second < 0x90) &&
                   !(byte == 0xF4 && second >= 0x90);
  if (!character)
    width = 1;
  Warn(report, WarningKind::kNotRead, {at, width}, [&] {
    std::string message = QuotedText(report, at, at + width) + " is not read";
    if (byte == '#' || byte == '_')
      return message + ": a sharp is written '#' right after the note letter";
    if (byte == '.')
      return message +
             ": a dot is written after the note letter and its "
             "'#'";
    return message;
  });
  Explain(report, at + width);
}

}  // namespace

// The byte at e.letterAt, in the element that starts at text[start], is no
// note or pause letter: it is passed over, and with it the length before it.
void ReportPassedOver(Report& report, const Element& e) {
  const size_t start = e.start;
  if (start < report.explainedUpTo)
    return;  // told already, with its cause
  const uint8_t* text = report.text;
  size_t size = report.size;
  size_t at = e.letterAt;
  int byte = ByteAt(text, size, at);
  if (at == start && (byte == ',' || byte == ' '))
    return;
  if (at == start && byte == '\n') {
    // A line feed behind a carriage return ends the same line.
    if (at == 0 || text[at - 1] != '\r')
      ReportLineBreak(report, at, 1);
    return;
  }
  if (e.lengthOf3) {
    ReportLengthOf3(report, start, e);
    return;
  }
  if (at > start && (byte < 0 || IsSeparator(byte))) {
    ReportLengthWithoutLetter(report, start, at);
    return;
  }
  if (ReportSecondRingtone(report, start))
    return;
  size_t end = ElementEnd(text, size, at);
  Form form = ParseForm(text, start, end);
  if (IsLower(byte) || IsUpper(byte))
    ReportWords(report, start, at, end, form);
  else if (form.ok && at > start)
    ReportMarkBeforeLetter(report, start, at, end, form);
  else if (IsDigit(byte))
    ReportLengthDigit(report, start, at, end);
  else if (at > start)
    Warn(report, WarningKind::kLostLength, {start, at + 1 - start}, [&] {
      return QuotedText(report, start, at + 1) +
             " has no note or pause letter: it is not read";
    });
  else
    ReportStrayByte(report, at);
}

void ReportNotesEnd(Report& report, size_t at) {
  const uint8_t* text = report.text;
  size_t size = report.size;
  size_t after = SkipWhiteSpace(text, size, at);
  if (after >= size)
    return;
  Warn(report, WarningKind::kNotesEndEarly, {at, 1}, [&] {
    // The rest of that line is quoted, and more lines are said.
    size_t lineEnd = after;
    while (lineEnd < size && !IsLineBreak(text[lineEnd]))
      ++lineEnd;
    size_t more = SkipWhiteSpace(text, size, lineEnd);
    return "the notes end at this carriage return: " +
           QuotedText(report, after, lineEnd) +
           (more < size ? " and the lines after it are not read"
                        : " after it is not read");
  });
}
