#include <algorithm>

#include "midi/contract.h"
#include "midi/layout.h"
#include "midi/varlen.h"
#include "ringtone/ringtone.h"

// b# sounds as b and e# as f; h is the note above b.
const int32_t NoteNum[16] = {9, 10, 11, 11, 0, 1, 2,  3,
                             4, 5,  5,  6,  7, 8, 12, 13};

namespace {

constexpr uint32_t kWholeNoteTicks = 4 * kDivision;

// The byte at text[i], or -1 past the end of the data.
int ByteAt(const uint8_t* text, size_t size, size_t i) {
  return i < size ? text[i] : -1;
}

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// The length of a note without a duration of its own.
uint32_t DefaultTicks(int32_t txtDuration) {
  int32_t duration = txtDuration > 0 ? txtDuration : kDefaultDuration;
  return kWholeNoteTicks / static_cast<uint32_t>(duration);
}

bool IsLineBreak(int c) {
  return c == '\r' || c == '\n';
}

bool IsLower(int c) {
  return c >= 'a' && c <= 'z';
}

bool IsUpper(int c) {
  return c >= 'A' && c <= 'Z';
}

// Warnings are met only in text that is not in the usual form, so their
// code is kept out of the way of the translation loop.
#ifdef __GNUC__
#define CONV_COLD __attribute__((cold, noinline))
#else
#define CONV_COLD
#endif

// A line break read inside the notes, at text[at] and `width` bytes long,
// with more text after it: the next line is read as notes too. Where that
// line is empty and ends in a carriage return, the notes end there instead.
CONV_COLD void WarnLineBreak(const uint8_t* text, size_t size, size_t at,
                             size_t width, Warnings& warnings) {
  size_t next = at + width;
  while (next < size && (text[next] == ' ' || text[next] == '\t'))
    ++next;
  if (next >= size || text[next] == '\r' ||
      TextAfterSpace(text, size, at, warnings) >= size)
    return;
  Warn(warnings, WarningKind::kNextLineRead, 0, at, [] {
    return std::string(
        "the notes go on after this line break: the next line is read as "
        "notes");
  });
}

// The element from text[start] (a note when `note`, else a pause) ends at
// text[at] with a byte other than ','. The element's bytes are digits,
// letters and '#', all of them printable.
CONV_COLD void WarnSeparator(const uint8_t* text, size_t size, size_t start,
                             size_t at, bool note, Warnings& warnings) {
  uint8_t byte = text[at];
  if (byte == ' ')
    return;
  if (IsLineBreak(byte)) {
    size_t pair = byte == '\r' && at + 1 < size && text[at + 1] == '\n';
    WarnLineBreak(text, size, at, 1 + pair, warnings);
    return;
  }
  // The bytes after it, up to the next separator or note letter, are passed
  // over for the same reason.
  size_t end = at + 1;
  while (end < size && text[end] != ',' && text[end] != ' ' &&
         !IsLineBreak(text[end]) && !IsLower(text[end]))
    ++end;
  warnings.explainedUpTo = std::max(warnings.explainedUpTo, end);

  auto read = [&] {
    return Quoted(byte) + " is read as the end of the " +
           (note ? "note: " : "pause: ");
  };
  if (byte == '.' && !note) {
    Warn(warnings, WarningKind::kDottedPause, byte, at,
         [&] { return read() + "a pause cannot be dotted"; });
    return;
  }
  if (byte == '.' && IsDigit(text[at - 1]) &&
      std::find(text + start, text + at, '.') == text + at) {
    Warn(warnings, WarningKind::kDotAfterOctave, byte, at, [&] {
      // The note as written, with the dot moved in front of its octave.
      std::string written(reinterpret_cast<const char*>(text + start),
                          at - 1 - start);
      return read() + "a dot after the octave digit is not read: write " +
             written + "." + static_cast<char>(text[at - 1]);
    });
    return;
  }
  Warn(warnings, WarningKind::kSeparator, byte, at, [&] {
    std::string message = read();
    if (byte == '_')
      return message + "'_' is not a sharp here: write '#'";
    if (byte == '#')
      return message + (note ? "'#' comes right after the note letter"
                             : "a pause has no sharp");
    if (!note && IsDigit(byte))
      return message + "a pause has no octave";
    if (IsLower(byte) || IsUpper(byte) || IsDigit(byte))
      return message + "a ',' is missing before it";
    return message + "elements are separated by ','";
  });
}

// The element at text[pos] has no note or pause letter at text[letterAt],
// which is passed over, and with it any length before it.
CONV_COLD void WarnPassedOver(const uint8_t* text, size_t size, size_t pos,
                              size_t letterAt, Warnings& warnings) {
  int byte = ByteAt(text, size, letterAt);
  if (letterAt > pos) {
    if (byte < 0 || byte == ',' || byte == ' ' || IsLineBreak(byte)) {
      Warn(warnings, WarningKind::kLostLength, 0, pos, [] {
        return std::string(
            "a length with no note or pause after it is passed over");
      });
      if (IsLineBreak(byte))
        WarnLineBreak(text, size, letterAt, 1, warnings);
      return;
    }
    auto value = static_cast<uint8_t>(byte);
    Warn(warnings, WarningKind::kLostLength, value, letterAt, [&] {
      std::string message =
          Quoted(value) +
          " stands where a note letter belongs: it is passed over with the "
          "length before it";
      if (value == '#' || value == '.')
        return message + ", and '#' and '.' come after the note letter";
      if (IsUpper(value))
        return message + ", and notes are lower-case letters";
      return message;
    });
    return;
  }
  if (byte == ',' || byte == ' ')
    return;
  if (byte == '\n') {
    // A line feed behind a carriage return ends the same line.
    if (letterAt == 0 || text[letterAt - 1] != '\r')
      WarnLineBreak(text, size, letterAt, 1, warnings);
    return;
  }
  if (letterAt < warnings.explainedUpTo)
    return;
  auto value = static_cast<uint8_t>(byte);
  if ((value >= 'A' && value <= 'H') || value == 'P') {
    Warn(warnings, WarningKind::kUpperCaseNote, value, letterAt, [&] {
      return Quoted(value) + " is passed over: notes are lower-case letters";
    });
  } else if (IsDigit(value)) {
    Warn(warnings, WarningKind::kLengthDigit, value, letterAt, [&] {
      return Quoted(value) +
             " is passed over: lengths are 1, 2, 4, 8, 16 or 32";
    });
  } else {
    Warn(warnings, WarningKind::kPassedOver, value, letterAt, [&] {
      std::string message = Quoted(value) + " is passed over";
      if (value == '#' || value == '.')
        return message + ": '#' and '.' come after the note letter";
      if (IsLower(value))
        return message + ": notes are a to h, and p is a pause";
      return message;
    });
  }
}

// A length that starts with '3' takes the byte after it as its second
// digit, whatever it is.
CONV_COLD void WarnLengthOf3(const uint8_t* text, size_t size, size_t pos,
                             Warnings& warnings) {
  std::string_view written(reinterpret_cast<const char*>(text + pos),
                           std::min<size_t>(2, size - pos));
  uint8_t second = written.size() == 2 ? text[pos + 1] : 0;
  Warn(warnings, WarningKind::kLengthOf3, second, pos, [&] {
    return std::string(
        QuotedText(written, 2) +
        " is read as the length 32: lengths are 1, 2, 4, 8, 16 or 32");
  });
}

// The same for the element that ends at text[at]. Its start is found here,
// back over the bytes a note is written with, so that the translation loop
// keeps nothing of it in its registers.
CONV_COLD void WarnSeparatorAt(Warnings& warnings, size_t at, bool note) {
  const uint8_t* text = warnings.text;
  size_t start = at;
  while (start > 0 && (IsDigit(text[start - 1]) || text[start - 1] == '#' ||
                       (text[start - 1] >= 'a' && text[start - 1] <= 'h')))
    --start;
  WarnSeparator(text, warnings.size, start, at, note, warnings);
}

// ProcessTxtNote's work, taking the state as separate values so that, inlined
// into the loop of TranslateNotes, they stay in registers. With `kWarn`,
// counts warnings in `*warnings`; without, leaves it alone, and the loop
// pays nothing for them.
template <bool kWarn>
#ifdef __GNUC__
__attribute__((always_inline))
#endif
inline int
TranslateElement(const uint8_t* text, size_t size, size_t& pos, uint8_t*& out,
                 uint64_t& gap, uint32_t defaultTicks, int32_t txtOctave,
                 std::string& error, Warnings* warnings) {
  uint32_t ticks = defaultTicks;

  // A duration prefix of "1", "16", "2", "4", "8" or "3x" (32, whatever the
  // second byte) comes before the letter.
  size_t letterAt = pos;
  switch (ByteAt(text, size, pos)) {
    case '1':
      if (ByteAt(text, size, pos + 1) == '6') {
        ticks = 120;
        letterAt = pos + 2;
      } else {
        ticks = 1920;
        letterAt = pos + 1;
      }
      break;
    case '2':
      ticks = 960;
      letterAt = pos + 1;
      break;
    case '4':
      ticks = 480;
      letterAt = pos + 1;
      break;
    case '8':
      ticks = 240;
      letterAt = pos + 1;
      break;
    case '3':
      ticks = 60;
      letterAt = pos + 2;
      if (kWarn && ByteAt(text, size, pos + 1) != '2')
        WarnLengthOf3(text, size, pos, *warnings);
      break;
    default: break;
  }

  int letter = ByteAt(text, size, letterAt);
  if (letter == 'p') {
    gap += ticks;
    if (kWarn && letterAt + 1 < size && text[letterAt + 1] != ',')
      WarnSeparatorAt(*warnings, letterAt + 1, false);
    pos = std::min(letterAt + 2, size);
    return 0;
  }
  if (letter < 'a' || letter > 'h') {
    if (kWarn)
      WarnPassedOver(text, size, pos, letterAt, *warnings);
    pos = std::min(letterAt + 1, size);
    return 0;
  }

  size_t at = letterAt + 1;
  int index = (letter - 'a') * 2;
  if (ByteAt(text, size, at) == '#') {
    ++index;
    ++at;
  }
  if (ByteAt(text, size, at) == '.') {
    ticks = ticks * 3 / 2;
    ++at;
  }
  int64_t octave = txtOctave;
  int next = ByteAt(text, size, at);  // the octave digit or the separator
  if (IsDigit(next)) {
    octave = next - '0';
    ++at;
    if (kWarn)
      next = ByteAt(text, size, at);
  }
  if (kWarn && next != ',' && next >= 0)
    WarnSeparatorAt(*warnings, at, true);

  int64_t note = NoteNum[index] + 12 * octave;
  if (note < 0 || note > 127) {
    std::string name(1, static_cast<char>(letter));
    if (index % 2)
      name += '#';
    error = "note " + name + " in octave " + std::to_string(octave) +
            " is outside the MIDI range";
    return -1;
  }
  if (gap > kMaxVarLen) {
    error = RestTooLong(gap, "before a note");
    return -1;
  }

  uint8_t* start = out;
  int deltaBytes = WriteVarLen(static_cast<uint32_t>(gap), out);
  out[0] = kNoteOn;
  out[1] = static_cast<uint8_t>(note);
  out[2] = kVelocity;
  out += 3;
  int lengthBytes = WriteVarLen(ticks, out);
  out[0] = kNoteOff;
  out[1] = static_cast<uint8_t>(note);
  out[2] = kVelocity;
  out += 3;
  CONV_EXPECT(deltaBytes > 0 && lengthBytes > 0 &&
              static_cast<size_t>(out - start) <= kMaxNoteBytes);
  gap = 0;
  pos = std::min(at + 1, size);
  return static_cast<int>(out - start);
}

}  // namespace

