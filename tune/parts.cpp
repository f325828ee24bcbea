#include "tune/parts.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kPercussionChannel = 9;  // channel 10 as musicians count

// Words that name the tune, lower-case; the first letter of the Cyrillic
// ones is left out so that either case of it matches.
const char* const kTuneWords[] = {
    "melod",
    "vocal",
    "voice",
    "vox",
    "lead",
    "sing",
    "tune",
    "theme",
    "tema",
    "canto",
    "voce",
    "stimme",
    "gesang",
    "chant",
    "voix",
    "voz",
    "zang",
    "solo",
    "soprano",
    "lyric",
    "wokal",
    "main",
    "mélod",
    "melodí",
    "\xd0\xb5\xd0\xbb\xd0\xbe\xd0\xb4",                  // елод
    "\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb",                  // окал
    "\xe3\x83\xa1\xe3\x83\xad\xe3\x83\x87\xe3\x82\xa3",  // メロディ
    "\xe3\x83\x9c\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xab",  // ボーカル
    "\xe6\x97\x8b\xe5\xbe\x8b",                          // 旋律
    "\xe4\xba\xba\xe5\xa3\xb0",                          // 人声
};
// Words that name what goes with the tune; they win over the words above,
// as in "backing vocals" or "counter-melody".
const char* const kAccompanimentWords[] = {
    "bass",  "drum", "perc",  "chord",  "accomp",  "backing",
    "back",  "harm", "pad",   "string", "rhythm",  "counter",
    "comp",  "arp",  "bgv",   "choir",  "begleit", "bajo",
    "basso", "kick", "snare", "fill",   "gitarre", "guitar",
    "organ", "keys", "piano", "2nd",    "second"};

// How well the notes of a part sound like a tune that one voice can sing
// or one finger can play, from what they do; more is likelier.
double TuneLikeness(const Part& part, uint64_t songEnd) {
  const std::vector<MidiNote>& notes = part.notes;
  size_t chordNotes = 0;
  size_t steps = 0;
  size_t moves = 0;
  std::vector<uint8_t> pitches;
  pitches.reserve(notes.size());
  uint64_t first = notes.front().start;
  uint64_t last = 0;
  const MidiNote* previous = nullptr;
  for (size_t i = 0; i < notes.size(); ++i) {
    const MidiNote& note = notes[i];
    last = std::max(last, note.end);
    bool inChord = (i > 0 && notes[i - 1].start == note.start) ||
                   (i + 1 < notes.size() && notes[i + 1].start == note.start);
    if (inChord) {
      ++chordNotes;
      continue;
    }
    pitches.push_back(note.pitch);
    if (previous != nullptr) {
      int interval = std::abs(int{note.pitch} - int{previous->pitch});
      ++moves;
      if (interval <= 4)
        ++steps;
    }
    previous = &note;
  }
  if (pitches.empty())
    return 0;
  std::nth_element(
      pitches.begin(),
      pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2),
      pitches.end());
  int median = pitches[pitches.size() / 2];
  double single =
      1.0 - static_cast<double>(chordNotes) / static_cast<double>(notes.size());
  // Tunes are sung or played from about G3 to G5; a bass line lies low.
  double range = median < 48 ? 0.2 : median < 55 ? 0.6 : median > 84 ? 0.6 : 1;
  double stepwise = moves == 0 ? 0.5
                               : 0.5 + static_cast<double>(steps) /
                                           (2.0 * static_cast<double>(moves));
  double span = songEnd == 0 ? 1
                             : static_cast<double>(last - first) /
                                   static_cast<double>(songEnd);
  double program = 1;
  if (part.program >= 32 && part.program < 40)
    program = 0.3;  // basses
  else if (part.program >= 88 && part.program < 104)
    program = 0.6;  // pads and effects
  else if (part.program >= 48 && part.program < 52)
    program = 0.7;  // string ensembles
  else if ((part.program >= 52 && part.program < 55) ||
           (part.program >= 56 && part.program < 88))
    program = 1.2;  // voices, brass, reeds, pipes and leads
  return std::log(1.0 + static_cast<double>(pitches.size())) * single * single *
         range * stepwise * std::sqrt(span) * program;
}

}  // namespace

std::string LowerCase(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

int NameSays(const std::string& name) {
  std::string lower = LowerCase(name);
  for (const char* word : kAccompanimentWords) {
    if (lower.find(word) != std::string::npos)
      return -1;
  }
  for (const char* word : kTuneWords) {
    if (lower.find(word) != std::string::npos)
      return 1;
  }
  return 0;
}

Parts PartsOf(const MidiRead& read) {
  Parts result;
  // Notes counted by key, track * 16 + channel, then the parts numbered in
  // the order of the keys: the parts come in the order of track and
  // channel, each with room for its notes, and a note finds its part by
  // its key.
  std::vector<size_t> partOf(read.tracks.size() * 16, 0);
  for (const MidiNote& note : read.notes) {
    if (note.channel == kPercussionChannel)
      ++result.drumNotes;
    else
      ++partOf[size_t{note.track} * 16 + note.channel];
  }
  for (size_t key = 0; key < partOf.size(); ++key) {
    if (partOf[key] == 0)
      continue;
    const MidiTrack& track = read.tracks[key / 16];
    result.parts.push_back({static_cast<uint16_t>(key / 16),
                            static_cast<uint8_t>(key % 16),
                            track.name.empty() ? track.instrument : track.name,
                            track.program[key % 16],
                            {}});
    result.parts.back().notes.reserve(partOf[key]);
    partOf[key] = result.parts.size() - 1;
  }
  for (const MidiNote& note : read.notes) {
    if (note.channel != kPercussionChannel)
      result.parts[partOf[size_t{note.track} * 16 + note.channel]]
          .notes.push_back(note);
  }
  return result;
}

Choice ChooseTune(const std::vector<Part>& parts) {
  if (parts.size() == 1)
    return {0, "the only part with notes"};
  // A name that says "tune" decides among the parts so named; otherwise
  // the notes decide among those whose names do not say "accompaniment".
  std::vector<int> says;
  says.reserve(parts.size());
  int best = -2;
  for (const Part& part : parts) {
    says.push_back(NameSays(part.name));
    best = std::max(best, says.back());
  }
  size_t chosen = parts.size();
  size_t named = 0;  // parts whose names say the most
  for (size_t i = 0; i < parts.size(); ++i) {
    if (says[i] == best && named++ == 0)
      chosen = i;
  }
  // A part that alone has the name is chosen whatever its notes.
  if (named > 1) {
    uint64_t songEnd = 0;
    for (const Part& part : parts) {
      for (const MidiNote& note : part.notes)
        songEnd = std::max(songEnd, note.end);
    }
    double score = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (says[i] != best)
        continue;
      double likeness = TuneLikeness(parts[i], songEnd);
      if (likeness > score) {
        score = likeness;
        chosen = i;
      }
    }
  }
  if (best == 1)
    return {chosen, "its name says it holds the tune"};
  return {chosen, "its notes sound most like a tune"};
}
