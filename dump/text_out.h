#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "midi/contract.h"

// Text gathered in a fixed buffer and handed on whenever the buffer fills:
// to `file`, or, when that is null, to the end of `kept`. A failed write
// shows in the file's error indicator, for the owner of the file to check.
struct TextOut {
  std::FILE* file = nullptr;
  std::string kept;
  size_t used = 0;
  size_t asked = 0;  // the end of the room last handed out
  char buffer[1 << 16];
};

// The longest piece that Room hands out.
constexpr size_t kMaxPiece = 256;

// Passes the gathered text on and empties the buffer.
void Flush(TextOut& out);

// Returns where at least `n` (at most kMaxPiece) bytes may be written; the
// writer then sets `out.used` to the end of what it wrote.
inline char* Room(TextOut& out, size_t n) {
  CONV_EXPECT(n <= kMaxPiece);
  if (sizeof out.buffer - out.used < n)
    Flush(out);
#ifdef CONV_CHECKS
  out.asked = out.used + n;
#endif
  return out.buffer + out.used;
}

// Marks the text up to `end`, which lies inside the room last asked for, as
// written.
inline void Done(TextOut& out, const char* end) {
  CONV_EXPECT(end >= out.buffer + out.used && end <= out.buffer + out.asked);
  out.used = static_cast<size_t>(end - out.buffer);
}

// Writes the text at `at` and returns the position behind it.
template <size_t kSize>
inline char* Put(char* at, const char (&text)[kSize]) {
  std::memcpy(at, text, kSize - 1);
  return at + kSize - 1;
}

// Two decimal digits for each of 0 to 99.
extern const char kDigitPairs[201];

// Writes `value` of 10,000 or more in decimal; see PutDecimal.
char* PutLongDecimal(char* at, uint32_t value);

// The decimal text of each value of a byte, worked out when compiling.
struct SmallNumber {
  char text[3];
  uint8_t length;
};

constexpr std::array<SmallNumber, 256> MakeSmallNumbers() {
  std::array<SmallNumber, 256> numbers{};
  for (int value = 0; value < 256; ++value) {
    SmallNumber& number = numbers[static_cast<size_t>(value)];
    if (value >= 100)
      number.text[number.length++] = static_cast<char>('0' + value / 100);
    if (value >= 10)
      number.text[number.length++] = static_cast<char>('0' + value / 10 % 10);
    number.text[number.length++] = static_cast<char>('0' + value % 10);
  }
  return numbers;
}

inline constexpr std::array<SmallNumber, 256> kSmallNumbers =
    MakeSmallNumbers();

// Writes `value` in decimal at `at` and returns the position behind it.
// Most values in a listing are small, so those are written directly; the
// three bytes of a small number are always copied, the room being there.
inline char* PutDecimal(char* at, uint32_t value) {
  if (value < 256) {
    const SmallNumber& number = kSmallNumbers[value];
    std::memcpy(at, number.text, 3);
    return at + number.length;
  }
  if (value < 1000) {
    *at = static_cast<char>('0' + value / 100);
    std::memcpy(at + 1, kDigitPairs + size_t{2} * (value % 100), 2);
    return at + 3;
  }
  if (value < 10000) {
    std::memcpy(at, kDigitPairs + size_t{2} * (value / 100), 2);
    std::memcpy(at + 2, kDigitPairs + size_t{2} * (value % 100), 2);
    return at + 4;
  }
  return PutLongDecimal(at, value);
}

// The same for a signed value, with a leading '-' when negative.
inline char* PutSigned(char* at, int32_t value) {
  if (value >= 0)
    return PutDecimal(at, static_cast<uint32_t>(value));
  *at++ = '-';
  return PutDecimal(at, 0u - static_cast<uint32_t>(value));
}
