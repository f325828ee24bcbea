#pragma once

// Reading a whole file with the system's own calls: a conversion reads its
// input once, and stdio's buffers and locks would only add to what a run
// costs.

#include <cstddef>
#include <cstdint>

// What reading a file came to.
struct ReadResult {
  bool opened;  // false when the file could not be opened
  size_t read;  // bytes read into the buffer
  int error;    // errno after a failure to open or read, else 0
};

// Opens `name` and reads up to `size` bytes of it into `data`, stopping
// early only at its end or on an error.
[[nodiscard]] ReadResult ReadFileInto(const char* name, uint8_t* data,
                                      size_t size);
