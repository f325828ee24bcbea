#pragma once

// Reading the notes of any Standard MIDI File: every track, every channel,
// the tempo map and the names, with each note's start and end in ticks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One note as it sounds: from its note-on to the note-off that ends it.
struct MidiNote {
  uint64_t start;  // ticks from the start of the file
  uint64_t end;    // never before start
  uint8_t pitch;
  uint8_t channel = 0;  // 0 to 15; 9 is percussion
  uint16_t track = 0;   // 0 for the first track chunk
};

// A tempo that holds from `tick` until the next change.
struct TempoChange {
  uint64_t tick;
  uint32_t tempo;  // microseconds per quarter note, 1 or more
};

// What one track chunk says of itself.
struct MidiTrack {
  std::string name;        // its first track name, as bytes
  std::string instrument;  // its first instrument name
  int program[16];         // the first program change on each channel, or -1
  uint64_t end = 0;        // the tick of its last event
};

// What was read, and what could not be read as the file says.
struct MidiRead {
  bool ok = false;
  std::string error;  // why nothing can be read, when !ok
  uint16_t format = 0;
  uint16_t division = 0;  // ticks per quarter note, after any conversion
  std::vector<MidiTrack> tracks;
  // By track, and in each track by start (as its ticks only grow), notes
  // of one start as their note-ons come: the order a part's notes need,
  // with no sorting.
  std::vector<MidiNote> notes;
  std::vector<TempoChange> tempos;  // by tick, one a tick; the first at 0
  // Damage passed over: counted so that a caller can say so once.
  uint32_t truncatedTracks = 0;  // chunks that end inside an event or early
  uint32_t unendedNotes = 0;     // note-ons without a note-off, ended at
                                 // their track's last event
  uint32_t endsWithoutStart = 0;
};

// Ticks beyond this are no music, whatever the deltas say: a track is read
// up to here, so that no sum of ticks can overflow.
constexpr uint64_t kMaxTick = uint64_t{1} << 48;

// The most track chunks read; a file that says it holds more is read up to
// this many.
constexpr size_t kMaxTracksRead = 65535;

// Reads every track of the MIDI file in data[0, size) (format 2: only the
// first, its first sequence). Running status, note-ons of velocity 0 as
// note-offs, and SMPTE divisions are understood; bytes past the data are
// never read. Fails only when there is no MIDI header.
[[nodiscard]] MidiRead ReadMidiFile(const uint8_t* data, size_t size);
