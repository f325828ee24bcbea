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

// The header chunk of a file of one track.
std::vector<uint8_t> HeaderChunk() {
  std::vector<uint8_t> header(kHeaderChunkSize);
  uint8_t* cursor = header.data();
  PutBigEndian(kChunkHeader, 4, cursor);
  PutBigEndian(kHeaderLength, 4, cursor);
  PutBigEndian(0, 2, cursor);  // format 0
  PutBigEndian(1, 2, cursor);  // one track
  PutBigEndian(kDivision, 2, cursor);
  return header;
}

// The bytes of the track before its first note: the chunk's frame, whose
// length is stored once the body is known, and the tempo.
constexpr size_t kTrackStartSize = kChunkFrameSize + 7;

void StartTrack(uint32_t tempo, TrackBytes& track) {
  track.resize(kTrackStartSize);
  uint8_t* cursor = track.data();
  PutBigEndian(kChunkTrack, 4, cursor);
  PutBigEndian(0, 4, cursor);
  int startBytes = WriteVarLen(0, cursor);
  CONV_EXPECT(startBytes == 1);
  *cursor++ = kMeta;
  *cursor++ = kMetaTempo;
  *cursor++ = kMetaTempoLength;
  PutBigEndian(tempo, 3, cursor);
}

// Ends the track after `rest` ticks and stores its length, counting the
// bytes of it handed out before: in its frame where the track holds it,
// else through the sink that took it. Returns why it cannot be, or "".
std::string EndTrack(uint64_t rest, uint64_t handedOut, const FileSink* sink,
                     TrackBytes& track) {
  if (rest > kMaxVarLen)
    return RestTooLong(rest);
  size_t used = track.size();
  track.resize(used + kMaxVarLenBytes + 3);
  uint8_t* cursor = track.data() + used;
  int restBytes = WriteVarLen(static_cast<uint32_t>(rest), cursor);
  CONV_EXPECT(restBytes > 0);
  *cursor++ = kMeta;
  *cursor++ = kMetaEndOfTrack;
  *cursor++ = 0;
  CONV_EXPECT(cursor <= track.data() + track.size());
  track.resize(static_cast<size_t>(cursor - track.data()));
  uint64_t trackLength = handedOut + track.size() - kChunkFrameSize;
  if (trackLength > std::numeric_limits<uint32_t>::max())
    return "the ringtone is too long for a MIDI track";
  if (handedOut == 0) {
    cursor = track.data() + 4;
    PutBigEndian(static_cast<uint32_t>(trackLength), 4, cursor);
    return "";
  }
  uint8_t length[4];
  cursor = length;
  PutBigEndian(static_cast<uint32_t>(trackLength), 4, cursor);
  sink->writeAt(sink->context, kHeaderChunkSize + 4, length, sizeof length);
  return "";
}

// Keeps the warnings of `report` that are heard: what is said of the
// default octave or length only where some note or pause of text[notes,
// end) uses it; and says so where nothing plays, even where its cause is
// told already.
void KeepWhatIsHeard(Report& report, size_t notes, const NotesRead& read,
                     NoteDefaults defaults, bool silent) {
  bool aboutDefaults = false;
  for (uint8_t about : report.about)
    aboutDefaults = aboutDefaults || about == 'o' || about == 'd';
  if (aboutDefaults) {
    DefaultsUsed used =
        UsesOfDefaults(report.text, report.size, notes, read.end, defaults);
    std::vector<Warning> kept;
    for (size_t i = 0; i < report.warnings.size(); ++i) {
      uint8_t about = report.about[i];
      if ((about != 'o' || used.octave) && (about != 'd' || used.length))
        kept.push_back(std::move(report.warnings[i]));
    }
    report.warnings = std::move(kept);
  }
  // Pauses alone make a silent ringtone, but one written as meant.
  if (silent && read.pendingRest == 0) {
    report.explainedUpTo = 0;
    bool empty = read.end == notes;
    Warn(report, WarningKind::kNoNotes, {notes, 0}, [&] {
      return std::string(empty ? "nothing plays: the ringtone has no notes"
                               : "nothing plays: none of the notes is read "
                                 "as a note");
    });
  }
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
  result.header = HeaderChunk();
  const FileSink* sink = options.sink;
  if (sink != nullptr) {
    sink->append(sink->context, result.header.data(), result.header.size());
    result.header.clear();
  }

  // A note element takes at least two bytes of text and at most
  // kMaxNoteBytes of track, so with this much room reserved the track never
  // moves while it grows; with a sink, no more than a stretch and a block
  // are ever held. Untouched room costs no memory.
  TrackBytes& track = result.track;
  size_t room = kTrackStartSize + (size / 2 + 1) * kMaxNoteBytes + kTrackBlock;
  if (sink != nullptr)
    room = std::min(room, kTrackStartSize + kSinkStretch + kTrackBlock +
                              kMaxVarLenBytes + 3);
  track.reserve(room);
  if (options.adviseLargeBuffer != nullptr)
    options.adviseLargeBuffer(track.data(), track.capacity());
  const uint8_t* reserved = track.data();
  StartTrack(TempoOf(beatsPerMinute), track);

  NoteDefaults defaults{kWholeNoteTicks / static_cast<uint32_t>(length),
                        settings.defaultOctave};
  NotesRead read =
      TranslateNotes(text, size, notes, defaults, track, report,
                     options.notePlaces ? &result.notes : nullptr, sink);
  if (!read.ok) {
    result.error = read.error;
    return result;
  }
  if (report != nullptr)
    KeepWhatIsHeard(*report, notes, read, defaults,
                    read.handedOut + track.size() == kTrackStartSize);
  result.error = EndTrack(read.pendingRest, read.handedOut, sink, track);
  if (!result.error.empty())
    return result;
  CONV_EXPECT(track.data() == reserved);
  if (sink != nullptr) {
    sink->append(sink->context, track.data(), track.size());
    track.clear();
  }
  result.ok = true;
  if (report != nullptr) {
    result.warnings = InTextOrder(std::move(collected.warnings));
    result.warningsLeftOut = collected.leftOut;
  }
  return result;
}
