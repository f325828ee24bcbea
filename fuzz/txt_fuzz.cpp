// Fuzz target: any bytes as a ringtone text. Whatever is converted must be a
// well-formed MIDI file of the shape this program writes, and must list back
// completely. Collecting warnings must not change the conversion; every
// warning's places must lie inside the text in text order, and every
// warning line must have its form, in printable ASCII.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "dump/dump.h"
#include "midi/check.h"
#include "ringtone/ringtone.h"

namespace {

void Fail(const char* what, const std::string& detail) {
  (void)std::fprintf(stderr, "%s:\n%s\n", what, detail.c_str());
  std::abort();
}

// A number of one or more digits without a leading zero at line[i],
// followed by `end`; moves `i` behind `end`.
bool Number(const std::string& line, size_t& i, char end) {
  size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9')
    ++i;
  if (i == digits || line[digits] == '0' || i >= line.size() || line[i] != end)
    return false;
  ++i;
  return true;
}

// One line of a place, in printable ASCII only: "fuzz.txt:LINE:COLUMN:
// warning: MESSAGE [KIND]" for a warning, with KIND the name of `kind`, or
// "fuzz.txt:LINE:COLUMN: note: the same here" for a further place.
bool IsPlaceLine(const std::string& line, bool note, const char* kind) {
  for (char c : line) {
    if (c < 0x20 || c > 0x7E)
      return false;
  }
  const std::string prefix = "fuzz.txt:";
  if (line.compare(0, prefix.size(), prefix) != 0)
    return false;
  size_t i = prefix.size();
  if (!Number(line, i, ':') || !Number(line, i, ':'))
    return false;
  if (note)
    return line.compare(i, std::string::npos, " note: the same here") == 0;
  const std::string warning = " warning: ";
  const std::string end = std::string(" [") + kind + "]";
  return line.compare(i, warning.size(), warning) == 0 &&
         line.size() > i + warning.size() + end.size() &&
         line.compare(line.size() - end.size(), end.size(), end) == 0;
}

void CheckWarnings(const uint8_t* data, size_t size,
                   const std::vector<Warning>& warnings) {
  size_t previous = 0;
  for (const Warning& warning : warnings) {
    if (warning.places.empty() || warning.message.empty() ||
        warning.count < warning.places.size())
      Fail("warning without places or message", warning.message);
    if (warning.places[0].offset < previous)
      Fail("warnings out of text order", warning.message);
    previous = warning.places[0].offset;
    for (size_t i = 0; i < warning.places.size(); ++i) {
      const TextSpan& place = warning.places[i];
      if (place.offset > size || place.length > size - place.offset)
        Fail("warning place outside the text", warning.message);
      if (i > 0 && warning.places[i - 1].offset >= place.offset)
        Fail("warning places out of text order", warning.message);
    }
  }
  std::string lines = FormatWarnings(data, size, "fuzz.txt", warnings);
  // What the lines must be, warning by warning.
  size_t shown = std::min(warnings.size(), kMaxWarningLines);
  size_t at = 0;
  auto next = [&] {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos)
      Fail("warning without a line end", lines.substr(at));
    std::string line = lines.substr(at, end - at);
    at = end + 1;
    return line;
  };
  for (size_t n = 0; n < shown; ++n) {
    const Warning& warning = warnings[n];
    if (!IsPlaceLine(next(), false, KindName(warning.kind)))
      Fail("warning line out of form", lines);
    size_t places = std::min(warning.places.size(), kMaxPlaceLines);
    for (size_t p = 1; p < places; ++p) {
      if (!IsPlaceLine(next(), true, ""))
        Fail("note line out of form", lines);
    }
    if (warning.count > places &&
        next() != "fuzz.txt: note: " + std::to_string(warning.count - places) +
                      " more place" + (warning.count - places == 1 ? "" : "s") +
                      " of this warning left out")
      Fail("places left out miscounted", lines);
  }
  if (warnings.size() > shown) {
    std::string last = next();
    if (last.find("fuzz.txt: warning: ") != 0 ||
        last.find(" left out") == std::string::npos)
      Fail("warnings left out not counted", lines);
  }
  if (at != lines.size())
    Fail("more lines than warnings", lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Conversion c = ConvertRingtone(data, size, ConvertOptions{true, true});
  // Collecting warnings changes nothing of what is built or printed.
  Conversion plain = ConvertRingtone(data, size, ConvertOptions{false, false});
  if (c.ok != plain.ok || c.header != plain.header || c.track != plain.track ||
      c.messages != plain.messages || c.error != plain.error)
    Fail("collecting warnings changed the conversion", c.messages + c.error);
  CheckWarnings(data, size, c.warnings);
  if (!c.ok)
    return 0;
  for (const TextSpan& note : c.notes) {
    if (note.offset > size || note.length > size - note.offset)
      Fail("note place outside the text", std::to_string(note.offset));
  }
  std::vector<uint8_t> file(c.header);
  file.insert(file.end(), c.track.begin(), c.track.end());
  std::string breach;
  if (!CheckWrittenMidi(file.data(), file.size(), breach))
    Fail("malformed MIDI file written", breach);
  static TextOut text;
  text.kept.clear();
  ListMidi(file.data(), file.size(), text);
  Flush(text);
  const std::string& listing = text.kept;
  const std::string end = "End of MTRK\n";
  if (listing.find("Unknown") != std::string::npos ||
      listing.find("Unexpected") != std::string::npos ||
      listing.size() < end.size() ||
      listing.compare(listing.size() - end.size(), end.size(), end) != 0)
    Fail("written file does not list back", listing);
  // Each written note has its place in the text: one note-on and one
  // note-off for each.
  size_t noteOns = 0;
  for (size_t at = listing.find("NoteOn"); at != std::string::npos;
       at = listing.find("NoteOn", at + 1))
    ++noteOns;
  if (noteOns != c.notes.size())
    Fail("note places do not match the notes written",
         std::to_string(noteOns) + " notes, " + std::to_string(c.notes.size()) +
             " places");
  return 0;
}
