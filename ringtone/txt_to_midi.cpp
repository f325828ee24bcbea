#include <algorithm>
#include <cstring>
#include <limits>

#include "midi/contract.h"
#include "midi/layout.h"
#include "midi/varlen.h"
#include "platform/write.h"
#include "ringtone/ringtone.h"

namespace {

constexpr uint32_t kMicrosecondsPerMinute = 60000000;
constexpr uint32_t kMaxTempo = 0xFFFFFF;  // the tempo event holds 3 bytes

bool IsSpace(uint8_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The settings keys, in the order KeysRead counts them.
constexpr char kKeys[] = "bdo";

int KeyIndex(uint8_t key) {
  return key == 'b' ? 0 : key == 'd' ? 1 : 2;
}

// Where the settings reader took each key: how often, and where it took
// one the second time.
struct KeysRead {
  size_t count[3] = {0, 0, 0};
  size_t againAt[3] = {0, 0, 0};
};

// What a key means when its number is missing, 0 or less.
std::string DefaultOf(uint8_t key) {
  if (key == 'd')
    return "4";
  return key == 'b' ? "63" : "octave 0";
}

// The text of text[from, to) as a warning quotes it.
std::string Excerpt(const uint8_t* text, size_t from, size_t to) {
  return QuotedText(
      std::string_view(reinterpret_cast<const char*>(text + from), to - from),
      16);
}

// Warns about one key=number setting at text[at], in a settings section
// that ends at text[end], and returns where the next one may begin.
size_t LintSetting(const uint8_t* text, size_t size, size_t at, size_t end,
                   Warnings& warnings) {
  uint8_t key = text[at];
  size_t itemEnd = at;
  while (itemEnd < end && text[itemEnd] != ',')
    ++itemEnd;
  const std::string name(1, static_cast<char>(key));
  size_t separator = at + 1;
  size_t number = separator + 1;
  // The value as the reader takes it, worked out only where a warning
  // needs it: most settings are a few plain digits.
  auto value = [&] { return ParseSettingNumber(text, size, number); };
  if (separator >= end)
    return itemEnd;
  if (text[separator] != '=') {
    Warn(warnings, WarningKind::kKeySeparator, key, separator, [&] {
      return std::string(
          "'" + name + "' is followed by " + Quoted(text[separator]) +
          ", not '=': the byte after a key is skipped, so this reads as " +
          name + "=" + std::to_string(value()));
    });
    return itemEnd;
  }
  size_t i = number;
  while (i < end && IsSpace(text[i]))
    ++i;
  if (i < end && (text[i] == '+' || text[i] == '-'))
    ++i;
  size_t digits = i;
  bool zeros = true;
  for (; i < end && IsDigit(text[i]); ++i)
    zeros = zeros && text[i] == '0';
  // Plain digits, fewer than fit in 32 bits, are 0 or less only as zeros.
  bool plain = digits == number && i - digits < 10;
  if (i == digits)
    Warn(warnings, WarningKind::kNoNumber, key, number, [&] {
      return std::string(name + " has no number: " + DefaultOf(key) +
                         " is used");
    });
  else if (key != 'o' && (plain ? zeros : value() <= 0))
    Warn(warnings, WarningKind::kDefaultUsed, key, number, [&] {
      return name + " is read as " + std::to_string(value()) +
             ", which means " + DefaultOf(key);
    });
  // Whatever follows the number in the setting is read on, byte by byte,
  // as more settings.
  while (i < itemEnd && text[i] == ' ')
    ++i;
  if (i < itemEnd) {
    bool keys = false;
    for (size_t k = i; k < itemEnd; ++k)
      keys = keys || text[k] == 'b' || text[k] == 'd' || text[k] == 'o';
    Warn(warnings, WarningKind::kTextAfterValue, key, i, [&] {
      std::string setting =
          name + "=" + (i == digits ? "" : std::to_string(value()));
      return std::string(Excerpt(text, i, itemEnd) + " after " + setting +
                         " is " +
                         (keys ? "read as more settings" : "passed over") +
                         ": write only the number");
    });
  }
  return itemEnd;
}

// Warns where the settings in text[start, end) are not key=number pairs of
// d, o and b separated by commas, where the reader took a key more than
// once, and when it took no o.
void LintSettings(const uint8_t* text, size_t size, size_t start, size_t end,
                  const KeysRead& keys, Warnings& warnings) {
  for (int k = 0; k < 3; ++k) {
    for (size_t n = 1; n < keys.count[k]; ++n)
      Warn(warnings, WarningKind::kRepeatedKey, kKeys[k], keys.againAt[k], [&] {
        return std::string(1, kKeys[k]) +
               " is given more than once: the last one counts";
      });
  }

  size_t i = start;
  while (i < end) {
    uint8_t byte = text[i];
    if (byte == ',' || byte == ' ') {
      ++i;
      continue;
    }
    if (byte == 'b' || byte == 'd' || byte == 'o') {
      i = LintSetting(text, size, i, end, warnings);
      continue;
    }
    if (byte == 'B' || byte == 'D' || byte == 'O')
      Warn(warnings, WarningKind::kUpperCaseKey, byte, i, [&] {
        return std::string(Quoted(byte) +
                           " is not read as a setting: keys are lower-case: " +
                           "write " + static_cast<char>(byte - 'A' + 'a'));
      });
    else
      Warn(warnings, WarningKind::kNotAKey, byte, i, [&] {
        return std::string(Quoted(byte) +
                           " in the settings is passed over: settings are " +
                           "written d=4,o=5,b=120");
      });
    while (i < end && text[i] != ',')
      ++i;
  }
  if (keys.count[KeyIndex('o')] == 0)
    Warn(warnings, WarningKind::kNoOctave, 0, start, [&] {
      return std::string(
          "the settings have no o: notes without an octave digit are in "
          "octave 0, below any melody");
    });
}

// True when the settings in text[start, end) are key=number pairs of
// distinct keys separated by commas, o among them, d and b not 0, and
// numbers of plain digits short enough not to wrap: nothing in them can
// draw a warning. Most settings are so, and this is cheap to tell.
bool UsualSettings(const uint8_t* text, size_t start, size_t end) {
  unsigned seen = 0;
  size_t i = start;
  for (;;) {
    if (end - i < 3)
      return false;
    uint8_t key = text[i];
    unsigned bit = key == 'b' ? 1u : key == 'd' ? 2u : key == 'o' ? 4u : 0u;
    if (bit == 0 || (seen & bit) != 0 || text[i + 1] != '=')
      return false;
    seen |= bit;
    i += 2;
    size_t digits = i;
    bool zeros = true;
    for (; i < end && IsDigit(text[i]); ++i)
      zeros = zeros && text[i] == '0';
    if (i == digits || i - digits > 9 || (zeros && key != 'o'))
      return false;
    if (i == end)
      return (seen & 4u) != 0;
    if (text[i] != ',')
      return false;
    ++i;
  }
}

// A ':' inside the name ends it early: the settings then hold the rest of
// the name, and the real settings are read as notes. Seen as settings with
// no '=' followed by a ':' that has one before it.
bool NameHoldsColon(const uint8_t* text, size_t size, size_t start,
                    size_t end) {
  for (size_t i = start; i < end; ++i) {
    if (text[i] == '=')
      return false;
  }
  const uint8_t* colon = static_cast<const uint8_t*>(
      std::memchr(text + end + 1, ':', size - end - 1));
  return colon != nullptr &&
         std::memchr(text + end + 1, '=',
                     static_cast<size_t>(colon - (text + end + 1))) != nullptr;
}

// Reads the settings between the name's ':' and the next one, starting at
// text[pos] and leaving `pos` on that ':', and counts in `keys` the keys it
// takes. Returns false if there is none.
bool ReadSettings(const uint8_t* text, size_t size, size_t& pos,
                  int32_t& beatsPerMinute, ConversionState& state,
                  KeysRead& keys) {
  while (pos < size && text[pos] != ':') {
    uint8_t key = text[pos++];
    if (key != 'b' && key != 'd' && key != 'o')
      continue;
    int k = KeyIndex(key);
    if (keys.count[k]++ == 1)
      keys.againAt[k] = pos - 1;
    // The byte behind a key is its separator, whatever it is; the number is
    // not skipped, its digits are passed over one by one by this loop.
    ++pos;
    int32_t value = ParseSettingNumber(text, size, pos);
    if (key == 'b')
      beatsPerMinute = value;
    else if (key == 'd')
      state.txtDuration = value;
    else
      state.txtOctave = value;
  }
  return pos < size;
}

void AppendSettingsLine(int32_t beatsPerMinute, const ConversionState& state,
                        std::string& out) {
  out += "BPM: ";
  out += std::to_string(beatsPerMinute);
  out += ", dur = ";
  out += std::to_string(state.txtDuration);
  out += ", scale = ";
  out += std::to_string(state.txtOctave);
  out += '\n';
}

uint32_t TempoOf(int32_t beatsPerMinute) {
  uint32_t tempo =
      kMicrosecondsPerMinute / static_cast<uint32_t>(beatsPerMinute);
  if (tempo < 1)
    return 1;
  return tempo > kMaxTempo ? kMaxTempo : tempo;
}

}  // namespace

int32_t ParseSettingNumber(const uint8_t* text, size_t size, size_t pos) {
  while (pos < size && IsSpace(text[pos]))
    ++pos;
  bool negative = false;
  if (pos < size && (text[pos] == '+' || text[pos] == '-'))
    negative = text[pos++] == '-';
  // Accumulate as a 64-bit long would, saturating on overflow, then keep the
  // low 32 bits as the int conversion does.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; pos < size && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    uint64_t digit = text[pos] - '0';
    if (overflow || magnitude > (limit - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  int64_t value;
  if (overflow)
    value = negative ? std::numeric_limits<int64_t>::min()
                     : std::numeric_limits<int64_t>::max();
  else
    value = negative ? static_cast<int64_t>(0 - magnitude)
                     : static_cast<int64_t>(magnitude);
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool BuildMIDI(const uint8_t* text, size_t size, std::vector<uint8_t>& header,
               std::vector<uint8_t>& track, std::string& out,
               std::string& error, Warnings* warnings) {
  size_t pos = 0;
  while (pos < size && text[pos] != ':')
    ++pos;
  if (pos == size) {
    error = "not a ringtone: no ':' after the name";
    return false;
  }
  // The name is text; it ends at the first zero byte, if any.
  const auto* zero = static_cast<const uint8_t*>(std::memchr(text, 0, pos));
  size_t nameLength = zero ? static_cast<size_t>(zero - text) : pos;
  out += "Name: ";
  out.append(reinterpret_cast<const char*>(text), nameLength);
  out += '\n';
  ++pos;

  ConversionState state;
  int32_t beatsPerMinute = 0;
  size_t settings = pos;
  KeysRead keys;
  if (!ReadSettings(text, size, pos, beatsPerMinute, state, keys)) {
    error = "not a ringtone: no ':' after the settings";
    return false;
  }
  if (warnings != nullptr) {
    if (NameHoldsColon(text, size, settings, pos))
      Warn(*warnings, WarningKind::kColonInName, 0, settings - 1, [&] {
        return std::string(
            "the name seems to hold a ':': the settings are read from " +
            Excerpt(text, settings, pos) + ", and the rest as notes");
      });
    else if (!UsualSettings(text, settings, pos))
      LintSettings(text, size, settings, pos, keys, *warnings);
  }
  ++pos;
  size_t notes = pos;
  if (state.txtDuration <= 0)
    state.txtDuration = kDefaultDuration;
  if (beatsPerMinute <= 0)
    beatsPerMinute = kDefaultBeatsPerMinute;
  AppendSettingsLine(beatsPerMinute, state, out);

  header.resize(kHeaderChunkSize);
  uint8_t* cursor = header.data();
  PutBigEndian(kChunkHeader, 4, cursor);
  PutBigEndian(kHeaderLength, 4, cursor);
  PutBigEndian(0, 2, cursor);  // format 0
  PutBigEndian(1, 2, cursor);  // one track
  PutBigEndian(kDivision, 2, cursor);

  // A note element takes at least two bytes of text and at most
  // kMaxNoteBytes of track, so with this much room reserved the track never
  // moves while it grows. Untouched room costs no memory.
  track.clear();
  track.reserve(kChunkFrameSize + 7 + (size / 2 + 1) * kMaxNoteBytes +
                kTrackBlock);
  AdviseLargeBuffer(track.data(), track.capacity());
  const uint8_t* reserved = track.data();
  track.resize(kChunkFrameSize + 7);
  cursor = track.data();
  PutBigEndian(kChunkTrack, 4, cursor);
  PutBigEndian(0, 4, cursor);  // the length, stored once the body is known
  int startBytes = WriteVarLen(0, cursor);
  CONV_EXPECT(startBytes == 1);
  *cursor++ = kMeta;
  *cursor++ = kMetaTempo;
  *cursor++ = kMetaTempoLength;
  PutBigEndian(TempoOf(beatsPerMinute), 3, cursor);

  state.NoteGap = 0;
  if (!TranslateNotes(text, size, pos, track, state, error, warnings))
    return false;
  // Pauses alone make a silent ringtone, but one written as meant.
  if (warnings != nullptr && track.size() == kChunkFrameSize + 7 &&
      state.NoteGap == 0)
    Warn(*warnings, WarningKind::kNoNotes, 0, notes,
         [&] { return std::string("the ringtone has no notes"); });
  if (state.NoteGap > kMaxVarLen) {
    error = RestTooLong(state.NoteGap, "at the end");
    return false;
  }
  size_t used = track.size();
  track.resize(used + kMaxVarLenBytes + 3);
  cursor = track.data() + used;
  int restBytes = WriteVarLen(static_cast<uint32_t>(state.NoteGap), cursor);
  CONV_EXPECT(restBytes > 0);
  *cursor++ = kMeta;
  *cursor++ = kMetaEndOfTrack;
  *cursor++ = 0;
  CONV_EXPECT(cursor <= track.data() + track.size() &&
              track.data() == reserved);
  track.resize(static_cast<size_t>(cursor - track.data()));

  uint64_t length = track.size() - kChunkFrameSize;
  if (length > std::numeric_limits<uint32_t>::max()) {
    error = "the ringtone is too long for a MIDI track";
    return false;
  }
  cursor = track.data() + 4;
  PutBigEndian(static_cast<uint32_t>(length), 4, cursor);
  return true;
}

bool Txt_To_MIDI(const uint8_t* text, size_t size, std::string_view inName,
                 const std::string& outName, std::string& out,
                 std::string& error, std::string& warningLines) {
  std::vector<uint8_t> header;
  std::vector<uint8_t> track;
  std::string reason;
  Warnings warnings;
  if (!BuildMIDI(text, size, header, track, out, reason, &warnings)) {
    error = std::string(inName) + ": " + reason;
    return false;
  }
  if (!WriteFileAtomic(
          outName,
          {{header.data(), header.size()}, {track.data(), track.size()}},
          reason)) {
    error = outName + ": " + reason;
    return false;
  }
  if (!warnings.lines.empty())
    warningLines += FormatWarnings(text, size, inName, warnings);
  return true;
}
