#pragma once

// MIDI files made in tests: tracks of notes, or of events written out in
// hexadecimal, framed as a Standard MIDI File.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/test_util.h"

// One note of a test track.
struct TestNote {
  uint32_t start;
  uint32_t length;
  uint8_t pitch;
  uint8_t channel = 0;
};

// A variable-length quantity as hexadecimal pairs, with a trailing space.
inline std::string VarLenHex(uint32_t value) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0)
    bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return Hex(bytes) + " ";
}

// A track body: its name, a tempo (0 for none), the notes as note-on and
// note-off pairs in time order (offs before ons at the same time), and the
// end of track, written in hexadecimal.
inline std::string NotesTrack(const std::vector<TestNote>& notes,
                              const std::string& name = "",
                              uint32_t tempo = 0) {
  struct Event {
    uint32_t time;
    int order;  // offs first
    std::string hex;
  };
  std::vector<Event> events;
  for (const TestNote& note : notes) {
    std::string key = Hex({note.pitch});
    events.push_back({note.start, 1,
                      Hex({static_cast<uint8_t>(0x90 | note.channel)}) + " " +
                          key + " 64 "});
    events.push_back({note.start + note.length, 0,
                      Hex({static_cast<uint8_t>(0x80 | note.channel)}) + " " +
                          key + " 40 "});
  }
  std::stable_sort(
      events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
      });
  std::string hex;
  if (!name.empty())
    hex += "00 FF 03 " + VarLenHex(static_cast<uint32_t>(name.size())) +
           Hex(std::vector<uint8_t>(name.begin(), name.end())) + " ";
  if (tempo != 0)
    hex +=
        "00 FF 51 03 " +
        Hex({static_cast<uint8_t>(tempo >> 16),
             static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)}) +
        " ";
  uint32_t at = 0;
  for (const Event& event : events) {
    hex += VarLenHex(event.time - at) + event.hex;
    at = event.time;
  }
  return hex + "00 FF 2F 00";
}

// A whole file: the header, then each body framed as a track chunk.
inline std::vector<uint8_t> MidiFileOf(uint16_t format, uint16_t division,
                                       const std::vector<std::string>& tracks) {
  std::vector<uint8_t> file = Bytes("4D 54 68 64 00 00 00 06");
  auto put16 = [&](uint32_t value) {
    file.push_back(static_cast<uint8_t>(value >> 8));
    file.push_back(static_cast<uint8_t>(value));
  };
  put16(format);
  put16(static_cast<uint32_t>(tracks.size()));
  put16(division);
  for (const std::string& track : tracks) {
    std::vector<uint8_t> body = Bytes(track);
    std::vector<uint8_t> frame = Bytes("4D 54 72 6B");
    for (int shift = 24; shift >= 0; shift -= 8)
      frame.push_back(static_cast<uint8_t>(body.size() >> shift));
    file.insert(file.end(), frame.begin(), frame.end());
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}
