#include "tune/text.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kMicrosecondsPerMinute = 60000000;
constexpr uint32_t kSlowestTempo = 0xFFFFFF;  // what a tempo event holds
constexpr uint64_t kWholeTicks = 4 * kTicksPerQuarter;
constexpr size_t kNameBytes = 31;

// The written lengths, in the order a default is preferred when two give
// texts of the same size.
constexpr int32_t kLengths[] = {4, 8, 16, 2, 1, 32};

// The tempo conv writes for a setting of `beats`.
uint32_t TempoOf(int64_t beats) {
  int64_t tempo = kMicrosecondsPerMinute / beats;
  if (tempo < 1)
    return 1;
  return tempo > kSlowestTempo ? kSlowestTempo : static_cast<uint32_t>(tempo);
}

// How a note of `ticks` is written when a note without a length lasts
// `plain`: a length (0 for none) and a dot.
struct Form {
  bool ok;
  int32_t length;
  bool dot;
};
Form NoteForm(uint64_t ticks, uint64_t plain) {
  if (ticks == plain)
    return {true, 0, false};
  if (ticks == plain * 3 / 2)
    return {true, 0, true};
  for (int32_t length : kLengths) {
    uint64_t written = kWholeTicks / static_cast<uint64_t>(length);
    if (ticks == written)
      return {true, length, false};
    if (ticks == written * 3 / 2)
      return {true, length, true};
  }
  return {false, 0, false};
}

bool IsWrittenLength(uint64_t ticks) {
  for (int32_t length : kLengths) {
    if (ticks == kWholeTicks / static_cast<uint64_t>(length))
      return true;
  }
  return false;
}

// The written lengths, from a whole note (index 0) halving to a 32nd.
constexpr int kWrittenCount = 6;
uint64_t WrittenTicks(int index) {
  return kWholeTicks >> index;
}

// A rest as pauses, when a pause without a length lasts `plain`: first
// `plainPauses` of those, which only a default that is no written length
// needs, then the written lengths that make `written` ticks, longest first,
// each as often as it fits. Pauses take no dot.
struct RestPauses {
  bool ok;  // false if no pauses make the rest
  uint64_t plainPauses;
  uint64_t written;
};
RestPauses RestForm(uint64_t ticks, uint64_t plain) {
  if (ticks > kLongestRestTicks)
    return {false, 0, 0};
  uint64_t count = 0;
  if (plain != 0 && !IsWrittenLength(plain)) {
    // Every written length is a multiple of a 32nd: the rest of another
    // default's pauses must leave a multiple of it.
    while (count * plain <= ticks && (ticks - count * plain) % kGridTicks != 0)
      ++count;
    if (count * plain > ticks)
      return {false, 0, 0};
    ticks -= count * plain;
  }
  // The written lengths halve down to a 32nd: they make any multiple of it.
  return {ticks % kGridTicks == 0, count, ticks};
}

int DigitsOf(int32_t value) {
  return value >= 10 ? 2 : 1;
}

// The bytes the pauses of a rest of `ticks` take, separators included, or
// -1 if none make it.
int64_t RestBytes(uint64_t ticks, uint64_t plain) {
  RestPauses rest = RestForm(ticks, plain);
  if (!rest.ok)
    return -1;
  auto bytes = static_cast<int64_t>(2 * rest.plainPauses);
  for (int index = 0; index < kWrittenCount; ++index) {
    uint64_t written = WrittenTicks(index);
    uint64_t count = rest.written / written;
    rest.written -= count * written;
    bytes += static_cast<int64_t>(count) *
             (written == plain ? 2 : 2 + DigitsOf(1 << index));
  }
  return bytes;
}

