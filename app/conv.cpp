// conv: converts a Tavolet ringtone text into a MIDI file, or lists what a
// MIDI file holds. The direction is chosen by the input's extension.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/diagnostics.h"
#include "app/files.h"
#include "dump/dump.h"
#include "midi/check.h"
#include "platform/terminal.h"
#include "platform/write.h"
#include "ringtone/ringtone.h"
#include "tune/tune.h"

namespace {

#ifdef _WIN32
constexpr const char* kFolderSeparators = "/\\:";
#else
constexpr const char* kFolderSeparators = "/";
#endif

const char kTitle[] = "\nTavolet < > MIDI v1.0 QDT\n\n";
const char kUsage[] =
    "Converts Tavolet (TXT) files to Harmodesk (MID)\n"
    "   By the conv developers\n"
    "   Questions and reports: see README\n"
    "   Home: see README\n"
    "\n"
    "Usage: %s [input]\n";

// What the command line asks for.
struct Arguments {
  std::vector<const char*> files;
  uint32_t track = 0;    // --track=N, 0 when not given
  uint32_t channel = 0;  // --channel=N
  bool usage = false;
  const char* missing = nullptr;  // an absolute path that names nothing
  std::string wrong;              // why an option's value cannot be used
};

// The value of `--name=N` in `argument`, from 1 to `most`; false if the
// argument is not that option.
bool OptionValue(const char* argument, std::string_view name, uint32_t most,
                 uint32_t& value, std::string& wrong) {
  std::string_view given(argument);
  if (given.size() < name.size() + 1 || given.substr(0, name.size()) != name ||
      given[name.size()] != '=')
    return false;
  std::string_view digits = given.substr(name.size() + 1);
  uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || number > most) {
      number = 0;
      break;
    }
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number < 1 || number > most)
    wrong = std::string(given) + ": give a number from 1 to " +
            std::to_string(most);
  value = static_cast<uint32_t>(number);
  return true;
}

// Reads the command line. An argument beginning with '-' asks for the usage
// unless it is --track=N or --channel=N; one beginning with '/' does too,
// unless a file of that name exists (an absolute path).
Arguments ReadArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') {
      arguments.files.push_back(argv[i]);
    } else if (!OptionValue(argv[i], "--track", 65535, arguments.track,
                            arguments.wrong) &&
               !OptionValue(argv[i], "--channel", 16, arguments.channel,
                            arguments.wrong)) {
      arguments.usage = true;
    }
  }
  if (arguments.files.empty())
    arguments.usage = true;
  for (const char* file : arguments.files) {
    if (!arguments.usage && file[0] == '/' && !PathExists(file)) {
      arguments.missing = file;
      arguments.usage = true;
    }
  }
  return arguments;
}

// Why writing standard output first failed, or 0: kept when it fails, as
// the work after it may change errno before the failure is reported.
int outputError = 0;

void NoteOutputError() {
  if (outputError == 0)
    outputError = errno != 0 ? errno : EIO;
}

