#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Whether these tests, and so the program they run, are built with the
// address sanitizer, as the compiler says: whether the flag came from the
// project's option or from CMAKE_CXX_FLAGS.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// Bytes from hexadecimal pairs separated by spaces: "4D 54 68 64".
inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(
        static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// The bytes as upper-case hexadecimal pairs separated by spaces.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char pair[4];
  for (uint8_t byte : bytes) {
    (void)std::snprintf(pair, sizeof pair, "%02X", byte);
    if (!text.empty())
      text += ' ';
    text += pair;
  }
  return text;
}

inline std::vector<uint8_t> BytesOf(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}
