#include "tune/tune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "midi/read.h"
#include "ringtone/ringtone.h"
#include "tests/midi_file.h"
#include "tests/record.h"
#include "tests/tune.h"

namespace {

std::vector<uint8_t> FileOf(const Conversion& conversion) {
  std::vector<uint8_t> file = conversion.header;
  file.insert(file.end(), conversion.track.begin(), conversion.track.end());
  return file;
}

Conversion Convert(const std::string& text) {
  return ConvertRingtone(reinterpret_cast<const uint8_t*>(text.data()),
                         text.size());
}

TuneText TuneOf(const std::vector<uint8_t>& file, TuneOptions options = {}) {
  if (options.fileName.empty())
    options.fileName = "x";
  return RingtoneFromMidi(file.data(), file.size(), options);
}

// Every file conv writes comes back as a text that conv turns into the same
// bytes, without a warning but where only a warned setting writes them.
TEST(RingtoneFromMidi, GivesBackTheFilesConvWritesByteForByte) {
  struct Case {
    const char* ringtone;
    const char* text;  // what comes back
    size_t warnings;   // that the text draws
  };
  const Case cases[] = {
      {kTuneText.c_str(), "x:d=4,o=5,b=120:8c,d,p,f.6,2p\n", 0},
      // Defaults no written length gives: a note or pause without a
      // length, dotted or not, and rests that mix them with other lengths.
      {"x:d=3,o=5,b=120:c,d.,8e,p,f", "x:d=3,o=5,b=120:c,d.,8e,p,f\n", 1},
      {"x:d=5,o=6,b=90:c,p,d.,16e,4p", "x:d=5,o=6,b=90:c,p,d.,16e,4p\n", 1},
      {"x:d=7,o=5,b=100:c,p,32p,32d,p,e", "x:d=7,o=5,b=100:c,p,32p,32d,p,e\n",
       1},
      {"x:d=2000,o=5,b=120:c,4d,p,e", "x:d=1921,o=5,b=120:c,4d,e\n", 1},
      // Rests at the start and before the end of track.
      {"x:d=4,o=5,b=120:p,p,c,d,1p,1p,4p", "x:d=4,o=5,b=120:2p,c,d,1p,1p,p\n",
       0},
      {"x:d=4,o=5,b=120:1p,1p,8p,c,d", "x:d=4,o=5,b=120:1p,1p,8p,c,d\n", 0},
      // Notes above b9 and in octave 0, odd names, dotted 32nds.
      {"x:d=4,o=10,b=120:c,g,c9,b5", "x:d=4,o=10,b=120:c,g,c9,b5\n", 0},
      {"x:d=4,o=0,b=120:c,d,c#1", "x:d=4,o=1,b=120:c0,d0,c#\n", 0},
      // Ties: of defaults as short, 4 before 8; of octaves as near 5, the
      // lower; one note above b9 makes the octave 10.
      {"x:d=8,o=5,b=120:c,4d", "x:d=4,o=5,b=120:8c,d\n", 0},
      {"x:d=4,o=5,b=120:c4,c6", "x:d=4,o=4,b=120:c,c6\n", 0},
      {"x:d=4,o=10,b=120:c,c5,d5", "x:d=4,o=10,b=120:c,c5,d5\n", 0},
      {"x:d=16,o=7,b=200:h,b#,e#,8h#.", "x:d=16,o=7,b=200:c8,b,f,8c#.8\n", 0},
      {"x:d=32,o=5,b=120:c.,p,16p,c#0,1c.",
       "x:d=32,o=5,b=120:c.,16p,p,c#0,1c.\n", 0},
      // Tempos held at the slowest and fastest a MIDI file holds.
      {"x:d=4,o=5,b=1:c,d", "x:d=4,o=5,b=3:c,d\n", 1},
      {"x:d=4,o=5,b=4:c", "x:d=4,o=5,b=4:c\n", 0},
      {"x:d=4,o=5,b=100000000:c,d", "x:d=4,o=5,b=60000000:c,d\n", 0},
      {"x:d=8,o=5,b=63:c,d,e,f,g,a,b,c6", "x:d=8,o=5,b=63:c,d,e,f,g,a,b,c6\n",
       0},
  };
  for (const Case& c : cases) {
    Conversion first = Convert(c.ringtone);
    ASSERT_TRUE(first.ok) << c.ringtone;
    TuneText tune = TuneOf(FileOf(first));
    ASSERT_TRUE(tune.ok) << c.ringtone << ": " << tune.error;
    EXPECT_EQ(c.text, tune.text) << c.ringtone;
    EXPECT_TRUE(tune.warnings.empty())
        << c.ringtone << ": " << tune.warnings[0];
    Conversion back = Convert(tune.text);
    ASSERT_TRUE(back.ok) << c.ringtone;
    EXPECT_EQ(Hex(FileOf(first)), Hex(FileOf(back))) << c.ringtone;
    EXPECT_EQ(c.warnings, back.warnings.size()) << c.ringtone;
  }
}

// The notes of a file as times in milliseconds: start, length and pitch.
struct Heard {
  double start;
  double length;
  int pitch;
};
std::vector<Heard> HeardIn(const std::vector<uint8_t>& file) {
  MidiRead read = ReadMidiFile(file.data(), file.size());
  std::vector<Heard> heard;
  double msPerTick =
      read.tempos[0].tempo / 1000.0 / static_cast<double>(read.division);
  for (const MidiNote& note : read.notes)
    heard.push_back({static_cast<double>(note.start) * msPerTick,
                     static_cast<double>(note.end - note.start) * msPerTick,
                     note.pitch});
  return heard;
}

// Melodies of written lengths and rests, at the divisions of other writers,
// come back note for note within 5 ms, with the text drawing no
// warning.
TEST(RingtoneFromMidi, GivesMelodiesTheNotationCanWriteNoteForNote) {
  const uint32_t lengths[] = {
      60,  90,  120, 180,  240,  360,
      480, 720, 960, 1440, 1920, 2880};  // in 480ths of a quarter
  std::mt19937 random(20261213);
  for (int melody = 0; melody < 200; ++melody) {
    uint16_t division =
        std::vector<uint16_t>{96, 120, 192, 384, 480, 960, 1024}[random() % 7];
    // A tempo of whole beats per minute, as the text has them.
    uint32_t tempo = static_cast<uint32_t>(60000000 / (40 + random() % 200));
    std::vector<TestNote> notes;
    uint64_t at = random() % 2 ? 0 : 480;
    for (int i = 0; i < 40; ++i) {
      uint32_t length = lengths[random() % 12];
      if (length * division % 480 != 0)
        length = 480;
      notes.push_back({static_cast<uint32_t>(at * division / 480),
                       length * division / 480,
                       static_cast<uint8_t>(24 + random() % 90)});
      at += length;
      // The rest after a dotted 32nd would fall between two 32nds.
      if (random() % 4 == 0 && length != 90)
        at += 120 * (1 + random() % 8);
    }
    std::vector<uint8_t> file =
        MidiFileOf(0, division, {NotesTrack(notes, "", tempo)});
    TuneText tune = TuneOf(file);
    ASSERT_TRUE(tune.ok) << tune.error;
    EXPECT_TRUE(tune.warnings.empty()) << tune.warnings[0];
    Conversion back = Convert(tune.text);
    ASSERT_TRUE(back.ok) << tune.text;
    EXPECT_TRUE(back.warnings.empty()) << tune.text;
    std::vector<Heard> want = HeardIn(file), got = HeardIn(FileOf(back));
    ASSERT_EQ(want.size(), got.size()) << tune.text;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(want[i].pitch, got[i].pitch) << tune.text << " note " << i;
      EXPECT_NEAR(want[i].start, got[i].start, 5) << tune.text << " note " << i;
      EXPECT_NEAR(want[i].length, got[i].length, 5)
          << tune.text << " note " << i;
    }
  }
}

