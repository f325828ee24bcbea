#pragma once

// Reading a whole file with the system's own calls: a conversion reads its
// input once, and stdio's buffers and locks would only add to what a run
// costs.

#include <cstddef>
#include <cstdint>
#include <string>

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

// Maps the first `size` bytes of the file `name` into memory, read only,
// which spares copying a large input; returns nullptr where that cannot be
// done, and the caller then reads the file. Should the file become shorter
// while it is mapped, touching the bytes it lost stops the program: `line`
// goes to standard error, the temporary file being written is removed, and
// the exit status is 1.
[[nodiscard]] const uint8_t* MapFile(const char* name, size_t size,
                                     const std::string& line);

// Ends a mapping MapFile made.
void UnmapFile(const uint8_t* data, size_t size);
