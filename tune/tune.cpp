#include "tune/tune.h"

#include <algorithm>
#include <cmath>

#include "midi/check.h"
#include "midi/contract.h"
#include "midi/read.h"
#include "tune/grid.h"
#include "tune/parts.h"
#include "tune/text.h"

namespace {

constexpr size_t kPartsNamed = 8;  // left-out parts named in a warning
// Notes moved or shortened by no more than this are heard as in the file.
constexpr double kUnheardMs = 5;

std::string Count(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "track 3 channel 2 "Piano" (300 notes)".
std::string Describe(const TunePart& part) {
  std::string text = "track " + std::to_string(part.track) + " channel " +
                     std::to_string(part.channel);
  std::string name = RingtoneName(part.name);
  if (!name.empty())
    text += " \"" + name + "\"";
  return text + " (" + Count(part.notes, "note", "notes") + ")";
}

// Words that writers put in a track's name when it has none of its own.
const char* const kPlaceholderWords[] = {
    "track", "staff",       "midi",       "untitled", "sequence", "channel",
    "spur",  "sp\xc3\xa5r", "instrument", "noname",   "new song"};

// A track's name as the ringtone's, unless it names no tune: empty, a
// writer's placeholder, or a part's role such as "Melody" or "Piano".
std::string TitleOf(const std::string& trackName) {
  std::string name = RingtoneName(trackName);
  std::string lower = LowerCase(name);
  for (const char* word : kPlaceholderWords) {
    if (lower.find(word) != std::string::npos)
      return "";
  }
  if (NameSays(name) != 0 ||
      name.find_first_not_of("0123456789 -_.#") == std::string::npos)
    return "";
  return name;
}

// Milliseconds in `ticks` of the ringtone at `beats` per minute.
double MillisecondsIn(double ticks, int32_t beats) {
  return ticks * 60000.0 / (static_cast<double>(beats) * 480.0);
}

// Whole notes of silence before the first note, taken out of the line;
// returns the ticks taken.
uint64_t LeadingBars(Line& line) {
  constexpr uint64_t kWhole = 4 * kTicksPerQuarter;
  uint64_t cut = line.notes.front().start / kWhole * kWhole;
  for (LineNote& note : line.notes)
    note.start -= cut;
  line.end -= cut;
  return cut;
}

// `value` rounded to tenths, as "12.3".
std::string Tenths(double value) {
  auto tenths = static_cast<int64_t>(std::llround(value * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string Seconds(double ticks, int32_t beats) {
  return Tenths(MillisecondsIn(ticks, beats) / 1000) + " s";
}

// The same as words: to a tenth below 10 ms, else whole.
std::string Milliseconds(double ticks, int32_t beats) {
  double ms = MillisecondsIn(ticks, beats);
  return (ms < 10 ? Tenths(ms) : std::to_string(std::llround(ms))) + " ms";
}

// The tempo at which most of the notes start, and how often it changes
// between the first note and the last.
struct TempoUsed {
  uint32_t tempo;
  size_t changes;
};
TempoUsed TempoOfMost(const std::vector<TempoChange>& tempos,
                      const std::vector<MidiNote>& notes) {
  // Notes started at each tempo: counted by tempo change, then summed
  // over the changes to the same tempo.
  std::vector<std::pair<uint32_t, size_t>> started;
  started.reserve(tempos.size());
  for (const TempoChange& change : tempos)
    started.emplace_back(change.tempo, 0);
  TempoUsed used{tempos.front().tempo, 0};
  size_t at = 0;  // the tempo change in force
  for (const MidiNote& note : notes) {
    while (at + 1 < tempos.size() && tempos[at + 1].tick <= note.start) {
      ++at;
      if (tempos[at].tempo != tempos[at - 1].tempo && note.start > 0 &&
          &note != &notes.front())
        ++used.changes;
    }
    ++started[at].second;
  }
  std::sort(started.begin(), started.end());
  // Of tempos that start as many notes, the first, the fastest, holds.
  size_t most = 0;
  for (size_t i = 0; i < started.size();) {
    size_t count = 0;
    size_t j = i;
    for (; j < started.size() && started[j].first == started[i].first; ++j)
      count += started[j].second;
    if (count > most) {
      most = count;
      used.tempo = started[i].first;
    }
    i = j;
  }
  return used;
}

// The parts a user's choice leaves, or all of them.
std::vector<size_t> Candidates(const std::vector<Part>& parts,
                               const TuneOptions& options) {
  std::vector<size_t> chosen;
  for (size_t i = 0; i < parts.size(); ++i) {
    if ((options.track == 0 || parts[i].track + 1u == options.track) &&
        (options.channel == 0 || parts[i].channel + 1u == options.channel))
      chosen.push_back(i);
  }
  return chosen;
}

std::string NoSuchPart(const TuneOptions& options,
                       const std::vector<TunePart>& parts) {
  std::string asked;
  if (options.track != 0)
    asked = "track " + std::to_string(options.track);
  if (options.channel != 0)
    asked += std::string(asked.empty() ? "" : " ") + "channel " +
             std::to_string(options.channel);
  std::string text = "no notes in " + asked + ": the parts with notes are ";
  for (size_t i = 0; i < parts.size() && i < kPartsNamed; ++i)
    text += (i ? ", " : "") + Describe(parts[i]);
  if (parts.size() > kPartsNamed)
    text += ", and " + Count(parts.size() - kPartsNamed, "more", "more");
  return text;
}

void Warn(TuneText& result, const std::string& text) {
  result.warnings.push_back(text);
}

void WarnOfChoice(TuneText& result, const Parts& parts, int32_t beats,
                  const Melody& melody, const GridChanges& changes) {
  if (result.parts.size() > 1) {
    std::string text = "plays " + Describe(result.parts[result.chosen]) +
                       ", as " + result.choice + "; left out: ";
    size_t named = 0;
    for (size_t i = 0; i < result.parts.size(); ++i) {
      if (i == result.chosen)
        continue;
      if (named == kPartsNamed) {
        text += ", and " + Count(result.parts.size() - 1 - named, "more part",
                                 "more parts");
        break;
      }
      text += (named++ ? ", " : "") + Describe(result.parts[i]);
    }
    Warn(result, text + ": choose another with --track and --channel");
  }
  if (parts.drumNotes > 0)
    Warn(result, Count(parts.drumNotes, "percussion note", "percussion notes") +
                     " (channel 10) left out: a ringtone plays pitched notes");
  if (melody.underHigher > 0)
    Warn(result, Count(melody.underHigher, "note", "notes") +
                     " sounding under a higher one left out: a ringtone plays "
                     "one note at a time");
  if (changes.tooShort > 0)
    Warn(result,
         Count(changes.tooShort, "note", "notes") +
             " left out: too short to write, each starts within a 32nd of "
             "the note kept");
  if (changes.moved > 0)
    Warn(result, Count(changes.moved, "note starts", "notes start") +
                     " up to " + Milliseconds(changes.mostMoved, beats) +
                     " off the time the file gives, on the nearest 32nd");
  if (changes.shortened > 0)
    Warn(result, Count(changes.shortened, "note ends", "notes end") +
                     " up to " + Milliseconds(changes.mostShortened, beats) +
                     " early: no written length is as long");
  if (changes.cut > 0)
    Warn(result, Count(changes.cut, "note", "notes") +
                     " longer than a dotted whole note cut to one");
  if (changes.restsShortened > 0)
    Warn(result, Count(changes.restsShortened, "silence", "silences") +
                     " longer than 64 whole notes shortened to 64");
}

void WarnOfDamage(TuneText& result, const MidiRead& read) {
  if (read.truncatedTracks > 0)
    Warn(result, Count(read.truncatedTracks, "track is", "tracks are") +
                     " cut off or damaged: what comes before plays");
  if (read.unendedNotes > 0)
    Warn(result,
         Count(read.unendedNotes, "note never ends", "notes never end") +
             ": each lasts to the end of its track");
}

// The notes for a picture: the ringtone's, then the file's others faintly.
void Picture(TuneText& result, const Line& line, const Parts& parts,
             uint16_t division, uint64_t cut) {
  for (const LineNote& note : line.notes)
    result.notes.push_back(
        {note.start, note.start + note.length, note.pitch, true});
  for (const Part& part : parts.parts) {
    for (const MidiNote& note : part.notes) {
      uint64_t start = note.start * kTicksPerQuarter / division;
      uint64_t end = note.end * kTicksPerQuarter / division;
      if (end > cut)
        result.notes.push_back(
            {start > cut ? start - cut : 0, end - cut, note.pitch, false});
    }
  }
}

}  // namespace

TuneText RingtoneFromMidi(const uint8_t* data, size_t size,
                          const TuneOptions& options) {
  TuneText result;
  MidiRead read = ReadMidiFile(data, size);
  if (!read.ok) {
    result.error = read.error;
    return result;
  }
  Parts parts = PartsOf(read);
  for (const Part& part : parts.parts)
    result.parts.push_back(
        {part.track + 1u, part.channel + 1u, part.name, part.notes.size()});
  if (parts.parts.empty()) {
    result.error = parts.drumNotes > 0
                       ? "nothing to play: only percussion (channel 10) has "
                         "notes"
                       : "nothing to play: the file has no notes";
    return result;
  }
  std::vector<size_t> candidates = Candidates(parts.parts, options);
  if (candidates.empty()) {
    result.error = NoSuchPart(options, result.parts);
    return result;
  }
  // The parts a user's choice leaves are copied; with no choice, none are.
  std::vector<Part> offered;
  if (candidates.size() < parts.parts.size()) {
    offered.reserve(candidates.size());
    for (size_t index : candidates)
      offered.push_back(parts.parts[index]);
  }
  Choice choice = ChooseTune(offered.empty() ? parts.parts : offered);
  result.chosen = candidates[choice.index];
  result.choice = candidates.size() < parts.parts.size() ? std::string("asked")
                                                         : choice.reason;
  const Part& part = parts.parts[result.chosen];

  // A file conv wrote comes back as the text it came from: its notes as
  // they are, its odd default length or slowest tempo too.
  std::string notOwn;
  bool own = CheckWrittenMidi(data, size, notOwn);
  Melody melody;
  if (own)
    melody.notes = part.notes;
  else
    melody = HighestNotes(part.notes, read.division);
  if (melody.notes.empty()) {
    result.error = "nothing to play: the notes of " +
                   Describe(result.parts[result.chosen]) + " have no length";
    return result;
  }
  uint64_t last = 0;
  for (const MidiNote& note : melody.notes)
    last = std::max(last, note.end);
  TempoUsed tempo = TempoOfMost(read.tempos, melody.notes);
  int32_t beats = BeatsFor(tempo.tempo, own);
  std::string name = TitleOf(read.tracks.front().name);
  if (name.empty())
    name = TitleOf(part.name);
  if (name.empty())
    name = RingtoneName(options.fileName);
  if (name.empty())
    name = "Tune";

  // A tune that others play into begins after their bars: those bars of
  // silence are left out, keeping where in its bar the tune begins. conv's
  // own files keep every rest.
  Line line;
  GridChanges changes;
  uint64_t cut = 0;
  if (ExactLine(melody, read.division, own ? read.tracks[part.track].end : last,
                line)) {
    cut = own ? 0 : LeadingBars(line);
    result.text = RingtoneText(name, beats, line, own);
  }
  if (result.text.empty()) {
    line = GridLine(melody, read.division,
                    kUnheardMs / MillisecondsIn(1, beats), changes);
    cut = LeadingBars(line);
    result.text = RingtoneText(name, beats, line, false);
  }
  CONV_EXPECT(!result.text.empty());  // the grid gives written lengths only

  WarnOfDamage(result, read);
  WarnOfChoice(result, parts, beats, melody, changes);
  if (tempo.changes > 0)
    Warn(result, "the tempo changes " + Count(tempo.changes, "time", "times") +
                     ": all of the tune plays at " + std::to_string(beats) +
                     " beats per minute");
  if (cut > 0)
    Warn(result, Seconds(static_cast<double>(cut), beats) +
                     " of silence before the first note left out");
  if (options.picture)
    Picture(result, line, parts, read.division, cut);
  result.ok = true;
  return result;
}