// What the size of a line's text depends on when its default is a written
// length: how many notes last each written length, plain or dotted, and
// how many pauses of each written length its rests take. Those pauses are
// the same whatever the written default, and a line that one such default
// cannot write no other can either.
struct WrittenTally {
  bool ok = true;  // false when some note or rest has no written form
  uint64_t notes[2][kWrittenCount] = {};  // [dotted][length index]
  uint64_t pauses[kWrittenCount] = {};
};
WrittenTally TallyWritten(const Line& line) {
  WrittenTally tally;
  uint64_t at = 0;
  for (size_t i = 0; i <= line.notes.size() && tally.ok; ++i) {
    bool last = i == line.notes.size();
    uint64_t rest = (last ? line.end : line.notes[i].start) - at;
    if (rest > kLongestRestTicks || rest % kGridTicks != 0) {
      tally.ok = false;
      break;
    }
    // Whole notes as often as they fit, then each shorter length at most
    // once: the bits of the rest counted in 32nds.
    uint64_t grids = rest / kGridTicks;
    tally.pauses[0] += grids >> (kWrittenCount - 1);
    for (int index = 1; index < kWrittenCount; ++index)
      tally.pauses[index] += (grids >> (kWrittenCount - 1 - index)) & 1;
    if (last)
      break;
    const LineNote& note = line.notes[i];
    int found = -1;
    for (int index = 0; index < kWrittenCount && found < 0; ++index) {
      if (note.length == WrittenTicks(index))
        found = index;
      else if (note.length == WrittenTicks(index) * 3 / 2)
        found = kWrittenCount + index;
    }
    if (found < 0)
      tally.ok = false;
    else
      ++tally.notes[found / kWrittenCount][found % kWrittenCount];
    at = note.start + note.length;
  }
  return tally;
}

// The bytes the notes and rests take with the written default `plain`,
// octave digits and separators of notes left out.
int64_t WrittenBytes(const WrittenTally& tally, uint64_t plain) {
  int64_t bytes = 0;
  for (int index = 0; index < kWrittenCount; ++index) {
    uint64_t ticks = WrittenTicks(index);
    bytes += static_cast<int64_t>(tally.pauses[index]) *
             (ticks == plain ? 2 : 2 + DigitsOf(1 << index));
    for (int dotted = 0; dotted < 2; ++dotted) {
      uint64_t count = tally.notes[dotted][index];
      if (count == 0)
        continue;
      Form form = NoteForm(dotted ? ticks * 3 / 2 : ticks, plain);
      bytes +=
          ((form.length ? DigitsOf(form.length) : 0) + (form.dot ? 1 : 0)) *
          static_cast<int64_t>(count);
    }
  }
  return bytes;
}

// The lengths of a line's notes and rests, each once with its count: what
// the size of its text depends on, whatever the default length; needed
// only for the defaults that are no written length.
struct Lengths {
  std::vector<std::pair<uint64_t, uint64_t>> notes;  // ticks, count
  std::vector<std::pair<uint64_t, uint64_t>> rests;
};
void Count(std::vector<std::pair<uint64_t, uint64_t>>& counts, uint64_t ticks) {
  for (auto& [value, count] : counts) {
    if (value == ticks) {
      ++count;
      return;
    }
  }
  counts.emplace_back(ticks, 1);
}
Lengths LengthsOf(const Line& line) {
  Lengths lengths;
  uint64_t at = 0;
  for (const LineNote& note : line.notes) {
    Count(lengths.rests, note.start - at);
    Count(lengths.notes, note.length);
    at = note.start + note.length;
  }
  Count(lengths.rests, line.end - at);
  return lengths;
}

// The bytes the notes and rests take with a default length of `plain`
// ticks, octave digits and separators of notes left out; -1 if some cannot
// be written.
int64_t LengthBytes(const Lengths& lengths, uint64_t plain) {
  int64_t bytes = 0;
  for (auto [ticks, count] : lengths.rests) {
    int64_t rest = RestBytes(ticks, plain);
    if (rest < 0)
      return -1;
    bytes += rest * static_cast<int64_t>(count);
  }
  for (auto [ticks, count] : lengths.notes) {
    Form form = NoteForm(ticks, plain);
    if (!form.ok)
      return -1;
    bytes += ((form.length ? DigitsOf(form.length) : 0) + (form.dot ? 1 : 0)) *
             static_cast<int64_t>(count);
  }
  return bytes;
}

