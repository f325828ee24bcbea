#include <algorithm>
#include <cstring>
#include <limits>

#include "midi/contract.h"
#include "midi/layout.h"
#include "midi/varlen.h"
#include "ringtone/reader.h"
#include "ringtone/ringtone.h"

namespace {

void AppendSettingsLine(int32_t beatsPerMinute, int32_t length, int32_t octave,
                        std::string& out) {
  out.append("BPM: ", 5);
  out += std::to_string(beatsPerMinute);
  out.append(", dur = ", 8);
  out += std::to_string(length);
  out.append(", scale = ", 10);
  out += std::to_string(octave);
  out += '\n';
}

// Why no ':' ends the settings from text[start] on: said more fully where
// a key took the ':' that ends them as its separator, as the o of "allegro"
// does in "b=allegro:".
std::string NoSettingsEnd(const uint8_t* text, size_t start,
                          const Settings& settings) {
  std::string why = "not a ringtone: no ':' after the settings";
  if (!settings.colonTaken)
    return why;
  size_t key = settings.colonTakenAt;
  size_t from = key;
  while (from > start && text[from - 1] != ',')
    --from;
  while (from < key && text[from] == ' ')
    ++from;
  std::string name(1, static_cast<char>(text[key]));
  if (from == key)
    return why + ": the key " + name + " takes the ':' after it as its '='";
  return why + ": the " + name + " of " +
         Quoted(std::string_view(reinterpret_cast<const char*>(text + from),
                                 key + 1 - from)) +
         " is read as the key " + name + ", and the ':' after it as its '='";
}

std::string RestTooLong(uint64_t ticks) {
  return "a rest of " + std::to_string(ticks) +
         " ticks at the end is too long for a MIDI delta time";
}

// The warnings in text order: each one's places, and the warnings by their
// first place.
std::vector<Warning> InTextOrder(std::vector<Warning> warnings) {
  for (Warning& warning : warnings)
    std::stable_sort(
        warning.places.begin(), warning.places.end(),
        [](TextSpan a, TextSpan b) { return a.offset < b.offset; });
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const Warning& a, const Warning& b) {
                     return a.places[0].offset < b.places[0].offset;
                   });
  return warnings;
}

}  // namespace

Conversion ConvertRingtone(const uint8_t* text, size_t size,
                           const ConvertOptions& options) {
  Conversion result;
  Report collected;
  collected.text = text;
  collected.size = size;
  Report* report = options.warnings ? &collected : nullptr;

  const auto* colon = static_cast<const uint8_t*>(std::memchr(text, ':', size));
  if (colon == nullptr) {
    result.error = "not a ringtone: no ':' after the name";
    return result;
  }
  size_t pos = static_cast<size_t>(colon - text);
  // The name is text; it ends at the first zero byte, if any.
  const auto* zero = static_cast<const uint8_t*>(std::memchr(text, 0, pos));
  size_t nameLength = zero ? static_cast<size_t>(zero - text) : pos;
  result.messages.reserve(nameLength + 64);  // both lines, in one block
  result.messages.append("Name: ", 6);
  result.messages.append(reinterpret_cast<const char*>(text), nameLength);
  result.messages += '\n';

  Settings settings = ReadSettings(text, size, pos + 1, report);
  if (!settings.found) {
    result.error = NoSettingsEnd(text, pos + 1, settings);
    return result;
  }
  int32_t length = LengthUsed(settings.defaultLength);
  int32_t beatsPerMinute = BeatsUsed(settings.beatsPerMinute);
  AppendSettingsLine(beatsPerMinute, length, settings.defaultOctave,
                     result.messages);
  size_t notes = settings.end + 1;

  std::vector<uint8_t>& header = result.header;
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
  TrackBytes& track = result.track;
  track.reserve(kChunkFrameSize + 7 + (size / 2 + 1) * kMaxNoteBytes +
                kTrackBlock);
  if (options.adviseLargeBuffer != nullptr)
    options.adviseLargeBuffer(track.data(), track.capacity());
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

  NoteDefaults defaults{kWholeNoteTicks / static_cast<uint32_t>(length),
                        settings.defaultOctave};
  NotesRead read = TranslateNotes(text, size, notes, defaults, track, report,
                                  options.notePlaces ? &result.notes : nullptr);
  if (!read.ok) {
    result.error = read.error;
    return result;
  }
  if (report != nullptr) {
    // What is said of the default octave or length is heard only if some
    // note or pause uses it.
    bool aboutDefaults = false;
    for (uint8_t about : collected.about)
      aboutDefaults = aboutDefaults || about == 'o' || about == 'd';
    if (aboutDefaults) {
      DefaultsUsed used = UsesOfDefaults(text, size, notes, read.end, defaults);
      std::vector<Warning> kept;
      for (size_t i = 0; i < collected.warnings.size(); ++i) {
        uint8_t about = collected.about[i];
        if ((about != 'o' || used.octave) && (about != 'd' || used.length))
          kept.push_back(std::move(collected.warnings[i]));
      }
      collected.warnings = std::move(kept);
    }
    // Pauses alone make a silent ringtone, but one written as meant. That
    // nothing plays is said even where the cause is told already.
    if (track.size() == kChunkFrameSize + 7 && read.pendingRest == 0) {
      collected.explainedUpTo = 0;
      bool empty = read.end == notes;
      Warn(*report, WarningKind::kNoNotes, {notes, 0}, [&] {
        return std::string(empty ? "nothing plays: the ringtone has no notes"
                                 : "nothing plays: none of the notes is read "
                                   "as a note");
      });
    }
  }
  if (read.pendingRest > kMaxVarLen) {
    result.error = RestTooLong(read.pendingRest);
    return result;
  }
  size_t used = track.size();
  track.resize(used + kMaxVarLenBytes + 3);
  cursor = track.data() + used;
  int restBytes = WriteVarLen(static_cast<uint32_t>(read.pendingRest), cursor);
  CONV_EXPECT(restBytes > 0);
  *cursor++ = kMeta;
  *cursor++ = kMetaEndOfTrack;
  *cursor++ = 0;
  CONV_EXPECT(cursor <= track.data() + track.size() &&
              track.data() == reserved);
  track.resize(static_cast<size_t>(cursor - track.data()));

  uint64_t trackLength = track.size() - kChunkFrameSize;
  if (trackLength > std::numeric_limits<uint32_t>::max()) {
    result.error = "the ringtone is too long for a MIDI track";
    return result;
  }
  cursor = track.data() + 4;
  PutBigEndian(static_cast<uint32_t>(trackLength), 4, cursor);
  result.ok = true;
  if (report != nullptr) {
    result.warnings = InTextOrder(std::move(collected.warnings));
    result.warningsLeftOut = collected.leftOut;
  }
  return result;
}
