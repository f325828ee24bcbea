#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Reads the whole file `name` into `data`. Returns false with the reason in
// `error` when it cannot be opened, is a directory, cannot be read in full,
// or is empty.
bool LoadFileAt(const std::string& name, std::vector<uint8_t>& data,
                std::string& error);

// Returns the index just after the last '.' of `name` that stands at index 1
// or later, or std::string::npos if there is none.
size_t FindExtension(const std::string& name);

// True if `a` and `b` are equal when the ASCII letters A to Z are taken as
// their lower-case forms.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// One stretch of bytes to be written.
struct Block {
  const uint8_t* data;
  size_t size;
};

// Writes the blocks, one write each, to a new file in the folder of `name`,
// then puts it in place of `name`: the file is either absent, left as it
// was, or complete. Returns false with the reason in `error`.
bool WriteFileAtomic(const std::string& name, std::initializer_list<Block> blocks,
                     std::string& error);