// The default octave: where most notes are, or 10 when a note lies above
// b9, which only an octave of 10 without a digit reaches. Never 0, which
// the reader takes as forgotten.
int32_t DefaultOctave(const Line& line) {
  size_t counts[11] = {};
  for (const LineNote& note : line.notes)
    ++counts[note.pitch / 12];
  if (counts[10] > 0)
    return 10;
  int32_t best = 5;
  for (int32_t octave = 1; octave <= 9; ++octave) {
    if (counts[octave] > counts[best] ||
        (counts[octave] == counts[best] &&
         std::abs(octave - 5) < std::abs(best - 5)))
      best = octave;
  }
  return best;
}

// Lengths are 0 (none written) or 1 to 32, octaves -1 (none written) or 0
// to 9, bodies a pitch or "p": an element takes at most 7 bytes, put
// together here and appended at once.
void AppendElement(std::string& text, const char* body, int32_t length,
                   bool dot, int32_t octave) {
  char element[8];
  size_t size = 0;
  if (!text.empty() && text.back() != ':')
    element[size++] = ',';
  if (length >= 10)
    element[size++] = static_cast<char>('0' + length / 10);
  if (length > 0)
    element[size++] = static_cast<char>('0' + length % 10);
  for (; *body != 0 && size < 5; ++body)
    element[size++] = *body;
  if (dot)
    element[size++] = '.';
  if (octave >= 0)
    element[size++] = static_cast<char>('0' + octave);
  text.append(element, size);
}

void AppendRest(std::string& text, uint64_t ticks, uint64_t plain) {
  if (ticks == 0)
    return;  // the usual case: nothing between two notes
  RestPauses rest = RestForm(ticks, plain);  // checked before writing
  for (uint64_t i = 0; i < rest.plainPauses; ++i)
    AppendElement(text, "p", 0, false, -1);
  for (int index = 0; index < kWrittenCount; ++index) {
    uint64_t written = WrittenTicks(index);
    for (; rest.written >= written; rest.written -= written)
      AppendElement(text, "p", written == plain ? 0 : 1 << index, false, -1);
  }
}

const char* const kPitchNames[12] = {"c",  "c#", "d",  "d#", "e",  "f",
                                     "f#", "g",  "g#", "a",  "a#", "b"};

// `bytes` is the size of the line's lengths and rests, as counted to
// choose the default: with a pitch, octave and separator of each note
// (at most 4 bytes) it gives the room the text needs.
std::string Write(const std::string& name, int32_t beats, int32_t length,
                  const Line& line, int64_t bytes) {
  uint64_t plain = kWholeTicks / static_cast<uint64_t>(length);
  int32_t octave = DefaultOctave(line);
  std::string text = name;
  text += ":d=" + std::to_string(length) + ",o=" + std::to_string(octave) +
          ",b=" + std::to_string(beats) + ":";
  text.reserve(text.size() + static_cast<size_t>(bytes) +
               line.notes.size() * 4 + 2);
  uint64_t at = 0;
  for (const LineNote& note : line.notes) {
    AppendRest(text, note.start - at, plain);
    Form form = NoteForm(note.length, plain);
    int32_t noteOctave = note.pitch / 12;
    AppendElement(text, kPitchNames[note.pitch % 12], form.length, form.dot,
                  noteOctave == octave ? -1 : noteOctave);
    at = note.start + note.length;
  }
  AppendRest(text, line.end - at, plain);
  text += '\n';
  return text;
}

// The first note length or rest that the written lengths alone do not give.
struct Unwritten {
  uint64_t ticks;
  bool note;
};
Unwritten FirstUnwritten(const Line& line) {
  uint64_t at = 0;
  for (const LineNote& note : line.notes) {
    if (!RestForm(note.start - at, kTicksPerQuarter).ok)
      return {note.start - at, false};
    if (!NoteForm(note.length, kTicksPerQuarter).ok)
      return {note.length, true};
    at = note.start + note.length;
  }
  return {line.end - at, false};
}