// A failed write shows in standard output's error indicator, which Finish
// checks once at the end.
void Print(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    NoteOutputError();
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
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    NoteOutputError();
    return Fail(std::string("standard output: ") + std::strerror(outputError));
  }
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
std::string WarningLines(std::span<const uint8_t> data, std::string_view name,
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

// The name of the file without its folder and extension.
std::string StemOf(std::string_view name, size_t extension) {
  std::string_view stem = name.substr(0, extension - 1);
  size_t slash = stem.find_last_of(kFolderSeparators);
  return std::string(slash == stem.npos ? stem : stem.substr(slash + 1));
}

// A MIDI file that conv did not write is the user's own piece: a ringtone
// never replaces it.
bool IsOthersMidi(const std::string& name) {
  LoadedFile file = LoadFile(name.c_str());
  if (!file.error.empty() || file.size < 4 ||
      std::memcmp(file.bytes.get(), "MThd", 4) != 0)
    return false;
  std::string error;
  return !CheckWrittenMidi(file.bytes.get(), file.size, error);
}

// Lists the MIDI file, then writes the ringtone of its tune under a name
// that no file has yet.
int ListAndWriteTune(std::span<const uint8_t> data, std::string_view in,
                     const std::string& outName, const Arguments& arguments,
                     size_t extension) {
  Print(Announce(in, outName, ""));
  static TextOut listing;  // static: its 64 KB buffer costs nothing to set up
  listing.file = stdout;
  ListMidi(data.data(), data.size(), listing);
  Flush(listing);
  // The ringtone is written even when the listing cannot be: the failure
  // to report is told once the work is done, with its own reason.
  if (std::ferror(stdout) || std::fflush(stdout) != 0)
    NoteOutputError();
  int listingError = outputError;
  TuneOptions options;
  options.track = arguments.track;
  options.channel = arguments.channel;
  options.fileName = StemOf(in, extension);
  TuneText tune = RingtoneFromMidi(data.data(), data.size(), options);
  if (!tune.ok)
    return Fail(std::string(in) + ": " + tune.error);
  WriteResult written = WriteFileAtomic(
      outName,
      {{reinterpret_cast<const uint8_t*>(tune.text.data()), tune.text.size()}},
      Existing::kKeep);
  if (!written.ok && written.exists)
    return Fail(outName +
                ": not written: a file of that name is already there (where "
                "letter case is ignored, in any case), and conv replaces "
                "none; move it away to write the ringtone");
  if (!written.ok)
    return Fail(outName + ": " + written.error);
  if (listingError != 0)
    return Fail(std::string("standard output: ") + std::strerror(listingError));
  std::string lines;
  for (const std::string& warning : tune.warnings)
    lines += std::string(in) + ": warning: " + warning + "\n";
  return Finish(0, lines);
}

}  // namespace

int main(int argc, char** argv) {
  (void)std::fputs(kTitle, stdout);  // checked by Finish, as in Print
  Arguments arguments = ReadArguments(argc, argv);
  if (arguments.usage) {
    std::printf(kUsage, argc > 0 ? argv[0] : "conv");
    if (arguments.missing != nullptr) {
      int status = Finish(1);
      Say(std::string("conv: ") + arguments.missing + ": " +
          std::strerror(ENOENT) + "\n");
      return status;
    }
    return Finish(1);
  }
  if (!arguments.wrong.empty())
    return Fail(arguments.wrong);

  const char* inName = arguments.files[0];
  std::string_view in(inName);
  size_t extension = FindExtension(in);
  bool listed = extension != std::string::npos &&
                EqualIgnoringCase(in.substr(extension), "MID");
  if (arguments.files.size() > 1)
    Say(std::string("conv: warning: only ") + inName +
        " is converted: conv takes one file; convert several with a loop\n");
  if ((arguments.track != 0 || arguments.channel != 0) && !listed)
    return Fail(std::string(inName) +
                ": --track and --channel choose the part of a MIDI file "
                "that becomes a ringtone; this is no .mid file");
  LoadedFile file = LoadFile(inName);
  if (!file.error.empty())
    return Fail(std::string(inName) + ": " + file.error);
  const std::span<const uint8_t> data(file.bytes.get(), file.size);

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
  if (toText)
    return ListAndWriteTune(data, in, outName, arguments, extension);
  // The file is written as it is made, so that a large one is never held
  // whole; it takes its name only once all is well. A file that cannot be
  // written is reported after what the conversion has to say.
  FileBeingMade out;
  out.name = outName;
  const FileSink sink = SinkInto(out);
  Conversion conversion =
      ConvertRingtone(data.data(), data.size(),
                      {.adviseLargeBuffer = AdviseLargeBuffer, .sink = &sink});
  Print(Announce(in, outName, conversion.messages));
  if (!conversion.ok) {
    Drop(out);
    return Fail(std::string(in) + ": " + conversion.error);
  }
  if (IsOthersMidi(outName)) {
    Drop(out);
    return Fail(outName +
                ": not replaced: a MIDI file that conv did not write, such "
                "as your own piece; move it away to write the ringtone's");
  }
  WriteResult written = PutInPlace(out);
  if (!written.ok)
    return Fail(outName + ": " + written.error);
  return Finish(0, WarningLines(data, in, conversion.warnings,
                                conversion.warningsLeftOut));
}
