#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/contract.h"

// Chunk ids as big-endian 32-bit numbers.
constexpr uint32_t kChunkHeader = 0x4D546864;  // "MThd"
constexpr uint32_t kChunkTrack = 0x4D54726B;   // "MTrk"

// Every chunk starts with a 4-byte id and a 4-byte body length.
constexpr size_t kChunkFrameSize = 8;
// The header chunk: frame plus format, track count and division.
constexpr size_t kHeaderChunkSize = 14;
constexpr uint32_t kHeaderLength = 6;

// Ticks per quarter note in the files this program writes, and so per
// whole note.
constexpr uint16_t kDivision = 480;
constexpr uint32_t kWholeNoteTicks = 4 * kDivision;

// Status bytes (upper four bits; the lower four carry the channel).
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kMetaOrSystem = 0xF0;
constexpr uint8_t kMeta = 0xFF;
// Meta event types and the lengths this program writes for them.
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTempoLength = 0x03;
constexpr uint8_t kMetaEndOfTrack = 0x2F;

// The velocity given to every note this program writes, on and off.
constexpr uint8_t kVelocity = 0x64;

// Writes `value` as `width` bytes, most significant first, at the cursor
// `out`, and advances it past them.
inline void PutBigEndian(uint32_t value, int width, uint8_t*& out) {
  CONV_EXPECT(width >= 1 && width <= 4);
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    *out++ = static_cast<uint8_t>(value >> shift);
}

// Assembles `width` (1 to 4) bytes at data[at], most significant first;
// the caller guarantees they lie inside data[0, size).
[[nodiscard]] inline uint32_t GetBigEndian(const uint8_t* data, size_t size,
                                           size_t at, int width) {
  CONV_EXPECT(width >= 1 && width <= 4 && at <= size &&
              size - at >= static_cast<size_t>(width));
  uint32_t value = 0;
  for (int i = 0; i < width; ++i)
    value = (value << 8) | data[at + i];
  return value;
}
