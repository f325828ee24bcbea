#pragma once

#include <cstddef>
#include <cstdint>

// The largest value a variable-length quantity of four 7-bit groups holds,
// and the bytes it takes.
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;
constexpr int kMaxVarLenBytes = 4;

// Writes `value` as a variable-length quantity at the cursor `out`, which
// has room for kMaxVarLenBytes, and advances it past the bytes written.
// Returns their number (1 to 4); returns 0 and writes nothing when the value
// exceeds kMaxVarLen. Inline: every note writes two.
[[nodiscard]] inline int WriteVarLen(uint32_t value, uint8_t*& out) {
  // Delta times and note lengths mostly fit one or two bytes.
  if (value < 0x80) {
    *out++ = static_cast<uint8_t>(value);
    return 1;
  }
  if (value < 0x4000) {
    out[0] = static_cast<uint8_t>(0x80 | (value >> 7));
    out[1] = static_cast<uint8_t>(value & 0x7F);
    out += 2;
    return 2;
  }
  if (value > kMaxVarLen)
    return 0;
  int count = 1;
  while (count < kMaxVarLenBytes && (value >> (7 * count)) != 0)
    ++count;
  // Most significant group first; all but the last have bit 7 set.
  for (int group = count - 1; group > 0; --group)
    *out++ = static_cast<uint8_t>(((value >> (7 * group)) & 0x7F) | 0x80);
  *out++ = static_cast<uint8_t>(value & 0x7F);
  return count;
}

// Decodes the variable-length quantity at data[pos], advancing `pos` past it.
// Any number of continuation bytes is accepted; the value wraps in 32 bits.
// Returns false, leaving `pos` at `size`, when the data ends inside it.
// Inline: the listing reads one for every event.
[[nodiscard]] inline bool ReadVarLen(const uint8_t* data, size_t size,
                                     size_t& pos, uint32_t& value) {
  value = 0;
  while (pos < size) {
    uint8_t byte = data[pos++];
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0)
      return true;
  }
  return false;
}
