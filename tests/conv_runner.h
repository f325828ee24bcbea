#pragma once

// What the end-to-end tests need to run the built program: the program
// under test, a fresh work folder for each test, and the run's standard
// output, standard error and exit status.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

inline const std::string kTitle = "\nTavolet < > MIDI v1.0 QDT\n\n";
// The program under test: the conv built beside these tests, or another
// build named in CONV_PROGRAM and started through CONV_RUNNER (such as the
// Windows build under Wine, with CONV_WINDOWS set).
inline std::string Program() {
  const char* program = std::getenv("CONV_PROGRAM");
  return program && *program ? program : CONV_PROGRAM;
}

inline bool OnWindows() {
  const char* windows = std::getenv("CONV_WINDOWS");
  return windows && *windows;
}

// Text as printed on Windows, with CR LF line ends, in the form printed
// elsewhere: each CR LF becomes LF, and a LF without its CR is marked so that
// no comparison can pass over it.
inline std::string FromWindowsLines(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      lines += "<LF without CR>";
    lines += text[i];
  }
  return lines;
}

// The program's own name, as it reaches the program.
inline std::string ProgramName() {
  if (!OnWindows())
    return Program();
  std::string name = "Z:" + Program();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The whole of a file of the source tree, as bytes.
inline std::string ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Result {
  std::string out;
  std::string err;
  int status;
};

// Runs a shell command and returns what it printed on standard output.
inline std::string Capture(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "(cannot run " + command + ")";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, n);
  pclose(pipe);
  return text;
}

class Conv : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    std::filesystem::create_directory(root / "work");
  }

  // Runs conv in the work folder with the arguments, after the shell
  // commands of `prefix`; its standard output goes to `outputTo` when one
  // is named (and the result's `out` is then empty).
  Result Run(const std::vector<std::string>& args,
             const std::string& prefix = "", const std::string& outputTo = "") {
    std::filesystem::remove(Path("stdout"));
    std::string command = "cd ";
    command += Quote(Path("work"));
    command += " && ";
    command += prefix;
    command += ' ';
    if (const char* runner = std::getenv("CONV_RUNNER")) {
      command += runner;
      command += ' ';
    }
    command += Quote(Program());
    for (const std::string& arg : args) {
      command += ' ';
      command += Quote(arg);
    }
    command += " >";
    command += outputTo.empty() ? Quote(Path("stdout")) : outputTo;
    command += " 2>";
    command += Quote(Path("stderr"));
    command += " </dev/null";
    int status = std::system(command.c_str());
    Result result{ReadFile("stdout"), ReadFile("stderr"),
                  WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    if (OnWindows()) {
      result.out = FromWindowsLines(result.out);
      result.err = FromWindowsLines(result.err);
    }
    return result;
  }

  void Write(const std::string& name, const std::string& content) {
    WriteFile("work/" + name, content);
  }

  std::string Read(const std::string& name) { return ReadFile("work/" + name); }

  bool Exists(const std::string& name) {
    return std::filesystem::exists(root / "work" / name);
  }

  std::string WorkListing() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(root / "work"))
      names.push_back(
          std::filesystem::relative(entry.path(), root / "work").string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
      text += (text.empty() ? "" : " ") + name;
    return text;
  }

  // Runs one of the tests' Python scripts on a file of the work folder.
  std::string Script(const std::string& script, const std::string& name) {
    return Capture("/usr/bin/python3 " +
                   Quote(std::string(CONV_SOURCE_DIR) + "/tests/" + script) +
                   " " + Quote(Path("work/" + name)) + " 2>&1");
  }

  // What an independent, strict MIDI reader sees in a written file.
  std::string Notes(const std::string& name) {
    return Script("midi_notes.py", name);
  }

  // The listing expected of conv, as derived from that reader's view.
  std::string ListingByAnotherReader(const std::string& name) {
    return Script("midi_listing.py", name);
  }
};

// What only a POSIX system can show: file-size limits, permissions for a
// user other than root, names near the file system's limit, peak memory,
// and standard error on a terminal.
class ConvPosix : public Conv {
 protected:
  // Runs conv in the work folder with standard error on a terminal
  // `columns` wide and standard output discarded, with the environment
  // variables `env` ("NAME=VALUE") set and NO_COLOR, TERM and the locale
  // otherwise unset. Returns what the terminal showed, its line ends as "\n".
  // Given `errorFile`, the two swap: standard output stays on the terminal
  // and standard error goes to that file (a path outside the work folder).
  std::string RunOnTerminal(const std::vector<std::string>& args,
                            const std::vector<std::string>& env,
                            unsigned short columns = 80,
                            const std::string& errorFile = "") {
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0)
      return "(no terminal)";
    if (child == 0) {
      int null = errorFile.empty() ? open("/dev/null", O_WRONLY)
                                   : open(errorFile.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (null < 0 ||
          dup2(null, errorFile.empty() ? STDOUT_FILENO : STDERR_FILENO) < 0 ||
          chdir(Path("work").c_str()) != 0)
        _exit(127);
      for (const char* name :
           {"NO_COLOR", "TERM", "LC_ALL", "LC_CTYPE", "LANG"})
        unsetenv(name);
      for (const std::string& pair : env)
        putenv(const_cast<char*>(pair.c_str()));
      std::vector<char*> argv;
      std::string program = Program();
      argv.push_back(program.data());
      std::vector<std::string> copies(args);
      for (std::string& arg : copies)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    std::string shown;
    char buffer[4096];
    ssize_t n;
    // Reading ends with an error once the child has gone and the terminal
    // has no writer left.
    while ((n = read(terminal, buffer, sizeof buffer)) > 0)
      shown.append(buffer, static_cast<size_t>(n));
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    std::string lines;
    for (char c : shown) {
      if (c != '\r')
        lines += c;
    }
    return lines;
  }
};

// Runs conv as an unprivileged user when the tests run as root, for whom
// file permissions do not bind.
inline std::string Unprivileged() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups"
                        : "";
}