// Triplets and swing fall between the 32nds: each note lands on the
// nearest, however long the tune.
TEST(RingtoneFromMidi, PutsTripletsAndSwingOnTheNearest32ndWithoutDrift) {
  struct Case {
    const char* what;
    std::vector<uint32_t> pattern;  // lengths in 480ths of a quarter
  };
  const Case cases[] = {
      {"eighth triplets", {160}},
      {"quarter triplets", {320}},
      {"swung eighths", {320, 160}},
      {"sixteenth quintuplets", {96}},
  };
  for (const Case& c : cases) {
    std::vector<TestNote> notes;
    uint32_t at = 0;
    for (int i = 0; i < 600; ++i) {
      uint32_t length = c.pattern[i % c.pattern.size()];
      notes.push_back({at, length, static_cast<uint8_t>(60 + i % 12)});
      at += length;
    }
    std::vector<uint8_t> file =
        MidiFileOf(0, 480, {NotesTrack(notes, "", 500000)});
    TuneText tune = TuneOf(file);
    ASSERT_TRUE(tune.ok) << c.what;
    Conversion back = Convert(tune.text);
    ASSERT_TRUE(back.ok) << c.what;
    EXPECT_TRUE(back.warnings.empty()) << c.what;
    MidiRead read = ReadMidiFile(FileOf(back).data(), FileOf(back).size());
    ASSERT_EQ(notes.size(), read.notes.size()) << c.what;
    for (size_t i = 0; i < notes.size(); ++i) {
      double error = std::abs(static_cast<double>(read.notes[i].start) -
                              static_cast<double>(notes[i].start));
      EXPECT_LE(error, 30) << c.what << " note " << i;
      EXPECT_EQ(notes[i].pitch, read.notes[i].pitch) << c.what << " note " << i;
    }
  }
}

