// conv: converts a Tavolet ringtone text into a MIDI file, or lists what a
// MIDI file holds. The direction is chosen by the input's extension.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/diagnostics.h"
#include "app/files.h"
#include "dump/dump.h"
#include "platform/terminal.h"
#include "platform/write.h"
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

// Why the usage is shown, if it is: an argument beginning with '-' asks
// for it; one beginning with '/' does too, unless a file of that name
// exists (an absolute path), and then `missing` names it.
bool UsageWanted(int argc, char** argv, const char*& missing) {
  missing = nullptr;
  if (argc < 2)
    return true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-')
      return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '/' && !PathExists(argv[i])) {
      missing = argv[i];
      return true;
    }
  }
  return false;
}

// A failed write shows in standard output's error indicator, which Finish
// checks once at the end.
void Print(const std::string& text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

// Writes to standard error, the last place to report to, so that its own
// failure goes unreported.
void Say(const std::string& text) {
  (void)std::fflush(stdout);
  (void)std::fputs(text.c_str(), stderr);
}

// Reports a failure on standard error as one line; returns the exit status.
int Fail(const std::string& reason) {
  Say("conv: " + reason + "\n");
  return 1;
}

// Flushes standard output; a failure to write it is a failure of the run.
// Otherwise writes the warnings, lines of their own, to standard error.
int Finish(int status, const std::string& warnings = "") {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    return Fail(std::string("standard output: ") + std::strerror(errno));
  if (!warnings.empty())
    Say(warnings);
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

// The "Convert" line, and the messages of the conversion after it.
std::string Announce(std::string_view in, std::string_view out,
                     std::string_view messages) {
  std::string text;
  text.reserve(in.size() + out.size() + messages.size() + 16);
  text += "Convert ";
  text += in;
  text += " to ";
  text += out;
  text += '\n';
  text += messages;
  return text;
}

// How warnings are shown: with excerpts and colours for a person at a
// terminal, as plain lines for editors, pipes and files.
std::string WarningLines(const std::vector<uint8_t>& data,
                         std::string_view name,
                         const std::vector<Warning>& warnings,
                         uint64_t leftOut) {
  if (warnings.empty())
    return "";
  Terminal terminal = StandardErrorTerminal();
  if (!terminal.isTerminal)
    return FormatWarnings(data.data(), data.size(), name, warnings, nullptr,
                          leftOut);
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  Excerpts excerpts;
  excerpts.width = terminal.width;
  excerpts.utf8 = terminal.utf8;
  excerpts.colour = terminal.escapes &&
                    (noColour == nullptr || *noColour == '\0') &&
                    (term == nullptr || std::strcmp(term, "dumb") != 0);
  return FormatWarnings(data.data(), data.size(), name, warnings, &excerpts,
                        leftOut);
}

}  // namespace

int main(int argc, char** argv) {
  (void)std::fputs(kTitle, stdout);  // checked by Finish, as in Print
  const char* missing = nullptr;
  if (UsageWanted(argc, argv, missing)) {
    std::printf(kUsage, argc > 0 ? argv[0] : "conv");
    if (missing != nullptr) {
      int status = Finish(1);
      Say(std::string("conv: ") + missing + ": " + std::strerror(ENOENT) +
          "\n");
      return status;
    }
    return Finish(1);
  }

  const char* inName = argv[1];
  if (argc > 2) {
    size_t at = FindExtension(inName);
    bool listed = at != std::string::npos &&
                  EqualIgnoringCase(std::string_view(inName).substr(at), "MID");
    Say(std::string("conv: warning: only ") + inName +
        (listed ? " is listed" : " is converted") +
        ": conv takes one file; convert several with a loop\n");
  }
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
  std::string outName(in.substr(0, extension));
  outName += toText ? "TXT" : "MID";
  if (toText) {
    Print(Announce(in, outName, ""));
    static TextOut listing;  // static: its 64 KB buffer costs nothing to set up
    listing.file = stdout;
    ListMidi(data.data(), data.size(), listing);
    Flush(listing);
    return Finish(0);
  }
  Conversion conversion = ConvertRingtone(
      data.data(), data.size(), {.adviseLargeBuffer = AdviseLargeBuffer});
  Print(Announce(in, outName, conversion.messages));
  if (!conversion.ok)
    return Fail(std::string(in) + ": " + conversion.error);
  if (!WriteFileAtomic(outName,
                       {{conversion.header.data(), conversion.header.size()},
                        {conversion.track.data(), conversion.track.size()}},
                       error))
    return Fail(outName + ": " + error);
  return Finish(0, WarningLines(data, in, conversion.warnings,
                                conversion.warningsLeftOut));
}
