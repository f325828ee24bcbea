// The page's way into the core: plain C functions that the page's script
// calls through the WebAssembly module. Each hands back the address of a
// table of 32-bit words that describes its result in the module's memory.
// The result stays in place until the next call of the same function, so the
// page reads it straight from memory without copying it into a string first.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "dump/dump.h"
#include "ringtone/ringtone.h"
#include "ringtone/warnings.h"
#include "tune/tune.h"

// The module is 32-bit: an address or a size fits in one word, and a span of
// the text is two words, which lets the page read the places as they are.
static_assert(sizeof(size_t) == sizeof(uint32_t));
static_assert(sizeof(TextSpan) == 2 * sizeof(uint32_t));

namespace {

// The words that describe one conversion, in this order.
enum ConversionWord : size_t {
  kOk,
  kErrorAt,
  kErrorSize,
  kMessagesAt,
  kMessagesSize,
  kHeaderAt,
  kHeaderSize,
  kTrackAt,
  kTrackSize,
  kWarningCount,
  kWarningsAt,  // kWarningWords words for each warning
  kNoteCount,
  kNotesAt,  // a span for each note
  kConversionWords
};

// The words that describe one warning, in this order.
enum WarningWord : size_t {
  kKindNameAt,  // a zero-terminated name
  kMessageAt,
  kMessageSize,
  kLine,  // where the first place is, as conv prints it
  kColumn,
  kCount,  // all places, of which at most the first 1000 are listed
  kPlacesAt,
  kPlaceCount,
  kWarningWords
};

// The words that describe the ringtone of a MIDI file, in this order.
enum TuneWord : size_t {
  kTuneOk,
  kTuneErrorAt,
  kTuneErrorSize,
  kTuneTextAt,
  kTuneTextSize,
  kTuneWarningCount,
  kTuneWarningsAt,  // an address and a size for each
  kPartCount,
  kPartsAt,  // kPartWords words for each part
  kChosen,
  kTuneNoteCount,
  kTuneNotesAt,  // kTuneNoteWords words for each note
  kTuneWords
};

// One part the user can choose: its track and channel as musicians count,
// its name and its number of notes.
enum PartWord : size_t {
  kPartTrack,
  kPartChannel,
  kPartNameAt,
  kPartNameSize,
  kPartNotes,
  kPartWords
};

// One note for the picture, in the ringtone's ticks.
enum TuneNoteWord : size_t {
  kTuneNoteStart,
  kTuneNoteEnd,
  kTuneNotePitch,
  kTuneNoteKept,
  kTuneNoteWords
};

std::vector<uint8_t> input;
Conversion conversion;
std::vector<uint32_t> conversionWords;
TuneText tune;
std::vector<uint32_t> tuneWords;
TextOut listing;  // static: its buffer is too large for the stack
std::vector<uint32_t> listingWords;

uint32_t Word(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

uint32_t Word(size_t value) {
  return static_cast<uint32_t>(value);
}

// Ticks beyond a word's reach, which only hostile files hold, stop there.
uint32_t Word(uint64_t ticks) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(ticks, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

extern "C" {

// Returns room for `size` bytes of input, which the next ConvConvert or
// ConvList reads. The room is reused, so the page writes it just before.
uint8_t* ConvInput(size_t size) {
  input.resize(size == 0 ? 1 : size);
  return input.data();
}

// Converts the ringtone text in the input room's first `size` bytes, with
// each written note's place in the text when `notePlaces` is nonzero.
const uint32_t* ConvConvert(size_t size, int notePlaces) {
  ConvertOptions options;
  options.notePlaces = notePlaces != 0;
  conversion = ConvertRingtone(input.data(), size, options);

  const Conversion& c = conversion;
  conversionWords.assign(kConversionWords + kWarningWords * c.warnings.size(),
                         0);
  uint32_t* words = conversionWords.data();
  words[kOk] = c.ok ? 1 : 0;
  words[kErrorAt] = Word(c.error.data());
  words[kErrorSize] = Word(c.error.size());
  words[kMessagesAt] = Word(c.messages.data());
  words[kMessagesSize] = Word(c.messages.size());
  words[kHeaderAt] = Word(c.header.data());
  words[kHeaderSize] = Word(c.header.size());
  words[kTrackAt] = Word(c.track.data());
  words[kTrackSize] = Word(c.track.size());
  words[kWarningCount] = Word(c.warnings.size());
  words[kWarningsAt] = Word(words + kConversionWords);
  words[kNoteCount] = Word(c.notes.size());
  words[kNotesAt] = Word(c.notes.data());

  uint32_t* record = words + kConversionWords;
  for (const Warning& warning : c.warnings) {
    size_t first = warning.places.empty() ? 0 : warning.places[0].offset;
    TextPosition position = PositionOf(input.data(), size, first);
    record[kKindNameAt] = Word(KindName(warning.kind));
    record[kMessageAt] = Word(warning.message.data());
    record[kMessageSize] = Word(warning.message.size());
    record[kLine] = Word(position.line);
    record[kColumn] = Word(position.column);
    // The page refuses texts long enough to have more places than a word
    // holds; the cap only keeps a wrong count from wrapping round.
    record[kCount] = static_cast<uint32_t>(std::min<uint64_t>(
        warning.count, std::numeric_limits<uint32_t>::max()));
    record[kPlacesAt] = Word(warning.places.data());
    record[kPlaceCount] = Word(warning.places.size());
    record += kWarningWords;
  }
  return words;
}

// Lists the MIDI file in the input room's first `size` bytes as conv does.
// Returns two words: where the text is and how long it is.
const uint32_t* ConvList(size_t size) {
  listing.kept.clear();
  listing.used = 0;
  ListMidi(input.data(), size, listing);
  Flush(listing);
  listingWords = {Word(listing.kept.data()), Word(listing.kept.size())};
  return listingWords.data();
}

// Writes the ringtone of the MIDI file in the input room's first `size`
// bytes, from the part of `track` and `channel` (0 leaves either to conv),
// with the notes of the file for a picture of the tune. The `nameSize`
// bytes after the file are its name without the extension, which the
// ringtone takes when the file gives it none, as conv does.
const uint32_t* ConvTune(size_t size, size_t nameSize, uint32_t track,
                         uint32_t channel) {
  TuneOptions options;
  options.track = track;
  options.channel = channel;
  options.picture = true;
  options.fileName.assign(reinterpret_cast<const char*>(input.data() + size),
                          nameSize);
  tune = RingtoneFromMidi(input.data(), size, options);

  const TuneText& t = tune;
  tuneWords.assign(kTuneWords + 2 * t.warnings.size() +
                       kPartWords * t.parts.size() +
                       kTuneNoteWords * t.notes.size(),
                   0);
  uint32_t* words = tuneWords.data();
  words[kTuneOk] = t.ok ? 1 : 0;
  words[kTuneErrorAt] = Word(t.error.data());
  words[kTuneErrorSize] = Word(t.error.size());
  words[kTuneTextAt] = Word(t.text.data());
  words[kTuneTextSize] = Word(t.text.size());
  words[kChosen] = Word(t.chosen);
  uint32_t* record = words + kTuneWords;
  words[kTuneWarningCount] = Word(t.warnings.size());
  words[kTuneWarningsAt] = Word(record);
  for (const std::string& warning : t.warnings) {
    *record++ = Word(warning.data());
    *record++ = Word(warning.size());
  }
  words[kPartCount] = Word(t.parts.size());
  words[kPartsAt] = Word(record);
  for (const TunePart& part : t.parts) {
    record[kPartTrack] = part.track;
    record[kPartChannel] = part.channel;
    record[kPartNameAt] = Word(part.name.data());
    record[kPartNameSize] = Word(part.name.size());
    record[kPartNotes] = Word(part.notes);
    record += kPartWords;
  }
  words[kTuneNoteCount] = Word(t.notes.size());
  words[kTuneNotesAt] = Word(record);
  for (const TuneNote& note : t.notes) {
    record[kTuneNoteStart] = Word(note.start);
    record[kTuneNoteEnd] = Word(note.end);
    record[kTuneNotePitch] = note.pitch;
    record[kTuneNoteKept] = note.kept ? 1 : 0;
    record += kTuneNoteWords;
  }
  return words;
}

}  // extern "C"
