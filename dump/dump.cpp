#include "dump/dump.h"

#include <cstdarg>
#include <cstdio>

#include "midi/layout.h"
#include "midi/varlen.h"

const char* const note_name[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                   "F#", "G",  "G#", "A",  "A#", "B"};

namespace {

const char kEndOfData[] = "Unexpected end of data\n";

#ifdef __GNUC__
__attribute__((format(printf, 2, 3)))
#endif
void Append(std::string& out, const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length > 0)
    out.append(line, static_cast<size_t>(length));
}

// Lists a note event whose status byte stands just before data[pos].
// Returns false when its two data bytes are not both there.
bool ListNote(const uint8_t* data, size_t size, size_t& pos, uint8_t status,
              std::string& out) {
  if (size - pos < 2)
    return false;
  int channel = status & 0x0F;
  int note = data[pos];
  int third = data[pos + 1];
  if ((status & 0xF0) == kNoteOn)
    Append(out, "NoteOn: ch=%d note=%s, dur=%d\n", channel,
           note_name[note % 12], third);
  else
    Append(out, "NoteOff: ch=%d note=%d, dur=%d\n", channel, note, third);
  pos += 2;
  return true;
}

}  // namespace

void MIDI_To_Txt(const uint8_t* data, size_t size, std::string& out) {
  if (size < kHeaderChunkSize || GetBigEndian(data, 0, 4) != kChunkHeader ||
      GetBigEndian(data, 4, 4) != kHeaderLength) {
    out += "Invalid MIDI file\n";
    return;
  }
  Append(out, "Type: %d\n", static_cast<int>(GetBigEndian(data, 8, 2)));
  Append(out, "Num MTRK: %d\n", static_cast<int>(GetBigEndian(data, 10, 2)));
  Append(out, "Time: %d\n", static_cast<int>(GetBigEndian(data, 12, 2)));
  if (size - kHeaderChunkSize < kChunkFrameSize) {
    out += kEndOfData;
    return;
  }
  ProcessChunk(data, size, kHeaderChunkSize, out);
}

uint64_t ProcessChunk(const uint8_t* data, size_t size, size_t start,
                      std::string& out) {
  uint32_t id = GetBigEndian(data, start, 4);
  uint32_t length = GetBigEndian(data, start + 4, 4);
  uint64_t end = uint64_t{start} + kChunkFrameSize + length;
  if (id != kChunkTrack) {
    Append(out, "Unknown chunk type: 0x%08x\n", id);
    Append(out, "len: %d\n", static_cast<int32_t>(length));
    return end;
  }
  out += "MTRK\n";
  size_t pos = start + kChunkFrameSize;
  while (pos < end) {
    uint32_t delta;
    if (!ReadVarLen(data, size, pos, delta)) {
      out += kEndOfData;
      return end;
    }
    Append(out, "ET: %d     ", static_cast<int32_t>(delta));
    if (pos >= size) {
      out += kEndOfData;
      return end;
    }
    uint8_t status = data[pos++];
    bool complete = true;
    switch (status & 0xF0) {
      case kNoteOn:
      case kNoteOff:
        complete = ListNote(data, size, pos, status, out);
        break;
      case kMetaOrSystem:
        complete = InputMETA(data, size, pos, out);
        break;
      default:
        Append(out, "Unknown type 0x%02x\n", status);
        break;
    }
    if (!complete) {
      out += kEndOfData;
      return end;
    }
  }
  return end;
}

bool InputMETA(const uint8_t* data, size_t size, size_t& pos,
               std::string& out) {
  if (size - pos < 2)
    return true;
  if (data[pos] == kMetaTempo && data[pos + 1] == kMetaTempoLength) {
    if (size - pos < 5)
      return false;
    int tempo = static_cast<int>(GetBigEndian(data, pos + 2, 3));
    int beatsPerMinute = tempo == 0 ? 0 : 60000000 / tempo;
    Append(out, "Tempo: %d, BPM = %d\n", tempo, beatsPerMinute);
    pos += 5;
  } else if (data[pos] == kMetaEndOfTrack && data[pos + 1] == 0) {
    out += "End of MTRK\n";
    pos += 2;
  }
  return true;
}
