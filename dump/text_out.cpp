/*
 * Empties the buffer into the file or, when there is none, into kept, and writes unsigned decimals
 * two digits per step from a table of the pairs 00 to 99.
 */
#include "dump/text_out.h"

#include <cstring>

void Flush(TextOut& out) {
  if (out.used == 0)
    return;
  if (out.file == nullptr)
    out.kept.append(out.buffer, out.used);
  else
    (void)std::fwrite(out.buffer, 1, out.used, out.file);
  out.used = 0;
}

const char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576"
    "777879"
    "8081828384858687888990919293949596979899";

char* PutLongDecimal(char* at, uint32_t value) {
  // Digits are produced from the right into a scratch area, two at a time.
  char scratch[10];
  // Ten characters hold the largest uint32_t, 4294967295; for 12345 the loop writes 45 and then
  // 23, and the single 1 goes in front.
  char* end = scratch + sizeof scratch;
  char* p = end;
  while (value >= 100) {
    uint32_t pair = value % 100;
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + size_t{2} * pair, 2);
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + size_t{2} * value, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  size_t length = static_cast<size_t>(end - p);
  std::memcpy(at, p, length);
  return at + length;
}