std::string RestTooLong(uint64_t ticks, const char* where) {
  return "a rest of " + std::to_string(ticks) + " ticks " + where +
         " is too long for a MIDI delta time";
}

int ProcessTxtNote(const uint8_t* text, size_t size, size_t& pos, uint8_t*& out,
                   ConversionState& state, std::string& error,
                   Warnings* warnings) {
  if (warnings != nullptr) {
    warnings->text = text;
    warnings->size = size;
    return TranslateElement<true>(text, size, pos, out, state.NoteGap,
                                  DefaultTicks(state.txtDuration),
                                  state.txtOctave, error, warnings);
  }
  return TranslateElement<false>(text, size, pos, out, state.NoteGap,
                                 DefaultTicks(state.txtDuration),
                                 state.txtOctave, error, warnings);
}

namespace {

// TranslateNotes' loop, for each way of translating an element.
template <bool kWarn>
bool TranslateAll(const uint8_t* text, size_t size, size_t& end,
                  std::vector<uint8_t>& track, ConversionState& state,
                  std::string& error, Warnings* warnings) {
  // The cursor is a local of its own, so that it stays in a register
  // whatever the calls that report warnings may touch.
  size_t pos = end;
  const uint32_t defaultTicks = DefaultTicks(state.txtDuration);
  const int32_t txtOctave = state.txtOctave;
  uint64_t gap = state.NoteGap;
  size_t used = track.size();
  bool ok = true;
  while (ok && pos < size && text[pos] != '\r') {
    // Grow the track by as much as it holds, up to a block at a time, then
    // fill that room while an element surely fits.
    track.resize(used + std::min(kTrackBlock, std::max(used, kMaxNoteBytes)));
    uint8_t* out = track.data() + used;
    const uint8_t* last = track.data() + track.size() - kMaxNoteBytes;
    while (out <= last && pos < size && text[pos] != '\r') {
      if (TranslateElement<kWarn>(text, size, pos, out, gap, defaultTicks,
                                  txtOctave, error, warnings) < 0) {
        ok = false;
        break;
      }
    }
    CONV_EXPECT(out <= track.data() + track.size());
    used = static_cast<size_t>(out - track.data());
  }
  track.resize(used);
  state.NoteGap = gap;
  end = pos;
  return ok;
}

}  // namespace

bool TranslateNotes(const uint8_t* text, size_t size, size_t pos,
                    std::vector<uint8_t>& track, ConversionState& state,
                    std::string& error, Warnings* warnings) {
  if (warnings != nullptr) {
    warnings->text = text;
    warnings->size = size;
  }
  bool ok =
      warnings != nullptr
          ? TranslateAll<true>(text, size, pos, track, state, error, warnings)
          : TranslateAll<false>(text, size, pos, track, state, error, warnings);
  if (ok && warnings != nullptr && pos < size &&
      TextAfterSpace(text, size, pos, *warnings) < size)
    Warn(*warnings, WarningKind::kNotesEndEarly, 0, pos, [&] {
      return std::string(
          "the notes end at this carriage return: the text after it is not "
          "read");
    });
  return ok;
}
