#pragma once

// Converting a ringtone in a test: with warnings collected and without,
// and into a sink as the program writes a file, which must all build the
// same.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ringtone/ringtone.h"

// A file as a conversion hands it to a sink.
struct SunkFile {
  std::vector<uint8_t> bytes;
};

inline void SinkAppend(void* context, const uint8_t* data, size_t size) {
  auto& file = *static_cast<SunkFile*>(context);
  file.bytes.insert(file.bytes.end(), data, data + size);
}

inline void SinkWriteAt(void* context, size_t offset, const uint8_t* data,
                        size_t size) {
  auto& file = *static_cast<SunkFile*>(context);
  ASSERT_LE(offset + size, file.bytes.size()) << "written past the end";
  // Each patch costs the file a seek there and back: one that changes
  // nothing, as for a track that went out whole, is a cost for nothing.
  EXPECT_NE(0, std::memcmp(file.bytes.data() + offset, data, size))
      << "a patch that changes nothing";
  std::memcpy(file.bytes.data() + offset, data, size);
}

// Converts `data` (an exact-size copy of the text, so that the address
// sanitizer sees any read past it) both ways and into a sink, expecting the
// same file, messages and error, and no warnings when none are asked for.
// Returns the conversion that collected warnings.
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

  SunkFile file;
  const FileSink sink{SinkAppend, SinkWriteAt, &file};
  Conversion sunk = ConvertRingtone(data.data(), data.size(),
                                    {.warnings = false, .sink = &sink});
  EXPECT_TRUE(sunk.ok == c.ok && sunk.messages == c.messages &&
              sunk.error == c.error)
      << text.substr(0, 80);
  if (c.ok) {
    EXPECT_TRUE(sunk.header.empty() && sunk.track.empty())
        << "bytes held back from the sink: " << text.substr(0, 80);
    std::vector<uint8_t> whole = c.header;
    whole.insert(whole.end(), c.track.begin(), c.track.end());
    EXPECT_TRUE(file.bytes == whole)
        << "the sink's file differs: " << text.substr(0, 80);
  }
  return c;
}
