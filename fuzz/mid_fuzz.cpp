// Fuzz target: any bytes as a MIDI file to list. The sanitizers catch any
// read outside the data; the listing is either the refusal or starts with
// the header's lines, and no byte of input gives more than one line.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dump/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TextOut text;
  text.kept.clear();
  ListMidi(data, size, text);
  Flush(text);
  const std::string& listing = text.kept;
  bool refused = listing == "Invalid MIDI file\n";
  bool listed = listing.compare(0, 6, "Type: ") == 0;
  if (!refused && (!listed || listing.size() > 200 + 48 * size)) {
    (void)std::fprintf(stderr, "unexpected listing:\n%s", listing.c_str());
    std::abort();
  }
  return 0;
}
