// Fuzz target: any bytes as a ringtone text. Whatever is converted must be a
// well-formed MIDI file of the shape this program writes, and must list back
// completely. Collecting warnings must not change the conversion, and every
// warning line must have its form, in printable ASCII.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dump/dump.h"
#include "midi/check.h"
#include "ringtone/ringtone.h"

namespace {

void Fail(const char* what, const std::string& detail) {
  (void)std::fprintf(stderr, "%s:\n%s\n", what, detail.c_str());
  std::abort();
}

// One warning line: "conv: fuzz.txt:LINE:COLUMN: warning: MESSAGE", or the
// line that counts those left out, in printable ASCII only.
bool IsWarningLine(const std::string& line) {
  for (char c : line) {
    if (c < 0x20 || c > 0x7E)
      return false;
  }
  const std::string prefix = "conv: fuzz.txt:";
  if (line.compare(0, prefix.size(), prefix) != 0)
    return false;
  size_t i = prefix.size();
  for (int number = 0; number < 2; ++number) {
    size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
      ++i;
    if (i == digits || line[digits] == '0' || i >= line.size() ||
        line[i] != ':')
      return false;
    ++i;
  }
  const std::string warning = " warning: ";
  return line.compare(i, warning.size(), warning) == 0 &&
         line.size() > i + warning.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> header;
  std::vector<uint8_t> track;
  std::string out;
  std::string error;
  Warnings warnings;
  bool built = BuildMIDI(data, size, header, track, out, error, &warnings);

  // Collecting warnings changes nothing of what is built or printed.
  std::vector<uint8_t> plainHeader;
  std::vector<uint8_t> plainTrack;
  std::string plainOut;
  std::string plainError;
  bool plainBuilt =
      BuildMIDI(data, size, plainHeader, plainTrack, plainOut, plainError);
  if (built != plainBuilt || header != plainHeader || track != plainTrack ||
      out != plainOut || error != plainError)
    Fail("collecting warnings changed the conversion", out + error);

  std::string lines = FormatWarnings(data, size, "fuzz.txt", warnings);
  size_t count = 0;
  for (size_t start = 0; start < lines.size(); ++count) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos)
      Fail("warning without a line end", lines.substr(start));
    std::string line = lines.substr(start, end - start);
    bool leftOut = count == kMaxWarningLines &&
                   line.find("conv: fuzz.txt: warning: ") == 0 &&
                   line.find(" left out") != std::string::npos;
    if (!leftOut && (count >= kMaxWarningLines || !IsWarningLine(line)))
      Fail("warning line out of form", line);
    start = end + 1;
  }
  if (!built)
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
