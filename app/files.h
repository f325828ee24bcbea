#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/write.h"
#include "ringtone/ringtone.h"

// True if something, a file or a folder, exists under `name`.
[[nodiscard]] bool PathExists(const char* name);

// How a file's bytes are let go: unmapped, or freed.
struct ReleaseBytes {
  size_t mappedSize = 0;  // 0 for bytes that were read
  void operator()(const uint8_t* data) const;
};

// A whole file's bytes, or why they could not be read.
struct LoadedFile {
  // A large file is mapped rather than copied; a small one is read into a
  // buffer not zeroed first, as the read fills every byte.
  std::unique_ptr<const uint8_t[], ReleaseBytes> bytes;
  size_t size = 0;
  std::string error;  // empty when the file was read whole
};

// Reads the whole file `name`. Fails with the reason when it cannot be
// opened, is a directory, cannot be read in full, or is empty. A large
// file that becomes shorter while it is used stops the program with the
// same reason.
[[nodiscard]] LoadedFile LoadFile(const char* name);

// Returns the index just after the last '.' of `name` that stands at index 1
// or later, or std::string::npos if there is none.
[[nodiscard]] size_t FindExtension(std::string_view name);

// True if `a` and `b` are equal when the ASCII letters A to Z are taken as
// their lower-case forms.
[[nodiscard]] bool EqualIgnoringCase(std::string_view a, std::string_view b);

// A new file a conversion writes as it makes it. Small pieces wait in
// memory until a large stretch comes, so that a small file, as most are,
// exists under a temporary name only while it is put in place.
struct FileBeingMade {
  std::string name;           // the name it will take
  NewFile file;               // started with the first large stretch
  std::vector<uint8_t> held;  // what came before that
};

// The sink that writes into `out`.
[[nodiscard]] FileSink SinkInto(FileBeingMade& out);

// Writes what is held, then puts the file in place of its name, as
// WriteFileAtomic does.
[[nodiscard]] WriteResult PutInPlace(FileBeingMade& out);

// Drops the file; nothing takes its name.
void Drop(FileBeingMade& out);
