#pragma once

// Converting a ringtone in a test: with warnings collected and without,
// which must build the same.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ringtone/ringtone.h"

// Converts `data` (an exact-size copy of the text, so that the address
// sanitizer sees any read past it) both ways, expecting the same file,
// messages and error, and no warnings when none are asked for. Returns the
// conversion that collected warnings.
inline Conversion ConvertBothWays(const std::vector<uint8_t>& data) {
  Conversion c = ConvertRingtone(data.data(), data.size());
  Conversion plain =
      ConvertRingtone(data.data(), data.size(), ConvertOptions{false, false});
  std::string text(data.begin(), data.end());
  EXPECT_TRUE(c.ok == plain.ok && c.header == plain.header &&
              c.track == plain.track && c.messages == plain.messages &&
              c.error == plain.error)
      << text.substr(0, 80);
  EXPECT_TRUE(plain.warnings.empty()) << text.substr(0, 80);
  return c;
}
