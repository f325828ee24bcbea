#include "tune/parts.h"

#include <gtest/gtest.h>

namespace {

TEST(NameSays, TellsTheTuneFromWhatGoesWithIt) {
  struct Case {
    const char* name;
    int says;
  };
  const Case cases[] = {
      {"Melody", 1},
      {"LEAD VOCAL", 1},
      {"Voice", 1},
      {"Vox", 1},
      {"Tune", 1},
      {"Main theme", 1},
      {"Soprano", 1},
      {"Melodie", 1},
      {"Mélodie", 1},
      {"Stimme", 1},
      {"Gesang", 1},
      {"Chant", 1},
      {"Voix", 1},
      {"Melodía", 1},
      {"Voz", 1},
      {"Canto", 1},
      {"Voce", 1},
      {"Zang", 1},
      {"Wokal", 1},
      {"\xd0\x9c\xd0\xb5\xd0\xbb\xd0\xbe\xd0\xb4\xd0\xb8\xd1\x8f", 1},
      {"\xd0\x92\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb", 1},
      {"\xe3\x83\xa1\xe3\x83\xad\xe3\x83\x87\xe3\x82\xa3", 1},
      {"\xe4\xb8\xbb\xe6\x97\x8b\xe5\xbe\x8b", 1},
      {"Backing vocals", -1},
      {"Counter melody", -1},
      {"Harmony", -1},
      {"Bass", -1},
      {"Drums", -1},
      {"Chords", -1},
      {"Piano", -1},
      {"Strings", -1},
      {"Lead guitar", -1},
      {"Begleitung", -1},
      {"Track 1", 0},
      {"", 0},
      {"Flute", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.says, NameSays(c.name)) << c.name;
}

// A part of `count` notes from `pitches`, one after another, each `length`
// long, with `chord` notes struck together at each step.
Part PartOf(uint16_t track, const std::vector<uint8_t>& pitches, size_t count,
            uint64_t length, uint64_t every, int chord = 1,
            std::string name = "") {
  Part part{track, 0, std::move(name), -1, {}};
  for (size_t i = 0; i < count; ++i) {
    for (int voice = 0; voice < chord; ++voice)
      part.notes.push_back(
          {i * every, i * every + length,
           static_cast<uint8_t>(pitches[i % pitches.size()] - 4 * voice), 0,
           track});
  }
  return part;
}

TEST(ChooseTune, TakesTheNamedPartElseTheOneThatMovesLikeATune) {
  // A sung tune in steps over the whole song; a counter-melody above it,
  // sparse and leaping; a piano's right hand in chords; a bass line.
  Part tune = PartOf(1, {64, 65, 67, 65, 64, 62, 60, 62}, 160, 240, 240);
  Part counter = PartOf(2, {84, 76, 88, 79}, 24, 960, 1600);
  Part piano = PartOf(3, {76, 79, 72}, 80, 480, 480, 3);
  Part bass = PartOf(4, {36, 43, 41, 38}, 80, 480, 480);
  std::vector<Part> parts = {bass, counter, piano, tune};
  Choice choice = ChooseTune(parts);
  EXPECT_EQ(3u, choice.index);
  EXPECT_EQ("its notes sound most like a tune", choice.reason);

  parts[1].name = "Melody";
  parts[3].name = "Backing";
  choice = ChooseTune(parts);
  EXPECT_EQ(1u, choice.index);
  EXPECT_EQ("its name says it holds the tune", choice.reason);

  // Where every name says accompaniment, the notes decide among them all.
  Part namedBass = bass;
  namedBass.name = "Bass";
  Part namedPiano = tune;
  namedPiano.name = "Piano";
  choice = ChooseTune({namedBass, namedPiano});
  EXPECT_EQ(1u, choice.index);
  EXPECT_EQ("its notes sound most like a tune", choice.reason);

  choice = ChooseTune({tune});
  EXPECT_EQ(0u, choice.index);
  EXPECT_EQ("the only part with notes", choice.reason);

  // Of two parts alike, the first; a synth bass (program 39) is a bass
  // however tune-like its notes.
  Part again = tune;
  again.track = 5;
  EXPECT_EQ(0u, ChooseTune({tune, again}).index);
  Part synthBass = tune;
  synthBass.program = 39;
  Part shorter = PartOf(5, {64, 65, 67, 65, 64, 62, 60, 62}, 150, 240, 240);
  EXPECT_EQ(1u, ChooseTune({synthBass, shorter}).index);
  // A busy line below G3 is a bass however many notes it has.
  Part busyBass = PartOf(2, {41, 43, 45, 43}, 40, 96, 96);
  Part shortTune = PartOf(1, {64, 65, 67, 65, 64, 62, 60, 62}, 8, 480, 480);
  EXPECT_EQ(1u, ChooseTune({busyBass, shortTune}).index);
}

}  // namespace
