#include "midi/read.h"

#include <algorithm>

#include "midi/layout.h"
#include "midi/varlen.h"

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaInstrumentName = 0x04;
constexpr uint8_t kSystemExclusive = 0xF0;
constexpr uint8_t kSystemExclusiveGo = 0xF7;

// Data bytes after a channel message's status byte: program change and
// channel pressure take one, the others two.
size_t ChannelDataBytes(uint8_t status) {
  return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// Data bytes after the status byte of a system common or real-time
// message, as the standard gives them.
size_t SystemDataBytes(uint8_t status) {
  if (status == 0xF1 || status == 0xF3)
    return 1;
  return status == 0xF2 ? 2 : 0;
}

// The notes sounding in one track, at most one per channel and pitch.
// Empty slots hold 0, as a fresh static one does, so nothing need be
// cleared before the first track.
struct OpenNotes {
  size_t at[16][128];  // 1 + index into the notes, or 0
};

// The state of reading one track chunk.
struct TrackCursor {
  const uint8_t* data;
  size_t end;  // the chunk's end, or the data's where the chunk is cut off
  size_t pos;
  uint64_t tick = 0;
  uint8_t status = 0;  // the running status, 0 before any
};

void StartNote(MidiRead& read, OpenNotes& open, uint16_t track, uint8_t channel,
               uint8_t pitch, uint64_t tick) {
  size_t& slot = open.at[channel][pitch];
  // A second note-on of a sounding note ends it and strikes it again.
  if (slot != 0)
    read.notes[slot - 1].end = tick;
  read.notes.push_back({tick, tick, pitch, channel, track});
  slot = read.notes.size();
}

void EndNote(MidiRead& read, OpenNotes& open, uint8_t channel, uint8_t pitch,
             uint64_t tick) {
  size_t& slot = open.at[channel][pitch];
  if (slot == 0) {
    ++read.endsWithoutStart;
    return;
  }
  read.notes[slot - 1].end = tick;
  slot = 0;
}

// Ends the notes still sounding when the track ends: of the track's notes,
// from `first` on, those their slots still hold.
void EndTrack(MidiRead& read, OpenNotes& open, size_t first, uint64_t tick) {
  for (size_t i = first; i < read.notes.size(); ++i) {
    MidiNote& note = read.notes[i];
    size_t& slot = open.at[note.channel][note.pitch];
    if (slot == i + 1) {
      ++read.unendedNotes;
      note.end = tick;
      slot = 0;
    }
  }
}

// Reads a meta event's type and body; false if the chunk ends inside it.
bool ReadMeta(TrackCursor& c, MidiRead& read, MidiTrack& track, bool smpte,
              bool& endOfTrack) {
  if (c.pos >= c.end)
    return false;
  uint8_t type = c.data[c.pos++];
  uint32_t length = 0;
  if (!ReadVarLen(c.data, c.end, c.pos, length) || length > c.end - c.pos)
    return false;
  const uint8_t* body = c.data + c.pos;
  c.pos += length;
  if (type == kMetaEndOfTrack) {
    endOfTrack = true;
  } else if (type == kMetaTempo && length >= 3 && !smpte) {
    uint32_t tempo = GetBigEndian(body, length, 0, 3);
    if (tempo > 0)
      read.tempos.push_back({c.tick, tempo});
  } else if (type == kMetaTrackName && track.name.empty()) {
    track.name.assign(reinterpret_cast<const char*>(body), length);
  } else if (type == kMetaInstrumentName && track.instrument.empty()) {
    track.instrument.assign(reinterpret_cast<const char*>(body), length);
  }
  return true;
}

// Reads the events of one track chunk; false if it is cut off or breaks
// off in bytes that are no event.
bool ReadTrack(TrackCursor& c, MidiRead& read, OpenNotes& open, uint16_t index,
               bool smpte) {
  MidiTrack& track = read.tracks.back();
  bool endOfTrack = false;
  while (!endOfTrack) {
    if (c.pos >= c.end)
      return true;  // a chunk without an end of track ends all the same
    uint32_t delta = 0;
    if (!ReadVarLen(c.data, c.end, c.pos, delta) || c.pos >= c.end)
      return false;
    c.tick += delta;
    if (c.tick > kMaxTick)
      return false;
    uint8_t status = c.data[c.pos];
    if (status >= 0x80) {
      ++c.pos;
    } else if (c.status != 0) {
      status = c.status;  // running status: the byte is data
    } else {
      return false;
    }
    if (status == kMeta) {
      if (!ReadMeta(c, read, track, smpte, endOfTrack))
        return false;
      continue;
    }
    if (status == kSystemExclusive || status == kSystemExclusiveGo) {
      uint32_t length = 0;
      if (!ReadVarLen(c.data, c.end, c.pos, length) || length > c.end - c.pos)
        return false;
      c.pos += length;
      continue;
    }
    if (status >= kMetaOrSystem) {
      // System common messages carry nothing heard.
      size_t count = SystemDataBytes(status);
      if (c.end - c.pos < count)
        return false;
      c.pos += count;
      continue;
    }
    size_t count = ChannelDataBytes(status);
    if (c.end - c.pos < count)
      return false;
    uint8_t first = c.data[c.pos];
    uint8_t second = count > 1 ? c.data[c.pos + 1] : 0;
    c.pos += count;
    c.status = status;
    if ((first | second) & 0x80)
      return false;  // a status byte where data should be
    uint8_t channel = status & 0x0F;
    switch (status & 0xF0) {
      case kNoteOn:
        if (second > 0) {
          StartNote(read, open, index, channel, first, c.tick);
          break;
        }
        [[fallthrough]];  // velocity 0 ends the note
      case kNoteOff: EndNote(read, open, channel, first, c.tick); break;
      case 0xC0:
        if (track.program[channel] < 0)
          track.program[channel] = first;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace

MidiRead ReadMidiFile(const uint8_t* data, size_t size) {
  MidiRead read;
  if (size < kHeaderChunkSize ||
      GetBigEndian(data, size, 0, 4) != kChunkHeader ||
      GetBigEndian(data, size, 4, 4) < kHeaderLength) {
    read.error = "not a MIDI file: it does not begin with a MIDI header";
    return read;
  }
  read.format = static_cast<uint16_t>(GetBigEndian(data, size, 8, 2));
  uint32_t division = GetBigEndian(data, size, 12, 2);
  bool smpte = (division & 0x8000) != 0;
  if (smpte) {
    // Frames per second (negative, as a signed byte) times ticks per frame:
    // ticks per second, read here as ticks per quarter note of one second.
    int frames = 256 - static_cast<int>(division >> 8);
    division = static_cast<uint32_t>(frames) * (division & 0xFF);
    read.tempos.push_back({0, 1000000});
  }
  if (division == 0) {
    read.error = "the MIDI header gives 0 ticks per quarter note";
    return read;
  }
  read.division = static_cast<uint16_t>(division);

  static OpenNotes open;  // 16 KB, reused; emptied after every track
  // A note takes at least 6 bytes, its note-on and note-off each a delta
  // and two data bytes under running status: room for most files' notes at
  // once, and never more than a few times the file's own size.
  read.notes.reserve(size / 8);
  read.tracks.reserve(std::min<size_t>(GetBigEndian(data, size, 10, 2),
                                       size / kChunkFrameSize));

  uint64_t pos = kChunkFrameSize + GetBigEndian(data, size, 4, 4);
  while (pos + kChunkFrameSize <= size && read.tracks.size() < kMaxTracksRead) {
    size_t at = static_cast<size_t>(pos);
    uint32_t id = GetBigEndian(data, size, at, 4);
    uint64_t length = GetBigEndian(data, size, at + 4, 4);
    pos += kChunkFrameSize + length;
    if (id != kChunkTrack)
      continue;
    size_t body = at + kChunkFrameSize;
    bool cut = length > size - body;
    TrackCursor cursor{data, cut ? size : body + static_cast<size_t>(length),
                       body};
    MidiTrack track;
    std::fill(std::begin(track.program), std::end(track.program), -1);
    read.tracks.push_back(std::move(track));
    uint16_t index = static_cast<uint16_t>(read.tracks.size() - 1);
    size_t first = read.notes.size();
    if (!ReadTrack(cursor, read, open, index, smpte) || cut)
      ++read.truncatedTracks;
    read.tracks.back().end = std::min(cursor.tick, kMaxTick);
    EndTrack(read, open, first, read.tracks.back().end);
    if (read.format == 2)
      break;  // each track of format 2 is a piece of its own
  }
  std::stable_sort(
      read.tempos.begin(), read.tempos.end(),
      [](TempoChange a, TempoChange b) { return a.tick < b.tick; });
  // Of several tempos at one tick, the last holds.
  std::vector<TempoChange> tempos;
  for (TempoChange change : read.tempos) {
    if (!tempos.empty() && tempos.back().tick == change.tick)
      tempos.back() = change;
    else
      tempos.push_back(change);
  }
  read.tempos = std::move(tempos);
  if (read.tempos.empty() || read.tempos[0].tick > 0)
    read.tempos.insert(read.tempos.begin(), {0, kDefaultTempo});
  read.ok = true;
  return read;
}
