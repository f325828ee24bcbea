#pragma once

// Turning the tune of a MIDI file into a ringtone text: one part of the
// file, one note at a time, on the lengths the notation can write.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which part to take; 0 leaves the choice to the reader.
struct TuneOptions {
  uint32_t track = 0;    // 1 for the file's first track chunk
  uint32_t channel = 0;  // 1 to 16, as musicians count channels
  std::string fileName;  // the ringtone's name when the file gives none
  bool picture = false;  // also give the notes for a picture of the tune
};

// The notes of one channel in one track: what a user can choose.
struct TunePart {
  uint32_t track;    // 1 for the first track chunk
  uint32_t channel;  // 1 to 16
  std::string name;  // the track's name, or its instrument's
  size_t notes;
};

// A note as the ringtone plays it, in the ringtone's ticks (480 to a
// quarter note), for a picture of the tune.
struct TuneNote {
  uint64_t start;
  uint64_t end;
  uint8_t pitch;
  bool kept;  // false for the file's notes that the ringtone leaves out
};

// What reading a MIDI file for its tune gives.
struct TuneText {
  bool ok = false;
  std::string error;                  // why no text can be written, when !ok
  std::string text;                   // NAME:SETTINGS:NOTES and a line feed
  std::vector<TunePart> parts;        // every part with notes, in file order
  size_t chosen = 0;                  // index into parts
  std::string choice;                 // how the part was chosen, in words
  std::vector<std::string> warnings;  // what plays otherwise than the file
  std::vector<TuneNote> notes;        // kept notes first, then the others
};

// Reads the MIDI file in data[0, size) and writes the ringtone text of its
// tune. Never reads outside the data.
[[nodiscard]] TuneText RingtoneFromMidi(const uint8_t* data, size_t size,
                                        const TuneOptions& options = {});
