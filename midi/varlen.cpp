#include "midi/varlen.h"

int WriteVarLen(uint32_t value, std::vector<uint8_t>& out) {
  if (value > kMaxVarLen)
    return 0;
  // Gather the 7-bit groups least significant first, then emit them in
  // reverse so the most significant group leads.
  uint8_t groups[4];
  int count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  for (int i = count - 1; i > 0; --i)
    out.push_back(groups[i] | 0x80);
  out.push_back(groups[0]);
  return count;
}

bool ReadVarLen(const uint8_t* data, size_t size, size_t& pos,
                uint32_t& value) {
  value = 0;
  while (pos < size) {
    uint8_t byte = data[pos++];
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0)
      return true;
  }
  return false;
}