// A melody over chords: the chords in another track, in another channel
// of the same track, or under the melody in its own channel.
TEST(RingtoneFromMidi, FindsTheMelodyAmongItsChords) {
  std::vector<TestNote> melody, chords, both;
  const uint8_t steps[] = {76, 74, 72, 74, 76, 76, 76, 74, 74, 74, 76, 79};
  for (uint32_t i = 0; i < 12; ++i) {
    melody.push_back({i * 480, 480, steps[i]});
    both.push_back({i * 480, 480, steps[i]});
    if (i % 2 == 0) {
      for (int pitch : {48, 52, 55}) {
        chords.push_back({i * 480, 960, static_cast<uint8_t>(pitch), 1});
        both.push_back({i * 480, 960, static_cast<uint8_t>(pitch + 12)});
      }
    }
  }
  std::vector<TestNote> oneTrack = melody;
  oneTrack.insert(oneTrack.end(), chords.begin(), chords.end());
  const char* expected = "x:d=4,o=6,b=120:e,d,c,d,e,e,e,d,d,d,e,g\n";
  for (const auto& file :
       {MidiFileOf(1, 480, {NotesTrack(chords), NotesTrack(melody)}),
        MidiFileOf(0, 480, {NotesTrack(oneTrack)}),
        MidiFileOf(0, 480, {NotesTrack(both)})}) {
    TuneText tune = TuneOf(file);
    ASSERT_TRUE(tune.ok);
    EXPECT_EQ(expected, tune.text);
  }
}

