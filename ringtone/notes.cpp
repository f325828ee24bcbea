// Translation of the notes: each element the lexer decides becomes its MIDI
// events; an unusual one is handed to the warnings as it was decided.

#include <algorithm>

#include "midi/contract.h"
#include "midi/layout.h"
#include "midi/varlen.h"
#include "ringtone/lexer.h"
#include "ringtone/reader.h"
#include "ringtone/report.h"
#include "ringtone/ringtone.h"

// b# sounds as b and e# as f; h is the note above b.
const int32_t kNoteOffsets[16] = {9, 10, 11, 11, 0, 1, 2,  3,
                                  4, 5,  5,  6,  7, 8, 12, 13};

namespace {

// Writes the note's on and off events at the cursor `out`, which has room
// for kMaxNoteBytes, after the rest before it.
CONV_INLINE void WriteNote(int64_t note, uint64_t& rest, uint32_t ticks,
                           uint8_t*& out) {
  uint8_t* start = out;
  int deltaBytes = WriteVarLen(static_cast<uint32_t>(rest), out);
  out[0] = kNoteOn;
  out[1] = static_cast<uint8_t>(note);
  out[2] = kVelocity;
  out += 3;
  int lengthBytes = WriteVarLen(ticks, out);
  out[0] = kNoteOff;
  out[1] = static_cast<uint8_t>(note);
  out[2] = kVelocity;
  out += 3;
  CONV_EXPECT(deltaBytes > 0 && lengthBytes > 0 &&
              static_cast<size_t>(out - start) <= kMaxNoteBytes);
  rest = 0;
}

// Why the note at text[pos] cannot be written after `rest` ticks of rest.
CONV_COLD std::string WhyUnwritable(const uint8_t* text, size_t size,
                                    size_t pos, NoteDefaults defaults,
                                    uint64_t rest) {
  const Element e = LexAt(text, size, pos, defaults);
  int64_t note = NoteOf(e);
  if (note < 0 || note > 127) {
    std::string name(1, static_cast<char>(text[e.letterAt]));
    if (e.index % 2)
      name += '#';
    return "note " + name + " in octave " + std::to_string(e.octave) +
           " is outside the MIDI range";
  }
  if (rest > kMaxVarLen)
    return "a rest of " + std::to_string(rest) +
           " ticks before a note is too long for a MIDI delta time";
  return "";
}

// Hands the unusual element at text[pos] to its warning, lexed again here
// by the same lexer, off the translation's path: so the loop keeps in its
// registers none of the facts only a warning reads.
CONV_COLD void ReportUnusual(Report& report, size_t pos) {
  const Element e = LexAt(report.text, report.size, pos, report.defaults);
  if (e.kind == ElementKind::kNote)
    ReportNote(report, e);
  else if (e.kind == ElementKind::kPause)
    ReportPause(report, e);
  else
    ReportPassedOver(report, e);
}

// How reading an element went.
enum class Step : uint8_t {
  kRead,        // translated; `pos` is at the next element
  kUnwritable,  // the note cannot be written where it is
  kNotesEnd,    // a carriage return: the notes end here
};

// Reads and translates one element: what the loop of TranslateNotes does
// for each. Leaves `pos` and `rest` as they were when the note cannot be
// written (WhyUnwritable says why) and `pos` at a carriage return. A
// carriage return is never part of an element, so only an element that is
// none looks for one.
template <bool kChecked>
CONV_INLINE Step TranslateElement(const uint8_t* text, size_t size, size_t& pos,
                                  uint8_t*& out, uint64_t& rest,
                                  NoteDefaults defaults, Report* report,
                                  std::vector<TextSpan>* notePlaces) {
  Element e = LexElement<kChecked>(text, size, pos, defaults);
  if (e.kind == ElementKind::kNote) {
    if (Unusual(e) && report != nullptr) [[unlikely]]
      ReportUnusual(*report, pos);
    int64_t note = NoteOf(e);
    if (note < 0 || note > 127 || rest > kMaxVarLen) [[unlikely]]
      return Step::kUnwritable;  // the caller says why, from `pos` and `rest`
    if (notePlaces != nullptr) [[unlikely]]
      notePlaces->push_back({pos, std::min(e.separatorAt, size) - pos});
    WriteNote(note, rest, e.ticks, out);
    pos = e.next;
    return Step::kRead;
  }
  if (e.kind == ElementKind::kPause) {
    rest += e.ticks;
    if (Unusual(e) && report != nullptr) [[unlikely]]
      ReportUnusual(*report, pos);
  } else {
    if (text[pos] == '\r')
      return Step::kNotesEnd;
    if (report != nullptr) [[unlikely]]
      ReportUnusual(*report, pos);
  }
  pos = e.next;
  return Step::kRead;
}

}  // namespace

