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

// Data bytes after a status byte: program change and channel pressure take
// one, the other channel messages two; the system common messages as the
// standard gives them.
int DataBytesOf(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0:
      if (status == 0xF1 || status == 0xF3)
        return 1;
      return status == 0xF2 ? 2 : 0;
    default: return 2;
  }
}

// The notes sounding in one track, at most one per channel and pitch.
// Empty slots hold 0, as a fresh static one does, so nothing need be
// cleared before the first track.
struct OpenNotes {
  size_t at[16][128];          // 1 + index into the notes, or 0
  std::vector<uint16_t> keys;  // channel * 128 + pitch of each sounding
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
  else
    open.keys.push_back(static_cast<uint16_t>(channel * 128 + pitch));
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

// Ends the notes still sounding when the track ends.
void EndTrack(MidiRead& read, OpenNotes& open, uint64_t tick) {
  for (uint16_t key : open.keys) {
    size_t& slot = open.at[key / 128][key % 128];
    if (slot != 0) {
      ++read.unendedNotes;
      read.notes[slot - 1].end = tick;
      slot = 0;
    }
  }
  open.keys.clear();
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
    int count = DataBytesOf(status);
    if (c.end - c.pos < static_cast<size_t>(count))
      return false;
    uint8_t first = count > 0 ? c.data[c.pos] : 0;
    uint8_t second = count > 1 ? c.data[c.pos + 1] : 0;
    c.pos += static_cast<size_t>(count);
    if (status >= kMetaOrSystem)
      continue;  // system common messages carry nothing heard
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
    if (!ReadTrack(cursor, read, open, index, smpte) || cut)
      ++read.truncatedTracks;
    read.tracks.back().end = std::min(cursor.tick, kMaxTick);
    EndTrack(read, open, read.tracks.back().end);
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
  std::stable_sort(read.notes.begin(), read.notes.end(),
                   [](const MidiNote& a, const MidiNote& b) {
                     if (a.start != b.start)
                       return a.start < b.start;
                     if (a.track != b.track)
                       return a.track < b.track;
                     return a.channel < b.channel;
                   });
  read.ok = true;
  return read;
}
