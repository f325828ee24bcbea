// Fuzz target: any bytes as a ringtone text. Whatever is converted must be a
// well-formed MIDI file of the shape this program writes, and must list back
// completely.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dump/dump.h"
#include "midi/check.h"
#include "ringtone/ringtone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> header;
  std::vector<uint8_t> track;
  std::string out;
  std::string error;
  if (!BuildMIDI(data, size, header, track, out, error))
    return 0;
  std::vector<uint8_t> file(header);
  file.insert(file.end(), track.begin(), track.end());
  std::string breach;
  if (!CheckWrittenMIDI(file.data(), file.size(), breach)) {
    (void)std::fprintf(stderr, "malformed MIDI file written: %s\n",
                       breach.c_str());
    std::abort();
  }
  static TextOut text;
  text.kept.clear();
  MIDI_To_Txt(file.data(), file.size(), text);
  Flush(text);
  const std::string& listing = text.kept;
  const std::string end = "End of MTRK\n";
  if (listing.find("Unknown") != std::string::npos ||
      listing.find("Unexpected") != std::string::npos ||
      listing.size() < end.size() ||
      listing.compare(listing.size() - end.size(), end.size(), end) != 0) {
    (void)std::fprintf(stderr, "written file does not list back:\n%s",
                       listing.c_str());
    std::abort();
  }
  return 0;
}
