#pragma once

// The parts of a MIDI file, and which of them holds the tune.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/read.h"

// The notes of one channel of one track, by start.
struct Part {
  uint16_t track;
  uint8_t channel;
  std::string name;  // the track's name, else its instrument's
  int program;       // the channel's first program in the track, or -1
  std::vector<MidiNote> notes;
};

// Every part with notes, in the order of track and channel; percussion
// (channel 10) is no part. `drumNotes` counts what is left out for it.
struct Parts {
  std::vector<Part> parts;
  size_t drumNotes = 0;
};
[[nodiscard]] Parts PartsOf(const MidiRead& read);

// `text` with the ASCII letters A to Z in lower case.
[[nodiscard]] std::string LowerCase(const std::string& text);

// What a part's name says of it: 1 for the tune (melody, vocal, lead, in
// several languages), -1 for an accompaniment (bass, chords, backing, a
// counter-melody), 0 for neither.
[[nodiscard]] int NameSays(const std::string& name);

// The part most likely to hold the tune, and why, in words.
struct Choice {
  size_t index;
  std::string reason;
};
[[nodiscard]] Choice ChooseTune(const std::vector<Part>& parts);
