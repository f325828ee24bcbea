/*
 * Tests ReadMidiFile by building whole files with MidiFileOf and NotesTrack, reading them back and
 * comparing one Summary string per case. A single string shows the notes, tempos, names, programs
 * and damage counters together, so each case states everything a read should produce. The cases
 * cover how events are read within one track, how tracks are merged in formats 1 and 2, header and
 * chunk oddities, SMPTE division, the inputs that fail, and the limits on track count and tick
 * sums.
 */
#include "midi/read.h"

#include <gtest/gtest.h>

#include "tests/midi_file.h"
#include "tests/test_util.h"

namespace {

// The notes read, as "start-end pitch" (with "/cC" for a channel other than
// 0 and "@T" for a track other than 0), the tempos but 120 beats per minute
// from the start, the tracks' names and programs, then the damage counted.
std::string Summary(const MidiRead& read) {
  std::string text;
  for (const MidiNote& note : read.notes) {
    text += std::to_string(note.start);
    text += '-';
    text += std::to_string(note.end);
    text += ' ';
    text += std::to_string(note.pitch);
    if (note.channel != 0) {
      text += "/c";
      text += std::to_string(note.channel);
    }
    if (note.track != 0) {
      text += '@';
      text += std::to_string(note.track);
    }
    text += "; ";
  }
  // A change at tick 0 of 500000 microseconds is the 120 beats per minute a file has with no tempo
  // event, so only that one is left out; the same tempo at a later tick is still shown.
  for (const TempoChange& change : read.tempos) {
    if (change.tick != 0 || change.tempo != 500000)
      text += "tempo " + std::to_string(change.tempo) + " at " +
              std::to_string(change.tick) + "; ";
  }
  // A program of -1 means no program change on that channel, so only channels that had one are
  // listed, with "/c" added for channels other than 0.
  for (const MidiTrack& track : read.tracks) {
    if (!track.name.empty())
      text += "name " + track.name + "; ";
    if (!track.instrument.empty())
      text += "instrument " + track.instrument + "; ";
    for (int channel = 0; channel < 16; ++channel) {
      if (track.program[channel] >= 0)
        text += "program " + std::to_string(track.program[channel]) +
                (channel != 0 ? "/c" + std::to_string(channel) : "") + "; ";
    }
  }
  // The counters are appended only when nonzero, so a file read without damage has a summary made
  // of notes, tempos and names alone.
  if (read.truncatedTracks)
    text += "cut " + std::to_string(read.truncatedTracks) + "; ";
  if (read.unendedNotes)
    text += "unended " + std::to_string(read.unendedNotes) + "; ";
  if (read.endsWithoutStart)
    text += "unstarted " + std::to_string(read.endsWithoutStart) + "; ";
  return text;
}

// One case: `body` becomes the only track of a format-0 file with 480 ticks per quarter note, and
// `notes` is the Summary expected from reading it.
struct TrackCase {
  const char* what;
  // Written with the delta of each event first; "83 60" is a delta of 480, as the variable-length
  // tests show.
  std::string body;  // one track's events, in hexadecimal
  std::string notes;
};

TEST(ReadMidiFile, ReadsTheEventsOfATrackAsTheyAreMeant) {
  const TrackCase cases[] = {
      {"note on and off", "00 90 3C 64 83 60 80 3C 40 00 FF 2F 00",
       "0-480 60; "},
      {"running status, and velocity 0 as a note-off",
       "00 91 3C 64 60 3E 64 83 00 3C 00 00 3E 00 00 FF 2F 00",
       "0-480 60/c1; 96-480 62/c1; "},
      {"a note never ended lasts to the track's last event",
       "00 90 3C 64 87 40 FF 2F 00", "0-960 60; unended 1; "},
      {"an end without a start is passed over",
       "00 80 3C 40 00 90 3E 64 10 80 3E 40 00 FF 2F 00",
       "0-16 62; unstarted 1; "},
      {"running status holds across a meta event",
       "00 90 3C 64 10 FF 01 01 41 10 3C 00 00 FF 2F 00", "0-32 60; "},
      {"velocity 1 strikes a note", "00 90 3C 01 10 80 3C 40 00 FF 2F 00",
       "0-16 60; "},
      {"a note of no length is read as one", "00 90 3C 64 00 80 3C 40",
       "0-0 60; "},
      {"a note struck again while it sounds ends there",
       "00 90 3C 64 10 90 3C 64 10 80 3C 40 00 FF 2F 00",
       "0-16 60; 16-32 60; "},
      {"meta events, system exclusive and controllers carry no notes",
       "00 FF 01 02 41 42 00 F0 03 01 02 F7 00 B0 07 64 00 C0 05 00 E0 00 40 "
       "00 A0 3C 10 00 D0 10 00 90 3C 64 10 80 3C 40",
       "0-16 60; program 5; "},
      {"the first program change of a channel holds",
       "00 C0 21 00 C0 00 00 C1 05 00 90 3C 64 10 80 3C 40 00 FF 2F 00",
       "0-16 60; program 33; program 5/c1; "},
      {"the first track name and the first instrument name hold",
       "00 FF 03 01 41 00 FF 04 04 4F 62 6F 65 00 FF 03 01 42 00 FF 04 04 42 "
       "61 73 73 00 90 3C 64 10 80 3C 40 00 FF 2F 00",
       "0-16 60; name A; instrument Oboe; "},
      {"system common messages take their data bytes: time code and song "
       "select one, song position two, tune request none",
       "00 F1 05 00 F3 05 00 F2 01 02 00 F6 00 90 3C 64 10 80 3C 40 00 FF 2F "
       "00",
       "0-16 60; "},
      {"an escaped event (F7) carries no notes",
       "00 F7 02 41 42 00 90 3C 64 10 80 3C 40 00 FF 2F 00", "0-16 60; "},
      {"a tempo of 0 is passed over, a tempo holds from its tick",
       "00 FF 51 03 00 00 00 00 90 3C 64 10 FF 51 03 0F 42 40 10 80 3C 40 00 "
       "FF 2F 00",
       "0-32 60; tempo 1000000 at 16; "},
      {"a huge delta is added whole",
       "00 90 3C 64 FF FF FF 7F 80 3C 40 00 FF 2F 00", "0-268435455 60; "},
      {"events after the end of track are not read",
       "00 FF 2F 00 00 90 3C 64 10 80 3C 40", ""},
      {"a data byte before any status ends the track",
       "00 3C 64 00 90 3C 64 10 80 3C 40", "cut 1; "},
      {"an event cut off by the chunk's end", "00 90 3C 64 10 80 3C",
       "0-16 60; cut 1; unended 1; "},
      {"a meta event longer than the chunk",
       "00 90 3C 64 10 80 3C 40 00 FF 03 7F 41", "0-16 60; cut 1; "},
      {"a status byte where a data byte belongs", "00 90 3C 64 10 80 90 40",
       "0-16 60; cut 1; unended 1; "},
  };
  // Every body gets a valid header from MidiFileOf, and ReadMidiFile fails only when the header is
  // missing, so `ok` must hold even for the damaged tracks at the end of the list.
  for (const TrackCase& c : cases) {
    std::vector<uint8_t> file = MidiFileOf(0, 480, {c.body});
    MidiRead read = ReadMidiFile(file.data(), file.size());
    ASSERT_TRUE(read.ok) << c.what;
    EXPECT_EQ(c.notes, Summary(read)) << c.what;
  }
}

// Track 0 carries only names and tempos, track 1 a note on channel 0 named "Lead", and track 2 a
// note on channel 2 at tick 240 with a tempo of 600000.
TEST(ReadMidiFile, ReadsEveryTrackOfFormat1AndTheFirstOfFormat2) {
  std::vector<std::string> tracks = {
      // The first name holds, and of two tempos at one tick the last, of
      // whichever track: the tempos of all tracks are taken in time order.
      "00 FF 03 05 54 69 74 6C 65 00 FF 03 01 58 00 FF 51 03 07 A1 20 83 60 "
      "FF 51 03 07 A1 20 00 FF 51 03 0F 42 40 00 FF 2F 00",
      NotesTrack({{0, 480, 60}}, "Lead"),
      NotesTrack({{240, 480, 48, 2}}, "", 600000)};
  // Format 1 with 96 ticks per quarter note; the division is expected to come through unchanged.
  std::vector<uint8_t> file = MidiFileOf(1, 96, tracks);
  MidiRead read = ReadMidiFile(file.data(), file.size());
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(96, read.division);
  EXPECT_EQ(
      "0-480 60@1; 240-720 48/c2@2; tempo 600000 at 0; tempo 1000000 at 480; "
      "name Title; name Lead; ",
      Summary(read));
  // Track 0's last event is its end of track, after the single delta of 480, so its `end` is 480
  // even though it holds no notes.
  ASSERT_EQ(3u, read.tracks.size());
  EXPECT_EQ("Title", read.tracks[0].name);
  EXPECT_EQ("Lead", read.tracks[1].name);
  EXPECT_EQ(480u, read.tracks[0].end);
  // Four tempo events across the tracks collapse to two, at ticks 0 and 480, because only one
  // change is kept for each tick.
  ASSERT_EQ(2u, read.tempos.size());
  EXPECT_EQ(600000u, read.tempos[0].tempo);
  EXPECT_EQ(480u, read.tempos[1].tick);
  EXPECT_EQ(1000000u, read.tempos[1].tempo);

  // The same tracks as format 2: only track 0 is read, so the notes and the 600000 tempo of the
  // later tracks are gone and `tracks` has one entry.
  file = MidiFileOf(2, 96, tracks);
  read = ReadMidiFile(file.data(), file.size());
  EXPECT_EQ("tempo 1000000 at 480; name Title; ", Summary(read));
  EXPECT_EQ(1u, read.tracks.size());
}

// The header's length field says 8, so its two extra bytes must be skipped. The unknown 2-byte
// chunk must be passed over. The track chunk's length field says 0xFFFF but the data ends after
// one note, which is counted once as cut. The header's count of two tracks is more than the data
// holds, and reading still succeeds.
TEST(ReadMidiFile, TakesWhatTheDataHolds) {
  // A track chunk longer than the data, chunks of other kinds, a header
  // longer than 6 bytes, and no tempo: 120 beats per minute.
  std::vector<uint8_t> file = Bytes(
      "4D 54 68 64 00 00 00 08 00 01 00 02 00 60 AA BB "
      "58 59 5A 5B 00 00 00 02 01 02 "
      "4D 54 72 6B 00 00 FF FF 00 90 3C 64 10 80 3C 40");
  MidiRead read = ReadMidiFile(file.data(), file.size());
  ASSERT_TRUE(read.ok);
  EXPECT_EQ("0-16 60; cut 1; ", Summary(read));
  ASSERT_EQ(1u, read.tempos.size());
  EXPECT_EQ(500000u, read.tempos[0].tempo);

  // SMPTE time: 25 frames of 40 ticks are a second, read as a quarter of
  // 1,000,000 microseconds whatever the tempo events say.
  file =
      MidiFileOf(0, 0xE728, {"00 FF 51 03 07 A1 20 00 90 3C 64 10 80 3C 40"});
  read = ReadMidiFile(file.data(), file.size());
  EXPECT_EQ(1000, read.division);
  ASSERT_EQ(1u, read.tempos.size());
  EXPECT_EQ(1000000u, read.tempos[0].tempo);

  // An empty input, a header whose stated 6 bytes are not all present, a header whose length field
  // says 5, and a different chunk tag all give the same error.
  for (const char* bad : {"", "4D 54 68 64 00 00 00 06 00 00 00 01",
                          "4D 54 68 64 00 00 00 05 00 00 00 01 01 E0",
                          "52 49 46 46 00 00 00 06 00 00 00 01 01 E0"}) {
    std::vector<uint8_t> bytes = Bytes(bad);
    read = ReadMidiFile(bytes.data(), bytes.size());
    EXPECT_FALSE(read.ok) << bad;
    EXPECT_EQ("not a MIDI file: it does not begin with a MIDI header",
              read.error);
  }
  // A header that is present but gives a division of 0 fails with an error of its own.
  file = MidiFileOf(0, 0, {"00 FF 2F 00"});
  read = ReadMidiFile(file.data(), file.size());
  EXPECT_FALSE(read.ok);
  EXPECT_EQ("the MIDI header gives 0 ticks per quarter note", read.error);
}

TEST(ReadMidiFile, ReadsAtMostTheTracksItCanNumberAndTicksItCanAdd) {
  // One track more than the limit, with the only note in the last track: that track is never read,
  // so the summary is empty while exactly kMaxTracksRead tracks are listed.
  std::vector<std::string> tracks(kMaxTracksRead + 1, "00 FF 2F 00");
  tracks.back() = NotesTrack({{0, 10, 60}});
  std::vector<uint8_t> file = MidiFileOf(1, 480, tracks);
  MidiRead read = ReadMidiFile(file.data(), file.size());
  EXPECT_EQ(kMaxTracksRead, read.tracks.size());
  EXPECT_EQ("", Summary(read));

  // Deltas past kMaxTick end the track there.
  file = MidiFileOf(0, 480, {"00 90 3C 64"});
  std::vector<uint8_t> event = Bytes("FF FF FF 7F B0 07 64");
  for (uint64_t ticks = 0; ticks <= kMaxTick; ticks += 0x0FFFFFFF)
    file.insert(file.end(), event.begin(), event.end());
  // The track's length field, big-endian in bytes 18 to 21, is rewritten to cover everything after
  // the first 22 bytes, so every appended event lies inside the chunk.
  uint32_t length = static_cast<uint32_t>(file.size() - 22);
  for (int i = 0; i < 4; ++i)
    file[18 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  read = ReadMidiFile(file.data(), file.size());
  // The note-on at 0 never meets its note-off, so it is ended at the track's last event, which is
  // clamped to kMaxTick, and the track is counted as cut there.
  EXPECT_EQ("0-" + std::to_string(kMaxTick) + " 60; cut 1; unended 1; ",
            Summary(read));
}

}  // namespace
