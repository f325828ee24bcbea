#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True if something, a file or a folder, exists under `name`.
[[nodiscard]] bool PathExists(const char* name);

// Reads the whole file `name` into `data`. Returns false with the reason in
// `error` when it cannot be opened, is a directory, cannot be read in full,
// or is empty.
[[nodiscard]] bool LoadFileAt(const char* name, std::vector<uint8_t>& data,
                              std::string& error);

// Returns the index just after the last '.' of `name` that stands at index 1
// or later, or std::string::npos if there is none.
[[nodiscard]] size_t FindExtension(std::string_view name);

// True if `a` and `b` are equal when the ASCII letters A to Z are taken as
// their lower-case forms.
[[nodiscard]] bool EqualIgnoringCase(std::string_view a, std::string_view b);
