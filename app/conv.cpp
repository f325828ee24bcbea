// conv: converts a Tavolet ringtone text into a MIDI file, or lists what a
// MIDI file holds. The direction is chosen by the input's extension.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/files.h"
#include "dump/dump.h"
#include "ringtone/ringtone.h"

namespace {

const char kTitle[] = "\nTavolet < > MIDI v1.0 QDT\n\n";
const char kUsage[] =
    "Converts Tavolet (TXT) files to Harmodesk (MID)\n"
    "   By the conv developers\n"
    "   Questions and reports: see README\n"
    "   Home: see README\n"
    "\n"
    "Usage: %s [input]\n";

// An argument beginning with '-' asks for the usage; one beginning with '/'
// does too, unless a file of that name exists (an absolute path).
bool UsageWanted(int argc, char** argv) {
  if (argc < 2)
    return true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-')
      return true;
    if (argv[i][0] == '/' && !PathExists(argv[i]))
      return true;
  }
  return false;
}

// A failed write shows in standard output's error indicator, which Finish
// checks once at the end.
void Print(const std::string& text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

// Reports a failure on standard error as one line; returns the exit status.
// Standard error is the last place to report to, so its own failure goes
// unreported.
int Fail(const std::string& reason) {
  (void)std::fflush(stdout);
  (void)std::fprintf(stderr, "conv: %s\n", reason.c_str());
  return 1;
}

// Flushes standard output; a failure to write it is a failure of the run.
// Otherwise writes the warnings, lines of their own, to standard error.
int Finish(int status, const std::string& warnings = "") {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    return Fail(std::string("standard output: ") + std::strerror(errno));
  if (!warnings.empty())
    (void)std::fputs(warnings.c_str(), stderr);  // nowhere left to report to
  return status;
}

// Ends a run whose input has an extension that names no direction.
int NothingDone(std::string_view name, std::string_view why) {
  std::string warning = "conv: ";
  warning += name;
  warning += ": warning: nothing done: ";
  warning += why;
  warning += '\n';
  return Finish(0, warning);
}

}  // namespace

int main(int argc, char** argv) {
  (void)std::fputs(kTitle, stdout);  // checked by Finish, as in Print
  if (UsageWanted(argc, argv)) {
    std::printf(kUsage, argc > 0 ? argv[0] : "conv");
    return Finish(1);
  }

  const char* inName = argv[1];
  std::vector<uint8_t> data;
  std::string error;
  if (!LoadFileAt(inName, data, error))
    return Fail(std::string(inName) + ": " + error);

  std::string_view in(inName);
  size_t extension = FindExtension(in);
  if (extension == std::string::npos)
    return NothingDone(in, in.rfind('.') == 0 && in.find('/') == in.npos
                               ? "a '.' at the start of the name does not "
                                 "begin an extension"
                               : "the name has no extension .txt or .mid");
  std::string_view given = in.substr(extension);
  bool toText = EqualIgnoringCase(given, "MID");
  if (!toText && !EqualIgnoringCase(given, "TXT"))
    return NothingDone(in, "the extension is neither .txt nor .mid");
  // The output name is the input's with the other extension, in capitals.
  std::string out;
  out.reserve(2 * in.size() + 256);
  out += "Convert ";
  out += in;
  out += " to ";
  size_t outNameAt = out.size();
  out += in.substr(0, extension);
  out += toText ? "TXT" : "MID";
  out += '\n';
  if (toText) {
    Print(out);
    static TextOut listing;  // static: its 64 KB buffer costs nothing to set up
    listing.file = stdout;
    MIDI_To_Txt(data.data(), data.size(), listing);
    Flush(listing);
  } else {
    std::string outName = out.substr(outNameAt, out.size() - outNameAt - 1);
    std::string warnings;
    bool converted = Txt_To_MIDI(data.data(), data.size(), in, outName, out,
                                 error, warnings);
    Print(out);
    if (!converted)
      return Fail(error);
    return Finish(0, warnings);
  }
  return Finish(0);
}
