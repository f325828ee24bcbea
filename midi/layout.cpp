/*
 * Writes and reads big-endian unsigned integers of one to four bytes, most significant byte first.
 */
#include "midi/layout.h"

void PutBigEndian(uint32_t value, int width, std::vector<uint8_t>& out) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// Overwrites bytes at through at + 3, which must already exist.
void StoreBigEndian32(uint32_t value, std::vector<uint8_t>& out, size_t at) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t GetBigEndian(const uint8_t* data, size_t at, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i)
    value = (value << 8) | data[at + i];
  return value;
}