TEST(RingtoneFromMidi, SaysOnceEachWayTheRingtoneDiffersFromTheFile) {
  std::vector<TestNote> lead = {
      {0, 480, 72},      {5, 470, 67},    // a note under it
      {485, 15, 74},     {500, 460, 76},  // a grace note, both on one 32nd
      {960, 4000, 77},                    // longer than a dotted whole note
      {4920, 600, 79},                    // five 16ths: ends early
      {500000, 480, 81},                  // after a long silence
  };
  // The silence is 64 whole-note pauses, the default length there.
  std::string silence;
  for (int i = 0; i < 64; ++i)
    silence += "p,";
  std::vector<std::string> tenParts;
  for (uint8_t i = 0; i < 10; ++i)
    tenParts.push_back(NotesTrack({{0, 480, static_cast<uint8_t>(60 + i)}}));
  // One more, a name that no ringtone holds as it is, and a drum.
  std::vector<std::string> elevenParts = tenParts;
  elevenParts.push_back(NotesTrack({{0, 480, 70}}));
  elevenParts[0] = NotesTrack({{0, 480, 60}, {0, 60, 36, 9}});
  elevenParts[1] = NotesTrack({{0, 480, 61}}, "Flute: 1st\x01");
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string text;
    std::string warnings;  // a line each
  };
  const Case cases[] = {
      {"every way at once",
       // 120 beats per minute until the long silence, then 60.
       MidiFileOf(
           1, 480,
           {"00 FF 03 05 54 69 74 6C 65 00 FF 51 03 07 A1 20 9E BA 38 FF 51 "
            "03 0F 42 40 00 FF 2F 00",
            NotesTrack(lead, "Lead vocal"),
            NotesTrack({{0, 480, 40, 1}}, "Bass"),
            NotesTrack({{0, 60, 36, 9}, {480, 60, 38, 9}}, "Drums")}),
       "Title:d=1,o=6,b=120:4c,4e,f.,2p,16p,4g," + silence + "4a\n",
       "plays track 2 channel 1 \"Lead vocal\" (7 notes), as its name "
       "says it holds the tune; left out: track 3 channel 2 \"Bass\" (1 "
       "note): choose another with --track and --channel\n"
       "2 percussion notes (channel 10) left out: a ringtone plays "
       "pitched notes\n"
       "1 note sounding under a higher one left out: a ringtone plays one "
       "note at a time\n"
       "1 note left out: too short to write, each starts within a 32nd of "
       "the note kept\n"
       "2 notes start up to 21 ms off the time the file gives, on the "
       "nearest 32nd\n"
       "1 note ends up to 125 ms early: no written length is as long\n"
       "1 note longer than a dotted whole note cut to one\n"
       "1 silence longer than 64 whole notes shortened to 64\n"
       "the tempo changes 1 time: all of the tune plays at 120 beats per "
       "minute\n"},
      {"a bar of silence, and a tempo that changes before the first note",
       MidiFileOf(0, 480,
                  {"00 FF 51 03 07 A1 20 87 40 FF 51 03 09 27 C0 87 40 90 48 "
                   "64 83 60 80 48 40 00 FF 2F 00"}),
       "x:d=4,o=6,b=100:c\n",
       "2.4 s of silence before the first note left out\n"},
      {"bars of silence left out however long, keeping the tune's place in "
       "its bar",
       MidiFileOf(0, 480, {NotesTrack({{200000, 480, 72}})}),
       "x:d=32,o=6,b=120:8p,p,4c\n",
       "1 note starts up to 21 ms off the time the file gives, on the "
       "nearest 32nd\n"
       "208.0 s of silence before the first note left out\n"},
      {"as many notes at two tempos: the faster; a note at a change takes "
       "the new",
       MidiFileOf(0, 480,
                  {"00 FF 51 03 09 27 C0 00 90 48 64 83 60 80 48 40 00 FF 51 "
                   "03 07 A1 20 00 90 4A 64 83 60 80 4A 40 00 FF 2F 00"}),
       "x:d=4,o=6,b=120:c,d\n",
       "the tempo changes 1 time: all of the tune plays at 120 beats per "
       "minute\n"},
      {"a tempo event that repeats the tempo is no change",
       MidiFileOf(0, 480,
                  {"00 FF 51 03 07 A1 20 00 90 48 64 83 60 80 48 40 00 FF 51 "
                   "03 07 A1 20 00 90 4A 64 83 60 80 4A 40 00 FF 2F 00"}),
       "x:d=4,o=6,b=120:c,d\n", ""},
      {"names of roles, and a writer's placeholder for the part's, are no "
       "titles",
       MidiFileOf(1, 480,
                  {"00 FF 03 05 50 69 61 6E 6F 00 FF 2F 00",
                   NotesTrack({{0, 480, 72}}, "Untitled")}),
       "x:d=4,o=6,b=120:c\n", ""},
      {"moves under 5 ms unheard, under 10 ms told to a tenth; names of "
       "placeholders and numbers are no titles",
       MidiFileOf(1, 480,
                  {"00 FF 03 07 54 72 61 63 6B 20 31 00 FF 2F 00",
                   NotesTrack({{4, 476, 72}, {487, 473, 74}}, "12")}),
       "x:d=4,o=6,b=120:c,d\n",
       "1 note starts up to 7.3 ms off the time the file gives, on the "
       "nearest 32nd\n"},
      {"the tune's part names the ringtone where the first track has no "
       "name",
       MidiFileOf(1, 480,
                  {"00 FF 2F 00",
                   NotesTrack({{0, 480, 72}, {480, 480, 74}}, "Greensleeves"),
                   NotesTrack({{0, 960, 48, 1}}, "Bass")}),
       "Greensleeves:d=4,o=6,b=120:c,d\n",
       "plays track 2 channel 1 \"Greensleeves\" (2 notes), as its notes "
       "sound most like a tune; left out: track 3 channel 2 \"Bass\" (1 "
       "note): choose another with --track and --channel\n"},
      {"the largest move is told; damage counted in its own number",
       MidiFileOf(1, 480,
                  {NotesTrack({{25, 455, 60}, {490, 470, 62}}),
                   "00 90 3C 64 83 60 80 3C 40 00 90 3E",
                   "00 90 3C 64 83 60 80 3C 40 00 90 3E"}),
       "x:d=4,o=5,b=120:c,d\n",
       "2 tracks are cut off or damaged: what comes before plays\n"
       "plays track 1 channel 1 (2 notes), as its notes sound most like a "
       "tune; left out: track 2 channel 1 (1 note), track 3 channel 1 (1 "
       "note): choose another with --track and --channel\n"
       "2 notes start up to 26 ms off the time the file gives, on the "
       "nearest 32nd\n"},
      {"names as the ringtone writes them, counts in their own number",
       MidiFileOf(1, 480, elevenParts), "x:d=4,o=5,b=120:c\n",
       "plays track 1 channel 1 (1 note), as its notes sound most like a "
       "tune; left out: track 2 channel 1 \"Flute 1st\" (1 note), track 3 "
       "channel 1 (1 note), track 4 channel 1 (1 note), track 5 channel 1 (1 "
       "note), track 6 channel 1 (1 note), track 7 channel 1 (1 note), track "
       "8 channel 1 (1 note), track 9 channel 1 (1 note), and 2 more parts: "
       "choose another with --track and --channel\n"
       "1 percussion note (channel 10) left out: a ringtone plays pitched "
       "notes\n"},
      {"eight left-out parts named, the others counted",
       MidiFileOf(1, 480, tenParts), "x:d=4,o=5,b=120:c\n",
       "plays track 1 channel 1 (1 note), as its notes sound most like a "
       "tune; left out: track 2 channel 1 (1 note), track 3 channel 1 (1 "
       "note), track 4 channel 1 (1 note), track 5 channel 1 (1 note), track "
       "6 channel 1 (1 note), track 7 channel 1 (1 note), track 8 channel 1 "
       "(1 note), track 9 channel 1 (1 note), and 1 more part: choose "
       "another with --track and --channel\n"},
  };
  for (const Case& c : cases) {
    TuneText tune = TuneOf(c.file);
    ASSERT_TRUE(tune.ok) << c.what << ": " << tune.error;
    EXPECT_EQ(c.text, tune.text) << c.what;
    std::string lines;
    for (const std::string& warning : tune.warnings)
      lines += warning + "\n";
    EXPECT_EQ(c.warnings, lines) << c.what;
  }
}

