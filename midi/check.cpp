/*
 * Verifies, byte by byte, that a MIDI file has exactly the shape this program writes, and stops at
 * the first breach. A Reader cursor walks the data and writes each failure, with its byte offset,
 * into the caller's error string. Its steps return false on failure and are chained with ||, so
 * the first failing step ends the check.
 */
#include "midi/check.h"

#include "midi/layout.h"

namespace {

// Fourteen bytes: the MThd id, body length 6, format 0, one track, and division 0x01E0 = 480.
const uint8_t kWrittenHeader[kHeaderChunkSize] = {
    0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  std::string& error;

  // The offset is pos as it stands, often already past the bytes at fault.
  bool Fail(const std::string& what) {
    error = what + " at byte " + std::to_string(pos);
    return false;
  }

  // Reads a delta time of at most four bytes.
  bool Delta(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos >= size)
        return Fail("delta time cut off");
      uint8_t byte = data[pos++];
      // Only the first byte can be a zero group; 0x00 alone is still a valid delta of 0.
      if (i == 0 && byte == 0x80)
        return Fail("delta time with a leading zero group");
      // Example: 81 70 gives (1 << 7) | 0x70 = 240.
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0)
        return true;
    }
    return Fail("delta time longer than four bytes");
  }

  bool Expect(uint8_t byte, const char* what) {
    if (pos >= size || data[pos] != byte)
      return Fail(std::string("expected ") + what);
    ++pos;
    return true;
  }

  bool DataByte(uint8_t& byte) {
    if (pos >= size)
      return Fail("event cut off");
    if (data[pos] >= 0x80)
      return Fail("data byte of 0x80 or more");
    byte = data[pos++];
    return true;
  }
};

}  // namespace

bool CheckWrittenMidi(const uint8_t* data, size_t size, std::string& error) {
  Reader r{data, size, 0, error};
  // There are at least 22 bytes here, so the header comparison and the track frame reads stay
  // inside the data.
  if (size < kHeaderChunkSize + kChunkFrameSize)
    return r.Fail("file shorter than a header and a track frame");
  // pos moves with i, so a mismatch reports the index of the first differing byte, for example 9
  // for a format 1 header.
  for (size_t i = 0; i < kHeaderChunkSize; ++i, ++r.pos) {
    if (data[i] != kWrittenHeader[i])
      return r.Fail("header differs from the format 0 header");
  }
  if (GetBigEndian(data, size, r.pos, 4) != kChunkTrack)
    return r.Fail("second chunk is not a track");
  uint32_t length = GetBigEndian(data, size, r.pos + 4, 4);
  r.pos += kChunkFrameSize;
  if (length != size - r.pos)
    return r.Fail("track length " + std::to_string(length) + " but " +
                  std::to_string(size - r.pos) + " bytes follow");

  uint32_t delta;
  uint8_t tempo[3];
  if (!r.Delta(delta) || !r.Expect(kMeta, "tempo event") ||
      !r.Expect(kMetaTempo, "tempo event") ||
      !r.Expect(kMetaTempoLength, "tempo length"))
    return false;
  if (delta != 0)
    return r.Fail("tempo not at time 0");
  for (uint8_t& byte : tempo) {
    if (r.pos >= size)
      return r.Fail("tempo cut off");
    byte = data[r.pos++];
  }
  if (tempo[0] == 0 && tempo[1] == 0 && tempo[2] == 0)
    return r.Fail("tempo of 0");

  for (;;) {
    if (!r.Delta(delta))
      return false;
    // After a delta, 0xFF can only begin the end of track, which must close the data.
    if (r.pos < size && data[r.pos] == kMeta) {
      ++r.pos;
      if (!r.Expect(kMetaEndOfTrack, "end of track") ||
          !r.Expect(0, "end of track length"))
        return false;
      if (r.pos != size)
        return r.Fail("bytes after the end of track");
      return true;
    }
    uint8_t note = 0, velocity = 0, offNote = 0, offVelocity = 0;
    // Expect compares whole bytes, so only channel 0 is accepted, and running status is not.
    if (!r.Expect(kNoteOn, "note-on or end of track") || !r.DataByte(note) ||
        !r.DataByte(velocity))
      return false;
    if (velocity != kVelocity)
      return r.Fail("note-on velocity other than 100");
    if (!r.Delta(delta) || !r.Expect(kNoteOff, "note-off") ||
        !r.DataByte(offNote) || !r.DataByte(offVelocity))
      return false;
    if (offNote != note)
      return r.Fail("note-off for another note");
    if (offVelocity != kVelocity)
      return r.Fail("note-off velocity other than 100");
  }
}