// The bytes of the UTF-8 character at name[at] (2 to 4), or 1 when no
// such character starts there.
size_t Utf8Length(const std::string& name, size_t at) {
  auto byte = static_cast<unsigned char>(name[at]);
  size_t length = byte >= 0xF0 && byte < 0xF5   ? 4
                  : byte >= 0xE0 && byte < 0xF0 ? 3
                  : byte >= 0xC2 && byte < 0xE0 ? 2
                                                : 1;
  if (length == 1 || name.size() - at < length)
    return 1;
  // The second byte rules out overlong forms, surrogates and characters
  // past U+10FFFF, which are no UTF-8 either.
  auto second = static_cast<unsigned char>(name[at + 1]);
  if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second > 0x9F) ||
      (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second > 0x8F))
    return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(name[at + i]) & 0xC0) != 0x80)
      return 1;
  }
  return length;
}

}  // namespace

int32_t BeatsFor(uint32_t tempo, bool slowest) {
  // Only 60,000,000 / tempo and its neighbours can give the tempo, or come
  // nearest; the first of them that does is the one nearest the file's.
  // Beats past 60,000,000 give no tempo at all, and below 4 only the one
  // held at the slowest.
  int64_t guess = tempo == 0 ? kMicrosecondsPerMinute
                             : int64_t{kMicrosecondsPerMinute} / tempo;
  int64_t lowest = slowest ? 1 : 4;
  int64_t best = 0;
  uint32_t bestMiss = UINT32_MAX;
  for (int64_t beats : {guess, guess + 1, guess - 1}) {
    if (beats < lowest || beats > kMicrosecondsPerMinute)
      continue;
    uint32_t written = TempoOf(beats);
    uint32_t miss = written > tempo ? written - tempo : tempo - written;
    if (miss < bestMiss) {
      best = beats;
      bestMiss = miss;
    }
  }
  if (best == 0)
    best = guess < lowest ? lowest : kMicrosecondsPerMinute;
  return static_cast<int32_t>(best);
}

std::string RingtoneName(const std::string& name) {
  std::string clean;
  for (size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    size_t length = Utf8Length(name, i);
    if (length > 1) {
      clean.append(name, i, length);
      i += length - 1;
    } else if (byte >= 0xA0) {
      // Older files write names in Latin-1: the same letter in UTF-8.
      clean += static_cast<char>(0xC0 | (byte >> 6));
      clean += static_cast<char>(0x80 | (byte & 0x3F));
    } else if (byte >= 0x20 && byte < 0x7F && byte != ':') {
      clean += static_cast<char>(byte);
    }
  }
  size_t first = clean.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  clean = clean.substr(first, clean.find_last_not_of(' ') - first + 1);
  if (clean.size() > kNameBytes) {
    size_t cut = kNameBytes;
    // Step back over the continuation bytes of a character cut in two.
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
      --cut;
    clean.resize(cut);
    clean.erase(clean.find_last_not_of(' ') + 1);
  }
  return clean;
}

std::string RingtoneText(const std::string& name, int32_t beatsPerMinute,
                         const Line& line, bool anyDefault) {
  int32_t best = 0;
  int64_t fewest = -1;
  WrittenTally tally = TallyWritten(line);
  for (int32_t length : kLengths) {
    if (!tally.ok)
      break;
    int64_t bytes =
        WrittenBytes(tally, kWholeTicks / static_cast<uint64_t>(length));
    if (fewest < 0 || bytes < fewest) {
      fewest = bytes;
      best = length;
    }
  }
  if (best == 0 && anyDefault) {
    // Only a default length of its own writes such a line: the one the
    // text it came from had, which the shortest text finds again. The
    // first length or rest that no written length gives rules out most
    // defaults at once.
    Lengths lengths = LengthsOf(line);
    Unwritten first = FirstUnwritten(line);
    for (int32_t length = 3; length <= 1921; ++length) {  // 1921: no ticks
      uint64_t plain = kWholeTicks / static_cast<uint64_t>(length);
      if (IsWrittenLength(plain) ||
          (first.note ? !NoteForm(first.ticks, plain).ok
                      : !RestForm(first.ticks, plain).ok))
        continue;
      int64_t bytes =
          LengthBytes(lengths, kWholeTicks / static_cast<uint64_t>(length));
      if (bytes >= 0 && (fewest < 0 || bytes < fewest)) {
        fewest = bytes;
        best = length;
      }
    }
  }
  if (best == 0)
    return "";
  return Write(name, beatsPerMinute, best, line, fewest);
}