// A MIDI file made from `random` as songs and files in the wild are: one
// to eleven tracks of named parts on a few channels, drums among them, notes
// in steps of straight, dotted and triplet lengths, some overlapping, some
// chords, tempos and their changes, divisions other than conv's; with a
// line that says how it was made.
struct MadeFile {
  std::vector<uint8_t> bytes;
  TuneOptions options;
  std::string made;
};

MadeFile MakeFile(std::mt19937& random) {
  auto pick = [&](const auto& choices) {
    return choices[random() % std::size(choices)];
  };
  const char* const names[] = {
      "",       "",           "Melody",        "Vocal",   "Lead",     "Voice",
      "Piano",  "Bass",       "Drums",         "Strings", "Untitled", "Track 1",
      "Gesang", "M\xe9lodie", "Accompaniment", "Chords",  "Flute",    "Guitar"};
  const uint16_t divisions[] = {96, 120, 192, 240, 384, 480, 960};
  const uint32_t tempos[] = {0,       500000, 600000,   428571,
                             1000000, 250000, 16777215, 1};
  // Steps in 24ths of a quarter note: 16th, triplet 8th, 8th, dotted 8th,
  // quarter, dotted quarter, half, a 32nd, and a grace note too short to
  // write.
  const uint32_t steps[] = {6, 8, 12, 18, 24, 36, 48, 3, 1};
  MadeFile made;
  uint16_t format = random() % 5 == 0 ? 0 : 1;
  uint16_t division = pick(divisions);
  // Now and then a large band, with more parts than a warning names.
  size_t tracks = format == 0         ? 1
                  : random() % 6 == 0 ? 6 + random() % 6
                                      : 1 + random() % 5;
  made.made = "format " + std::to_string(format) + ", division " +
              std::to_string(division);
  std::vector<std::string> bodies;
  for (size_t t = 0; t < tracks; ++t) {
    std::string name = pick(names);
    uint32_t tempo = t == 0 ? pick(tempos) : 0;
    // Drums on one part in eight.
    uint8_t channel =
        random() % 8 == 0 ? 9 : static_cast<uint8_t>(t + random() % 2);
    int base = 36 + static_cast<int>(random() % 48);
    std::vector<TestNote> notes;
    uint32_t at = (random() % 4) * division;
    size_t count = random() % 25;
    for (size_t n = 0; n < count; ++n) {
      uint32_t step = pick(steps) * division / 24;
      if (step == 0)
        step = 1;
      uint32_t length = step;
      switch (random() % 6) {
        case 0: length = step / 2 + 1; break;
        case 1: length = step + step / 4; break;  // overlaps the next
        default: break;
      }
      int pitch = base + static_cast<int>(random() % 15) - 7;
      if (random() % 40 == 0)
        pitch = random() % 2 == 0 ? 0 : 127;
      notes.push_back({at, length, static_cast<uint8_t>(pitch), channel});
      if (random() % 6 == 0)  // a chord
        notes.push_back({at, length,
                         static_cast<uint8_t>(pitch >= 4 ? pitch - 4 : 4),
                         channel});
      at += step + (random() % 8 == 0 ? step : 0);
    }
    std::string shown;  // the name's bytes beyond ASCII as \xNN
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 0x80) {
        shown += c;
      } else {
        const char* hex = "0123456789abcdef";
        shown += "\\x";
        shown += hex[static_cast<unsigned char>(c) >> 4];
        shown += hex[static_cast<unsigned char>(c) & 15];
      }
    }
    made.made += "; track \"" + shown + "\" channel " +
                 std::to_string(channel + 1) + ", " +
                 std::to_string(notes.size()) + " notes";
    if (tempo != 0)
      made.made += ", tempo " + std::to_string(tempo);
    std::string body = NotesTrack(notes, name, tempo);
    // Now and then a tempo change halfway, before the end of the track.
    if (t == 0 && random() % 4 == 0 && at > 0) {
      body = body.substr(0, body.size() - std::string("00 FF 2F 00").size());
      body += "00 FF 51 03 07 A1 20 00 FF 2F 00";
      made.made += ", then tempo 500000";
    }
    bodies.push_back(body);
  }
  made.bytes = MidiFileOf(format, division, bodies);
  // One file in five names a part, one that may have no notes.
  const uint32_t trackChoices[] = {1, 2, 9};
  const uint32_t channelChoices[] = {1, 2, 10};
  switch (random() % 10) {
    case 0: made.options.track = pick(trackChoices); break;
    case 1: made.options.channel = pick(channelChoices); break;
    default: break;
  }
  made.options.fileName = "song";
  if (made.options.track != 0)
    made.made += "; --track=" + std::to_string(made.options.track);
  if (made.options.channel != 0)
    made.made += "; --channel=" + std::to_string(made.options.channel);
  return made;
}

