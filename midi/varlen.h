#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest value a variable-length quantity of four 7-bit groups holds.
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;

// Appends `value` to `out` as a variable-length quantity and returns the
// number of bytes written (1 to 4); returns 0 and writes nothing when the
// value exceeds kMaxVarLen.
int WriteVarLen(uint32_t value, std::vector<uint8_t>& out);

// Decodes the variable-length quantity at data[pos], advancing `pos` past it.
// Any number of continuation bytes is accepted; the value wraps in 32 bits.
// Returns false, leaving `pos` at `size`, when the data ends inside it.
bool ReadVarLen(const uint8_t* data, size_t size, size_t& pos,
                uint32_t& value);
