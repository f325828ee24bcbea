// Converts one ringtone in memory, collecting warnings or not, for counting
// the instructions each way under callgrind: the reader is the same code
// both ways, and only reports where a warning is due.
// Usage: convert_once FILE warnings|plain

#include <cstdio>
#include <cstring>
#include <vector>

#include "ringtone/ringtone.h"

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr)
    return 2;
  std::vector<uint8_t> text;
  uint8_t block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    text.insert(text.end(), block, block + got);
  (void)std::fclose(file);
  bool warnings = std::strcmp(argv[2], "warnings") == 0;
  Conversion conversion = ConvertRingtone(text.data(), text.size(),
                                          ConvertOptions{warnings, false});
  std::printf("%zu bytes, %zu warnings\n",
              conversion.header.size() + conversion.track.size(),
              conversion.warnings.size());
  return conversion.ok ? 0 : 1;
}
