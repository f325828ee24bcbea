// Fuzz target: any bytes as a MIDI file to list and to turn into a
// ringtone. The sanitizers catch any read outside the data; the listing is
// either the refusal or starts with the header's lines, and no byte of
// input gives more than one line. Every ringtone written converts back
// without an error, and without a warning unless it is one of conv's own
// files that only a warned setting writes, into the very notes chosen.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dump/dump.h"
#include "midi/check.h"
#include "midi/read.h"
#include "ringtone/ringtone.h"
#include "tune/tune.h"

namespace {

void Stop(const char* what, const std::string& detail) {
  (void)std::fprintf(stderr, "%s:\n%s\n", what, detail.c_str());
  std::abort();
}

void CheckListing(const uint8_t* data, size_t size) {
  static TextOut text;
  text.kept.clear();
  ListMidi(data, size, text);
  Flush(text);
  const std::string& listing = text.kept;
  bool refused = listing == "Invalid MIDI file\n";
  bool listed = listing.compare(0, 6, "Type: ") == 0;
  if (!refused && (!listed || listing.size() > 200 + 48 * size))
    Stop("unexpected listing", listing);
}

void CheckRingtone(const uint8_t* data, size_t size) {
  TuneOptions options;
  options.picture = true;
  TuneText tune = RingtoneFromMidi(data, size, options);
  if (!tune.ok) {
    if (tune.error.empty())
      Stop("a failure without a reason", "");
    return;
  }
  Conversion back = ConvertRingtone(
      reinterpret_cast<const uint8_t*>(tune.text.data()), tune.text.size());
  if (!back.ok)
    Stop("the ringtone written does not convert", tune.text + back.error);
  std::string notOwn;
  if (!back.warnings.empty() && !CheckWrittenMidi(data, size, notOwn))
    Stop("the ringtone written draws a warning",
         tune.text + back.warnings[0].message);
  std::vector<uint8_t> file = back.header;
  file.insert(file.end(), back.track.begin(), back.track.end());
  MidiRead read = ReadMidiFile(file.data(), file.size());
  size_t kept = 0;
  while (kept < tune.notes.size() && tune.notes[kept].kept)
    ++kept;
  if (read.notes.size() != kept)
    Stop("the ringtone plays other notes than chosen", tune.text);
  for (size_t i = 0; i < kept; ++i) {
    const TuneNote& chosen = tune.notes[i];
    const MidiNote& played = read.notes[i];
    if (played.start != chosen.start || played.end != chosen.end ||
        played.pitch != chosen.pitch)
      Stop("the ringtone plays a note otherwise than chosen",
           tune.text + " note " + std::to_string(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckListing(data, size);
  CheckRingtone(data, size);
  return 0;
}