// The ringtones of 1,000 files made as songs are, as recorded in
// tests/fixtures/tunes.recorded: a file's line ("> " and how it was made),
// then the text written or why none is, the part chosen and why, and the
// warnings. Any change to what is chosen, written or said shows here
// against the record. After a change meant to alter them, record again with
// CONV_RECORD_TUNES=1 set while running this test, and read the difference
// before committing it.
TEST(RingtoneFromMidi, WritesWhatTheRecordSays) {
  std::string now =
      "# Written by the test RingtoneFromMidi.WritesWhatTheRecordSays; see "
      "there.\n";
  std::mt19937 random(20261213);
  for (int n = 0; n < 1000; ++n) {
    MadeFile made = MakeFile(random);
    TuneText tune =
        RingtoneFromMidi(made.bytes.data(), made.bytes.size(), made.options);
    now += "> " + std::to_string(n) + ": " + made.made + "\n";
    if (!tune.ok) {
      now += "error: " + tune.error + "\n";
    } else {
      now += tune.text;
      now += "part " + std::to_string(tune.chosen + 1) + " of " +
             std::to_string(tune.parts.size()) + ": " + tune.choice + "\n";
    }
    for (const std::string& warning : tune.warnings)
      now += "warning: " + warning + "\n";
  }
  ExpectRecord("tunes.recorded", now, "CONV_RECORD_TUNES");
}

}  // namespace
