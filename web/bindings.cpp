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

std::vector<uint8_t> input;
Conversion conversion;
std::vector<uint32_t> conversionWords;
TextOut listing;  // static: its buffer is too large for the stack
std::vector<uint32_t> listingWords;

uint32_t Word(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

uint32_t Word(size_t value) {
  return static_cast<uint32_t>(value);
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

}  // extern "C"