DefaultsUsed UsesOfDefaults(const uint8_t* text, size_t size, size_t from,
                            size_t to, NoteDefaults defaults) {
  DefaultsUsed used;
  for (size_t pos = from; pos < to && !(used.octave && used.length);) {
    Element e = LexAt(text, size, pos, defaults);
    if (e.kind != ElementKind::kNone && e.letterAt == pos)
      used.length = true;
    if (e.kind == ElementKind::kNote && !e.octaveWritten)
      used.octave = true;
    pos = e.next > pos ? e.next : pos + 1;
  }
  return used;
}

ElementRead TranslateOneElement(const uint8_t* text, size_t size, size_t pos,
                                NoteDefaults defaults, uint64_t pendingRest,
                                uint8_t* out) {
  ElementRead read{0, pos, pendingRest, ""};
  uint8_t* start = out;
  Step step = TranslateElement<true>(
      text, size, read.next, out, read.pendingRest, defaults, nullptr, nullptr);
  if (step == Step::kUnwritable) {
    read.written = -1;
    read.error = WhyUnwritable(text, size, pos, defaults, pendingRest);
  } else if (step == Step::kNotesEnd) {
    ++read.next;  // taken alone, a carriage return is passed over
  } else {
    read.written = static_cast<int>(out - start);
  }
  return read;
}

NotesRead TranslateNotes(const uint8_t* text, size_t size, size_t pos,
                         NoteDefaults defaults, TrackBytes& track,
                         Report* report, std::vector<TextSpan>* notePlaces,
                         const FileSink* sink) {
  NotesRead read;
  if (report != nullptr)
    report->defaults = defaults;
  uint64_t rest = 0;
  size_t used = track.size();
  Step step = Step::kRead;
  while (step == Step::kRead && pos < size) {
    // Grow the track by a block, or by what the rest of the text can still
    // write if that is less (an element of two bytes writes at most
    // kMaxNoteBytes), then fill that room while an element surely fits.
    size_t most = (size - pos) / 2 * kMaxNoteBytes + kMaxNoteBytes;
    track.resize(used + std::min(kTrackBlock, most));
    uint8_t* out = track.data() + used;
    const uint8_t* last = track.data() + track.size() - kMaxNoteBytes;
    // An element writes at most kMaxNoteBytes / 2 bytes for each byte it
    // reads, so up to `stop` every element has room, and away from the end
    // of the data no byte it reads needs its own check: one comparison for
    // both, while the room lasts.
    const size_t safe = size > kLongestElement ? size - kLongestElement : 0;
    while (step == Step::kRead && out <= last && pos < safe) {
      const size_t stop = std::min(
          safe,
          pos + static_cast<size_t>(last - out) / (kMaxNoteBytes / 2) + 1);
      while (pos < stop && (step = TranslateElement<false>(
                                text, size, pos, out, rest, defaults, report,
                                notePlaces)) == Step::kRead) {
      }
    }
    while (step == Step::kRead && out <= last && pos < size &&
           (step = TranslateElement<true>(text, size, pos, out, rest, defaults,
                                          report, notePlaces)) == Step::kRead) {
    }
    if (step == Step::kUnwritable) {
      read.ok = false;
      read.error = WhyUnwritable(text, size, pos, defaults, rest);
    }
    CONV_EXPECT(out <= track.data() + track.size());
    used = static_cast<size_t>(out - track.data());
    if (sink != nullptr && used >= kSinkStretch) {
      sink->append(sink->context, track.data(), used);
      read.handedOut += used;
      used = 0;
    }
  }
  track.resize(used);
  read.pendingRest = rest;
  read.end = pos;
  if (read.ok && report != nullptr && pos < size)
    ReportNotesEnd(*report, pos);
  return read;
}
