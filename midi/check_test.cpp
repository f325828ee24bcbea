/*
 * Feeds hand-built hex byte strings to CheckWrittenMidi. It checks that the shapes the converter
 * writes are accepted, and that each breach is reported with its exact message and byte offset.
 */
#include "midi/check.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "tests/tune.h"

namespace {

// Returns "ok" or the error text with its offset, so a single EXPECT_EQ checks both the verdict
// and the message.
std::string Check(const std::string& hex) {
  std::vector<uint8_t> data = Bytes(hex);
  std::string error;
  bool ok = CheckWrittenMidi(data.data(), data.size(), error);
  return ok ? "ok" : error;
}

TEST(CheckWrittenMidi, AcceptsWhatTheConverterWrites) {
  EXPECT_EQ("ok", Check(kTuneBytes));
  // Edge values that are accepted: delta 81 70 is 240, FF FF FF 7F is the largest four-byte delta,
  // 0x0FFFFFFF, and 7F is the highest pitch.
  EXPECT_EQ("ok", Check(kWrittenHeader +
                        "4D 54 72 6B 00 00 00 1F 00 FF 51 03 07 A1 20 "
                        "00 90 3C 64 81 70 80 3C 64 "
                        "FF FF FF 7F 90 7F 64 00 80 7F 64 00 FF 2F 00"));
  // The smallest nonzero tempo, 00 00 01, and a two-byte delta, 87 40 = 960, before an end of
  // track with no notes.
  EXPECT_EQ("ok",
            Check(kWrittenHeader + "4D 54 72 6B 00 00 00 0C "
                                   "00 FF 51 03 00 00 01 87 40 FF 2F 00"));
  // A tempo of 01 00 00 has two zero low bytes but is still nonzero.
  EXPECT_EQ("ok", Check(kWrittenHeader + "4D 54 72 6B 00 00 00 0B "
                                         "00 FF 51 03 01 00 00 00 FF 2F 00"));
}

// The 21-byte case fails the size check at byte 0, before any byte is compared. The leading-zero
// case is reported at 30, one past the 80 byte at 29.
TEST(CheckWrittenMidi, NamesEachBreach) {
  const std::string tempo = "00 FF 51 03 07 A1 20 ";
  // Offsets count from the start of the file: 14 header bytes and 8 frame bytes put the track body
  // at 22, and the 7 tempo bytes put the first event at 29.
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {"4D 54 68 64", "file shorter than a header and a track frame at byte 0"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00",
       "file shorter than a header and a track frame at byte 0"},
      {"4D 54 68 64 00 00 00 06 00 01 00 01 01 E0 4D 54 72 6B 00 00 00 00",
       "header differs from the format 0 header at byte 9"},
      {"4D 54 68 64 00 00 00 06 00 00 00 01 01 E1 4D 54 72 6B 00 00 00 00",
       "header differs from the format 0 header at byte 13"},
      {kWrittenHeader + "4D 54 72 6C 00 00 00 00",
       "second chunk is not a track at byte 14"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 0C " + tempo + "00 FF 2F 00",
       "track length 12 but 11 bytes follow at byte 22"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 07 " + tempo,
       "delta time cut off at byte 29"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 0C " + tempo + "80 00 FF 2F 00",
       "delta time with a leading zero group at byte 30"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 0E " + tempo +
           "00 C0 05 00 FF 2F 00",
       "expected note-on or end of track at byte 30"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 0C " + tempo + "81 80 80 80 00",
       "delta time longer than four bytes at byte 33"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 13 " + tempo +
           "00 90 3C F0 00 80 3C 64 00 FF 2F 00",
       "data byte of 0x80 or more at byte 32"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 13 " + tempo +
           "00 90 3C 50 00 80 3C 64 00 FF 2F 00",
       "note-on velocity other than 100 at byte 33"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 13 " + tempo +
           "00 90 3C 64 00 80 3D 64 00 FF 2F 00",
       "note-off for another note at byte 37"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 0C " + tempo + "00 FF 2F 00 00",
       "bytes after the end of track at byte 33"},
      {kWrittenHeader + "4D 54 72 6B 00 00 00 0B " + tempo + "00 FF 2F 01",
       "expected end of track length at byte 32"},
      {kWrittenHeader +
           "4D 54 72 6B 00 00 00 0B 00 FF 51 03 00 00 00 00 FF 2F 00",
       "tempo of 0 at byte 29"},
      {kWrittenHeader +
           "4D 54 72 6B 00 00 00 0B 10 FF 51 03 07 A1 20 00 FF 2F 00",
       "tempo not at time 0 at byte 26"},
  };
  // The hex of the file is streamed on failure, so the failing case is shown.
  for (const auto& c : cases)
    EXPECT_EQ(c.error, Check(c.file)) << c.file;
}

}  // namespace
