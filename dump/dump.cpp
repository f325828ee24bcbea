#include "dump/dump.h"

#include <cstdio>

#include "midi/contract.h"
#include "midi/layout.h"
#include "midi/varlen.h"

const char* const kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

namespace {

const char kEndOfData[] = "Unexpected end of data\n";

// Room enough for any one line of the listing.
constexpr size_t kLine = 128;

char* PutName(char* at, uint8_t note) {
  const char* name = kNoteNames[note % 12];
  at[0] = name[0];
  at[1] = name[1];
  return at + (name[1] == '\0' ? 1 : 2);
}

// Lists a note event whose status byte stands just before data[pos].
// Returns false when its two data bytes are not both there.
bool ListNote(const uint8_t* data, size_t size, size_t& pos, uint8_t status,
              char*& at) {
  if (size - pos < 2)
    return false;
  uint8_t note = data[pos];
  uint8_t third = data[pos + 1];
  pos += 2;
  char* p = at;
  if ((status & 0xF0) == kNoteOn) {
    p = Put(p, "NoteOn: ch=");
    p = PutDecimal(p, status & 0x0Fu);
    p = Put(p, " note=");
    p = PutName(p, note);
  } else {
    p = Put(p, "NoteOff: ch=");
    p = PutDecimal(p, status & 0x0Fu);
    p = Put(p, " note=");
    p = PutDecimal(p, note);
  }
  p = Put(p, ", dur=");
  p = PutDecimal(p, third);
  *p++ = '\n';
  at = p;
  return true;
}

// Lists the chunk at data[start], which must have its 8-byte frame inside
// the data. Returns the position just behind the chunk as its length says.
uint64_t ListChunk(const uint8_t* data, size_t size, size_t start,
                   TextOut& out);

// Lists the meta event whose status byte stands just before data[pos], at
// `at` (which has room for a line): a tempo or the end of track, advancing
// `pos` past it; anything else is left for the caller to read on from
// `pos`. Returns false when a tempo is cut off by the end of the data.
[[nodiscard]] bool ListMeta(const uint8_t* data, size_t size, size_t& pos,
                            char*& at);

template <size_t kLength>
void PutHeaderLine(TextOut& out, const char (&label)[kLength], uint32_t value) {
  char* p = Put(Room(out, kLine), label);
  p = PutDecimal(p, value);
  *p++ = '\n';
  Done(out, p);
}

}  // namespace

void ListMidi(const uint8_t* data, size_t size, TextOut& out) {
  if (size < kHeaderChunkSize ||
      GetBigEndian(data, size, 0, 4) != kChunkHeader ||
      GetBigEndian(data, size, 4, 4) != kHeaderLength) {
    Done(out, Put(Room(out, kLine), "Invalid MIDI file\n"));
    return;
  }
  PutHeaderLine(out, "Type: ", GetBigEndian(data, size, 8, 2));
  PutHeaderLine(out, "Num MTRK: ", GetBigEndian(data, size, 10, 2));
  PutHeaderLine(out, "Time: ", GetBigEndian(data, size, 12, 2));
  if (size - kHeaderChunkSize < kChunkFrameSize) {
    Done(out, Put(Room(out, kLine), kEndOfData));
    return;
  }
  ListChunk(data, size, kHeaderChunkSize, out);
}

namespace {

uint64_t ListChunk(const uint8_t* data, size_t size, size_t start,
                   TextOut& out) {
  CONV_EXPECT(start <= size && size - start >= kChunkFrameSize);
  uint32_t id = GetBigEndian(data, size, start, 4);
  uint32_t length = GetBigEndian(data, size, start + 4, 4);
  uint64_t end = uint64_t{start} + kChunkFrameSize + length;
  if (id != kChunkTrack) {
    char* p = Room(out, kLine);
    int written =
        std::snprintf(p, kLine, "Unknown chunk type: 0x%08x\nlen: %d\n", id,
                      static_cast<int32_t>(length));
    Done(out, p + written);
    return end;
  }
  Done(out, Put(Room(out, kLine), "MTRK\n"));
  size_t pos = start + kChunkFrameSize;
  while (pos < end) {
    char* p = Room(out, kLine);
    uint32_t delta;
    bool complete = ReadVarLen(data, size, pos, delta);
    if (complete) {
      p = Put(p, "ET: ");
      p = PutSigned(p, static_cast<int32_t>(delta));
      p = Put(p, "     ");
      complete = pos < size;
    }
    if (complete) {
      uint8_t status = data[pos++];
      switch (status & 0xF0) {
        case kNoteOn:
        case kNoteOff: complete = ListNote(data, size, pos, status, p); break;
        case kMetaOrSystem: complete = ListMeta(data, size, pos, p); break;
        default:
          p = Put(p, "Unknown type 0x");
          *p++ = "0123456789abcdef"[status >> 4];
          *p++ = "0123456789abcdef"[status & 0x0F];
          *p++ = '\n';
          break;
      }
    }
    if (!complete) {
      Done(out, Put(p, kEndOfData));
      return end;
    }
    Done(out, p);
  }
  return end;
}

bool ListMeta(const uint8_t* data, size_t size, size_t& pos, char*& at) {
  if (size - pos < 2)
    return true;
  if (data[pos] == kMetaTempo && data[pos + 1] == kMetaTempoLength) {
    if (size - pos < 5)
      return false;
    uint32_t tempo = GetBigEndian(data, size, pos + 2, 3);
    at = Put(at, "Tempo: ");
    at = PutDecimal(at, tempo);
    at = Put(at, ", BPM = ");
    at = PutDecimal(at, tempo == 0 ? 0 : 60000000 / tempo);
    *at++ = '\n';
    pos += 5;
  } else if (data[pos] == kMetaEndOfTrack && data[pos + 1] == 0) {
    at = Put(at, "End of MTRK\n");
    pos += 2;
  }
  return true;
}

}  // namespace
