#pragma once

// What the program asks of the operating system when it writes: a file
// put in place whole, and a hint for large buffers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

// Asks the system to back a large buffer that is about to be filled with
// large pages, which makes filling it much cheaper; does nothing where that
// cannot be asked or the buffer is small.
void AdviseLargeBuffer(void* data, size_t size);

// One stretch of bytes to be written.
struct Block {
  const uint8_t* data;
  size_t size;
};

// What becomes of a file that already stands under the name written.
enum class Existing {
  kReplace,  // the new file takes its place
  kKeep,     // nothing is written; `exists` is set
};

// Writes the blocks, one write each, to a new file in the folder of `name`,
// then puts it in place of `name`: the file is either absent, left as it
// was, or complete. With Existing::kKeep a file already there, under that
// name or, where the file system ignores case, under the same name in other
// letters, is never replaced, not even by a file written at the same time.
// Returns false with the reason in `error`, and `exists` set when the reason
// is a file already there.
struct WriteResult {
  bool ok;
  bool exists;
  std::string error;
};
[[nodiscard]] WriteResult WriteFileAtomic(
    const std::string& name, std::initializer_list<Block> blocks,
    Existing existing = Existing::kReplace);

// The same, for a file written as it is made: a new file in the folder of
// `name`, filled by Append and WriteAt, then put in place by PutInPlace or
// dropped by Drop. Once a step fails, the later ones do nothing, and
// PutInPlace reports that first failure.
struct NewFile {
  std::string name;      // the name it will take
  std::string tempName;  // the name it is written under
  std::FILE* file = nullptr;
  int failure = 0;  // errno of the first failure, or 0
};
[[nodiscard]] NewFile StartNewFile(const std::string& name);
void Append(NewFile& file, const uint8_t* data, size_t size);
// Writes over bytes already appended, `offset` bytes from the start.
void WriteAt(NewFile& file, size_t offset, const uint8_t* data, size_t size);
[[nodiscard]] WriteResult PutInPlace(NewFile& file,
                                     Existing existing = Existing::kReplace);
// Removes what was written; nothing takes the name.
void Drop(NewFile& file);

// Removes the temporary file being written, if any, with no more than a
// signal handler may do: for a program stopped in the middle.
void RemoveTemporaryAtOnce();
