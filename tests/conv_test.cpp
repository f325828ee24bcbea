// End-to-end tests: the built program run on small files in a fresh folder.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "midi/check.h"
#include "tests/conv_runner.h"
#include "tests/test_util.h"
#include "tests/tune.h"

namespace {

TEST_F(Conv, ConvertsARingtoneIntoAMidiFileBesideIt) {
  Write("tune.txt", kTuneText);
  Result r = Run({"tune.txt"});
  EXPECT_EQ(kTitle +
                "Convert tune.txt to tune.MID\nName: Tune\n"
                "BPM: 120, dur = 4, scale = 5\n",
            r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read("tune.MID"))));
  EXPECT_EQ(kTuneNotes, Notes("tune.MID"));
  EXPECT_EQ("tune.MID tune.txt", WorkListing());
}

TEST_F(Conv, ListsAMidiFileWithoutWritingAnything) {
  std::vector<uint8_t> bytes = Bytes(kTuneBytes);
  Write("song.Mid", std::string(bytes.begin(), bytes.end()));
  Result r = Run({"song.Mid"});
  EXPECT_EQ(kTitle + "Convert song.Mid to song.TXT\n" + kTuneListing, r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("song.Mid", WorkListing());
}

TEST_F(Conv, ChoosesTheDirectionByTheLastExtension) {
  std::filesystem::create_directories(dir_ / "work" / "sub");
  std::filesystem::create_directories(dir_ / "work" / "dir.txt");
  // A '\\' separates folders on Windows only; elsewhere it is part of a name.
  const char* backslashFile = OnWindows() ? "sub/w.TXT" : "sub\\w.TXT";
  const char* backslashOutput = OnWindows() ? "sub/w.MID" : "sub\\w.MID";
  const struct {
    const char* file;      // the input file, as the folder holds it
    const char* argument;  // the name given to conv
    const char* convert;   // the Convert line's names, or "" for none
    const char* written;   // the output file, or "" for none
    const char* why;       // why nothing was done, or "" when it was
  } cases[] = {
      {"tune.TxT", "tune.TxT", "tune.TxT to tune.MID", "tune.MID", ""},
      {"a.b.txt", "a.b.txt", "a.b.txt to a.b.MID", "a.b.MID", ""},
      {"dot.txt", "./dot.txt", "./dot.txt to ./dot.MID", "dot.MID", ""},
      {"sub/.txt", "sub/.txt", "sub/.txt to sub/.MID", "sub/.MID", ""},
      {"sub/x.y.TXT", "sub/x.y.TXT", "sub/x.y.TXT to sub/x.y.MID",
       "sub/x.y.MID", ""},
      {backslashFile, "sub\\w.TXT", "sub\\w.TXT to sub\\w.MID", backslashOutput,
       ""},
      {".txt", ".txt", "", "",
       "a '.' at the start of the name does not begin an extension"},
      {"song", "song", "", "", "the name has no extension .txt or .mid"},
      // A '.' at the start of a folder's name, not of the file's.
      {"song", "./song", "", "", "the name has no extension .txt or .mid"},
      {"song.wav", "song.wav", "", "",
       "the extension is neither .txt nor .mid"},
      {"song.midi", "song.midi", "", "",
       "the extension is neither .txt nor .mid"},
      {"song.txt2", "song.txt2", "", "",
       "the extension is neither .txt nor .mid"},
      {"dir.txt/tune", "dir.txt/tune", "", "",
       "the extension is neither .txt nor .mid"},
  };
  for (const auto& c : cases) {
    Write(c.file, kTuneText);
    std::string before = WorkListing();
    Result r = Run({c.argument});
    std::string expected = kTitle;
    if (*c.convert)
      expected += "Convert " + std::string(c.convert) +
                  "\nName: Tune\nBPM: 120, dur = 4, scale = 5\n";
    EXPECT_EQ(expected, r.out) << c.argument;
    EXPECT_EQ(*c.why ? "conv: " + std::string(c.argument) +
                           ": warning: nothing done: " + c.why + "\n"
                     : "",
              r.err)
        << c.argument;
    EXPECT_EQ(0, r.status) << c.argument;
    if (*c.written) {
      EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read(c.written)))) << c.argument;
      std::filesystem::remove(dir_ / "work" / c.written);
    }
    EXPECT_EQ(before, WorkListing()) << c.argument;
  }
}

TEST_F(Conv, ShowsTheUsageWhenAsked) {
  Write("tune.txt", kTuneText);
  const std::string usage = kTitle +
                            "Converts Tavolet (TXT) files to Harmodesk (MID)\n"
                            "   By the conv developers\n"
                            "   Questions and reports: see README\n"
                            "   Home: see README\n"
                            "\n"
                            "Usage: " +
                            ProgramName() + " [input]\n";
  const struct {
    std::vector<std::string> args;
    std::string err;  // an absolute path that names nothing is said to
  } cases[] = {
      {{}, ""},
      {{"-h"}, ""},
      {{"tune.txt", "-x"}, ""},
      {{"tune.txt", "/x"}, "conv: /x: No such file or directory\n"},
      {{"/no/such/file.txt"},
       "conv: /no/such/file.txt: No such file or directory\n"},
      {{"-", "/no/such/file.txt"}, ""},
      {{"-"}, ""},
  };
  for (const auto& c : cases) {
    Result r = Run(c.args);
    std::string args;
    for (const std::string& arg : c.args)
      args += arg + " ";
    EXPECT_EQ(usage, r.out) << args;
    EXPECT_EQ(c.err, r.err) << args;
    EXPECT_EQ(1, r.status) << args;
  }
  EXPECT_EQ("tune.txt", WorkListing());
}

TEST_F(Conv, ConvertsAbsolutePathsAndSaysFurtherArgumentsAreNotUsed) {
  Write("tune.txt", kTuneText);
  Write("other.txt", kTuneText);
  std::string absolute = Path("work/tune.txt");
  Result r = Run({absolute, "other.txt", "more.txt"});
  EXPECT_EQ(kTitle + "Convert " + absolute + " to " + Path("work/tune.MID") +
                "\nName: Tune\nBPM: 120, dur = 4, scale = 5\n",
            r.out);
  EXPECT_EQ("conv: warning: only " + absolute +
                " is converted: conv takes one file; convert several with a "
                "loop\n",
            r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("other.txt tune.MID tune.txt", WorkListing());
  EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read("tune.MID"))));
  // One argument more is said to as well.
  r = Run({"other.txt", "tune.txt"});
  EXPECT_EQ(
      "conv: warning: only other.txt is converted: conv takes one file; "
      "convert several with a loop\n",
      r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("other.MID other.txt tune.MID tune.txt", WorkListing());
  // A MIDI file is listed, not converted.
  r = Run({"tune.MID", "other.MID"});
  EXPECT_EQ(
      "conv: warning: only tune.MID is listed: conv takes one file; convert "
      "several with a loop\n",
      r.err);
  EXPECT_EQ(0, r.status);
}

TEST_F(Conv, ReportsAnInputThatCannotBeLoaded) {
  Write("empty.txt", "");
  std::filesystem::create_directory(dir_ / "work" / "folder.txt");
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"missing.txt", "conv: missing.txt: No such file or directory\n"},
      {"empty.txt", "conv: empty.txt: is empty\n"},
      {"folder.txt", "conv: folder.txt: is a directory\n"},
      {"missing.wav", "conv: missing.wav: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    Result r = Run({c.input});
    EXPECT_EQ(kTitle, r.out) << c.input;
    EXPECT_EQ(c.error, r.err) << c.input;
    EXPECT_EQ(1, r.status) << c.input;
  }
  EXPECT_EQ("empty.txt folder.txt", WorkListing());
}

TEST_F(Conv, WritesNothingForTextItCannotConvert) {
  std::string rests;
  for (int i = 0; i < 139811; ++i)
    rests += "1p,";
  const struct {
    std::string text;
    std::string out;
    std::string error;
  } cases[] = {
      {"no colon here", "", "not a ringtone: no ':' after the name"},
      {"x:d=4,o=5", "Name: x\n", "not a ringtone: no ':' after the settings"},
      {"x:o=10:c,h,c", "Name: x\nBPM: 63, dur = 4, scale = 10\n",
       "note h in octave 10 is outside the MIDI range"},
      {"x:d=4:" + rests + "c", "Name: x\nBPM: 63, dur = 4, scale = 0\n",
       "a rest of 268437120 ticks before a note is too long for a MIDI delta "
       "time"},
  };
  for (const auto& c : cases) {
    Write("bad.txt", c.text);
    Write("bad.MID", "an older file");
    Result r = Run({"bad.txt"});
    EXPECT_EQ(kTitle + "Convert bad.txt to bad.MID\n" + c.out, r.out);
    EXPECT_EQ("conv: bad.txt: " + c.error + "\n", r.err);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("an older file", Read("bad.MID"));
    EXPECT_EQ("bad.MID bad.txt", WorkListing());
  }
}

TEST_F(Conv, WarnsOfWhatIsNotReadAsWrittenAndWritesWhatItWroteWithout) {
  // tests/fixtures/warnings holds what each example printed and wrote
  // before conv gave warnings, and the warnings it gives now.
  const std::string examples = std::string(CONV_SOURCE_DIR) + "/examples";
  const std::string fixtures =
      std::string(CONV_SOURCE_DIR) + "/tests/fixtures/warnings/";
  int checked = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(examples + "/warnings")) {
    std::string name = entry.path().stem().string();
    std::filesystem::copy_file(entry.path(), dir_ / "work" / (name + ".txt"));
    Result r = Run({name + ".txt"});
    EXPECT_EQ(0, r.status) << name;
    EXPECT_EQ(ReadSource(fixtures + name + ".out"), r.out) << name;
    EXPECT_EQ(ReadSource(fixtures + name + ".err"), r.err) << name;
    EXPECT_TRUE(ReadSource(fixtures + name + ".MID") == Read(name + ".MID"))
        << name << ": the written file differs";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(Conv, ReportsAnOutputThatCannotBeWritten) {
  Write("tune.txt", kTuneText);
  std::filesystem::create_directory(dir_ / "work" / "tune.MID");
  Result r = Run({"tune.txt"});
  EXPECT_EQ(kTitle +
                "Convert tune.txt to tune.MID\nName: Tune\n"
                "BPM: 120, dur = 4, scale = 5\n",
            r.out);
  // Windows refuses to put a file in a folder's place as it refuses access.
  EXPECT_EQ(OnWindows() ? "conv: tune.MID: Permission denied\n"
                        : "conv: tune.MID: Is a directory\n",
            r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("tune.MID tune.txt", WorkListing());
}

TEST_F(ConvPosix, ShowsWhereOnATerminalAndOnlyTheLinesElsewhere) {
  Write("t.txt", "x:o=5:c,a_5,d\n");
  const std::string line =
      "t.txt:1:9: warning: \"a_5\" plays a5, not a#5: "
      "write a#5 [underscore]\n";
  const std::string excerpt =
      "  x:o=5:c,a_5,d\n"
      "          ";
  const std::string coloured =
      "t.txt:1:9: \x1b[1;35mwarning:\x1b[0m \"a_5\" plays a5, not a#5: write "
      "a#5 [underscore]\n" +
      excerpt + "\x1b[1;32m^~~\x1b[0m\n";
  EXPECT_EQ(coloured, RunOnTerminal({"t.txt"}, {"TERM=xterm"}));
  // An empty NO_COLOR, or no TERM at all, asks for nothing.
  EXPECT_EQ(coloured, RunOnTerminal({"t.txt"}, {"TERM=xterm", "NO_COLOR="}));
  EXPECT_EQ(coloured, RunOnTerminal({"t.txt"}, {}));
  EXPECT_EQ(line + excerpt + "^~~\n",
            RunOnTerminal({"t.txt"}, {"TERM=xterm", "NO_COLOR=1"}));
  EXPECT_EQ(line + excerpt + "^~~\n", RunOnTerminal({"t.txt"}, {"TERM=dumb"}));
  // To a pipe or a file: the line alone, without an escape sequence.
  Result r = Run({"t.txt"}, "TERM=xterm");
  EXPECT_EQ(line, r.err);

  // A line wider than the terminal is cut around the place.
  std::string tune = "x:o=5:";
  for (int i = 0; i < 60; ++i)
    tune += "c,";
  Write("long.txt", tune + "a_5,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d");
  std::string shown =
      RunOnTerminal({"long.txt"}, {"TERM=dumb", "LC_ALL=C"}, 40);
  EXPECT_EQ(
      "long.txt:1:127: warning: \"a_5\" plays a5, not a#5: write a#5 "
      "[underscore]\n"
      "  <<,c,c,c,c,c,a_5,d,d,d,d,d,d,d,d,d,d>>\n"
      "               ^~~\n",
      shown);
  // Where the locale shows UTF-8, the cut is an ellipsis, and characters
  // in UTF-8 show as themselves.
  Write("utf8.txt", "F\xc3\xbcr Elise:o=5:" + tune.substr(6) +
                        "a_5,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d");
  EXPECT_EQ(
      "utf8.txt:1:136: warning: \"a_5\" plays a5, not a#5: write a#5 "
      "[underscore]\n"
      "  \xe2\x80\xa6"
      "c,c,c,c,c,c,a_5,d,d,d,d,d,d,d,d,d,d,\xe2\x80\xa6\n"
      "               ^~~\n",
      RunOnTerminal({"utf8.txt"}, {"TERM=dumb", "LANG=C.UTF-8"}, 40));
  std::string whole =
      RunOnTerminal({"utf8.txt"}, {"TERM=dumb", "LANG=C.UTF-8"}, 200);
  EXPECT_NE(std::string::npos, whole.find("\n  F\xc3\xbcr Elise:o=5:c,c,"))
      << whole;
  // An empty LC_ALL is as if not set; "utf8" is UTF-8 too.
  for (const char* locale : {"LC_ALL=", "LANG=C.utf8"}) {
    whole =
        RunOnTerminal({"utf8.txt"}, {"TERM=dumb", "LANG=C.UTF-8", locale}, 200);
    EXPECT_NE(std::string::npos, whole.find("\n  F\xc3\xbcr Elise:o=5:c,c,"))
        << locale << whole;
  }
  // LC_ALL comes first, and a locale of another character set shows bytes.
  whole = RunOnTerminal({"utf8.txt"}, {"TERM=dumb", "LANG=C.UTF-8", "LC_ALL=C"},
                        200);
  EXPECT_NE(std::string::npos, whole.find("\n  F\\xc3\\xbcr Elise:o=5:c,"))
      << whole;
}

TEST_F(ConvPosix, ShowsTheExcerptAtEightyColumnsWhereTheTerminalSaysNone) {
  std::string tune = "x:o=5:";
  for (int i = 0; i < 60; ++i)
    tune += "c,";
  Write("long.txt", tune + "a_5" + tune.substr(5));
  std::string shown = RunOnTerminal({"long.txt"}, {"TERM=dumb"}, 0);
  size_t start = shown.find('\n') + 1;
  std::string line = shown.substr(start, shown.find('\n', start) - start);
  EXPECT_EQ(80u, line.size()) << shown;
  EXPECT_EQ("  <<", line.substr(0, 4)) << shown;
}

// Standard output and standard error sent to one pipe: the messages come
// before the warnings, as they were made.
TEST_F(ConvPosix, WritesTheMessagesBeforeTheWarningsInOnePipe) {
  Write("t.txt", "x:o=5:c,a_5,d\n");
  std::string command = "cd " + Quote(Path("work")) + " && " +
                        Quote(Program()) + " t.txt 2>&1 | cat >both";
  ASSERT_EQ(0, std::system(command.c_str()));
  EXPECT_EQ(kTitle +
                "Convert t.txt to t.MID\nName: x\nBPM: 63, dur = 4, scale = "
                "5\nt.txt:1:9: warning: \"a_5\" plays a5, not a#5: write a#5 "
                "[underscore]\n",
            Read("both"));
  // A failure, too, comes after the messages printed before it.
  Write("bad.txt", "x:o=10:h");
  command = "cd " + Quote(Path("work")) + " && " + Quote(Program()) +
            " bad.txt 2>&1 | cat >both";
  ASSERT_EQ(0, std::system(command.c_str()));
  EXPECT_EQ(
      kTitle +
          "Convert bad.txt to bad.MID\nName: x\nBPM: 63, dur = 4, scale = "
          "10\nconv: bad.txt: note h in octave 10 is outside the MIDI "
          "range\n",
      Read("both"));
}

// A file that holds less than its size says, as files of /sys do.
TEST_F(ConvPosix, ReportsAFileShorterThanItsSize) {
  const char* shorter = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!std::filesystem::exists(shorter))
    GTEST_SKIP() << shorter << " is not there to read";
  std::filesystem::create_symlink(shorter, Path("work/short.txt"));
  Result r = Run({"short.txt"});
  EXPECT_EQ("conv: short.txt: cannot be read in full\n", r.err);
  EXPECT_EQ(1, r.status);
}

TEST_F(ConvPosix, FillingTheDiskLeavesTheOldFileAsItWas) {
  std::string notes;
  for (int i = 0; i < 2000; ++i)
    notes += "8c#.6,4p,";
  Write("big.txt", "x:d=4,o=5,b=120:" + notes);
  Write("big.MID", "the previous conversion");
  // A 4 KiB file-size limit stops the write part way through the track.
  Result r = Run({"big.txt"}, "trap '' XFSZ; ulimit -f 4;");
  EXPECT_EQ("conv: big.MID: File too large\n", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("the previous conversion", Read("big.MID"));
  EXPECT_EQ("big.MID big.txt", WorkListing());
}

TEST_F(ConvPosix, FailsWhenStandardOutputCannotBeWritten) {
  Write("tune.txt", kTuneText);
  std::vector<uint8_t> tune = Bytes(kTuneBytes);
  Write("tune.mid", std::string(tune.begin(), tune.end()));
  // A listing longer than standard output's buffer fails while it is
  // written, before the final flush, which then has nothing left to write.
  std::string notes;
  for (int i = 0; i < 2000; ++i)
    notes += "8c#.6,";
  Write("long.txt", "x:d=4,o=5,b=120:" + notes);
  ASSERT_EQ(0, Run({"long.txt"}).status);
  // The ringtone of a failed run draws warnings, which are not shown.
  Write("bad.txt", "x:d=4:C,c");
  for (const char* input :
       {"tune.txt", "tune.mid", "-h", "long.MID", "bad.txt"}) {
    Result r = Run({input}, "", "/dev/full");
    EXPECT_EQ("conv: standard output: No space left on device\n", r.err)
        << input;
    EXPECT_EQ(1, r.status) << input;
  }
  // The conversion itself was done: only its report was lost.
  EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read("tune.MID"))));
}

TEST_F(ConvPosix, GivesTheWrittenFileTheModeTheUmaskAllows) {
  Write("tune.txt", kTuneText);
  for (const auto& [umask, mode] :
       {std::pair{"000", 0666}, {"022", 0644}, {"027", 0640}, {"077", 0600}}) {
    Result r = Run({"tune.txt"}, std::string("umask ") + umask + ";");
    ASSERT_EQ(0, r.status) << r.err;
    struct stat status {};
    ASSERT_EQ(0, stat(Path("work/tune.MID").c_str(), &status));
    EXPECT_EQ(mode, static_cast<int>(status.st_mode & 0777)) << umask;
  }
}

TEST_F(ConvPosix, WritesThroughAFileInTheOutputsOwnFolder) {
  // Only the subfolder may be written to, so a temporary file made
  // anywhere else cannot be created.
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  std::filesystem::create_directory(dir_ / "work" / "sub");
  Write("sub/tune.txt", kTuneText);
  std::filesystem::permissions(dir_ / "work" / "sub",
                               std::filesystem::perms(0777));
  std::filesystem::permissions(dir_ / "work", std::filesystem::perms(0555));
  Result r = Run({"sub/tune.txt"}, Unprivileged());
  std::filesystem::permissions(dir_ / "work", std::filesystem::perms(0755));
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read("sub/tune.MID"))));
  EXPECT_EQ("sub sub/tune.MID sub/tune.txt", WorkListing());
}

TEST_F(ConvPosix, ConvertsLongRingtonesAndLongNames) {
  std::string name(3000, 'N');
  std::string notes;
  for (int i = 0; i < 500; ++i)
    notes += "16a#4,";
  std::string file =
      std::string(251, 'f') + ".txt";  // the longest name ext4 allows
  Write(file, name + ":d=4,o=5,b=200:" + notes);
  Result r = Run({file});
  std::string out = file.substr(0, 252) + "MID";
  EXPECT_EQ(kTitle + "Convert " + file + " to " + out + "\nName: " + name +
                "\nBPM: 200, dur = 4, scale = 5\n",
            r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  std::string expected = "type 0 tracks 1 ticks 480\ntempo 300000 +0\n";
  for (int i = 0; i < 500; ++i)
    expected += "note_on ch0 58 100 +0\nnote_off ch0 58 100 +120\n";
  EXPECT_EQ(expected + "end_of_track +0\n", Notes(out));
}

TEST_F(Conv, ConvertsEveryExampleIntoAFileStrictReadersAccept) {
  int converted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(CONV_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".txt")
      continue;
    std::string name = entry.path().filename().string();
    std::filesystem::copy_file(entry.path(), dir_ / "work" / name);
    Result r = Run({name});
    EXPECT_EQ("", r.err) << name;
    EXPECT_EQ(0, r.status) << name;
    std::string written = name.substr(0, name.size() - 3) + "MID";
    std::string bytes = Read(written);
    std::string breach;
    EXPECT_TRUE(CheckWrittenMidi(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 bytes.size(), breach))
        << name << ": " << breach;
    std::string notes = Notes(written);
    EXPECT_EQ(0u, notes.rfind("type 0 tracks 1 ticks 480\ntempo ", 0))
        << name << ": " << notes;
    EXPECT_NE(std::string::npos, notes.find("note_on")) << name;
    ++converted;
  }
  EXPECT_GE(converted, 1);
}

TEST_F(Conv, ListsFilesWrittenByAnotherProgram) {
  const struct {
    const char* csv;
    const char* listing;
  } cases[] = {
      {"events.csv",
       "Type: 1\nNum MTRK: 2\nTime: 96\nMTRK\n"
       // The track name's type byte and what follows are read byte by byte.
       "ET: 0     ET: 3     Unknown type 0x02\n"
       "ET: 72     Unknown type 0x69\n"
       "ET: 0     Tempo: 400000, BPM = 150\n"
       "ET: 0     Unknown type 0xb0\n"
       "ET: 7     Unknown type 0x64\n"
       "ET: 0     Unknown type 0xc0\n"
       "ET: 5     Unknown type 0x00\n"
       "ET: 2109     Unknown type 0x5a\n"
       "ET: 96     NoteOff: ch=0 note=61, dur=0\n"
       "ET: 0     End of MTRK\n"},
      {"melody.csv",
       "Type: 0\nNum MTRK: 1\nTime: 240\nMTRK\n"
       "ET: 0     Tempo: 1000000, BPM = 60\n"
       "ET: 0     NoteOn: ch=3 note=A#, dur=64\n"
       "ET: 120     NoteOff: ch=3 note=70, dur=64\n"
       "ET: 19880     NoteOn: ch=9 note=F#, dur=1\n"
       "ET: 1     NoteOn: ch=8 note=F#, dur=0\n"
       "ET: 0     End of MTRK\n"},
      // The writer leaves out the repeated status byte of the second note.
      {"running.csv",
       "Type: 0\nNum MTRK: 1\nTime: 480\nMTRK\n"
       "ET: 0     NoteOn: ch=0 note=C, dur=100\n"
       "ET: 480     Unknown type 0x3c\n"
       "ET: 0     Unknown type 0x00\n"
       "ET: 16303     Unknown type 0x00\n"},
  };
  for (const auto& c : cases) {
    std::string csv = std::string(CONV_SOURCE_DIR) + "/tests/fixtures/" + c.csv;
    ASSERT_EQ(0, std::system(("csvmidi " + Quote(csv) + " " +
                              Quote(Path("work/song.mid")))
                                 .c_str()))
        << c.csv;
    Result r = Run({"song.mid"});
    EXPECT_EQ(kTitle + "Convert song.mid to song.TXT\n" + c.listing, r.out)
        << c.csv;
    EXPECT_EQ(0, r.status);
    // mido, reading the same file, agrees wherever it holds only the events
    // the listing knows.
    if (std::string(c.csv) == "melody.csv") {
      EXPECT_EQ(c.listing, ListingByAnotherReader("song.mid"));
    }
  }
}

TEST_F(Conv, ListsWhatItConvertedAsAnotherReaderSeesIt) {
  std::vector<std::filesystem::path> ringtones;
  for (const char* folder : {"/examples", "/tests/fixtures"}) {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::string(CONV_SOURCE_DIR) + folder)) {
      if (entry.path().extension() == ".txt")
        ringtones.push_back(entry.path());
    }
  }
  ASSERT_FALSE(ringtones.empty());
  for (const auto& ringtone : ringtones) {
    std::filesystem::copy_file(
        ringtone, dir_ / "work" / "tune.txt",
        std::filesystem::copy_options::overwrite_existing);
    Result converted = Run({"tune.txt"});
    ASSERT_EQ(0, converted.status) << ringtone;
    EXPECT_EQ("", converted.err) << ringtone;  // each one is in the usual form
    Result r = Run({"tune.MID"});
    EXPECT_EQ(kTitle + "Convert tune.MID to tune.TXT\n" +
                  ListingByAnotherReader("tune.MID"),
              r.out)
        << ringtone;
  }
}

TEST_F(ConvPosix, ReportsFoldersAndFilesItMayNotUse) {
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  std::filesystem::permissions(dir_ / "work", std::filesystem::perms(0777));
  std::filesystem::create_directory(dir_ / "work" / "locked");
  Write("locked/tune.txt", kTuneText);
  std::filesystem::permissions(dir_ / "work" / "locked",
                               std::filesystem::perms(0555));
  Write("secret.txt", kTuneText);
  std::filesystem::permissions(dir_ / "work" / "secret.txt",
                               std::filesystem::perms(0));

  Result r = Run({"locked/tune.txt"}, Unprivileged());
  EXPECT_EQ(kTitle +
                "Convert locked/tune.txt to locked/tune.MID\nName: Tune\n"
                "BPM: 120, dur = 4, scale = 5\n",
            r.out);
  EXPECT_EQ("conv: locked/tune.MID: Permission denied\n", r.err);
  EXPECT_EQ(1, r.status);

  r = Run({"secret.txt"}, Unprivileged());
  EXPECT_EQ(kTitle, r.out);
  EXPECT_EQ("conv: secret.txt: Permission denied\n", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("locked locked/tune.txt secret.txt", WorkListing());
  std::filesystem::permissions(dir_ / "work" / "locked",
                               std::filesystem::perms(0755));
}

TEST_F(ConvPosix, ConvertsAFiftyMegabyteRingtoneInMemoryLinearInItsSize) {
  const std::string element = "8c#.6,4p,";
  const size_t count = size_t{50} * 1000 * 1000 / element.size();
  std::string text = "Big:d=4,o=5,b=120:";
  text.reserve(text.size() + count * element.size());
  for (size_t i = 0; i < count; ++i)
    text += element;
  Write("big.txt", text);

  Result r = Run({"big.txt"});
  EXPECT_EQ("", r.err);
  ASSERT_EQ(0, r.status);

  // The first note has no rest before it; each later one has the 480-tick
  // rest of the pause before it, and the last pause ends the track.
  std::vector<uint8_t> expected = Bytes(
      "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 54 72 6B 00 00 00 00 "
      "00 FF 51 03 07 A1 20 00 90 49 64 82 68 80 49 64");
  const std::vector<uint8_t> later = Bytes("83 60 90 49 64 82 68 80 49 64");
  expected.reserve(expected.size() + count * later.size() + 5);
  for (size_t i = 1; i < count; ++i)
    expected.insert(expected.end(), later.begin(), later.end());
  for (uint8_t byte : Bytes("83 60 FF 2F 00"))
    expected.push_back(byte);
  uint32_t length = static_cast<uint32_t>(expected.size() - 22);
  for (int i = 0; i < 4; ++i)
    expected[18 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  std::string written = Read("big.MID");
  EXPECT_TRUE(BytesOf(written) == expected) << "the written file differs";
  std::string breach;
  EXPECT_TRUE(CheckWrittenMidi(reinterpret_cast<const uint8_t*>(written.data()),
                               written.size(), breach))
      << breach;

  // The largest child so far is conv on this input: it may hold the input
  // and the output, and little else. The address sanitizer's shadow memory
  // makes any bound meaningless.
  if (kUnderAddressSanitizer)
    return;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  long peakBytes = usage.ru_maxrss * 1024L;
  long bound =
      static_cast<long>(text.size() + written.size()) + 16L * 1024 * 1024;
  EXPECT_LE(peakBytes, bound);
  std::printf("conv's peak memory: %ld MB for %zu MB in and %zu MB out\n",
              peakBytes >> 20, text.size() >> 20, written.size() >> 20);
}

TEST_F(Conv, ListsWhatIsThereOfAChunkClaimingFourGigabytes) {
  std::vector<uint8_t> bytes = Bytes(
      "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 54 72 6B FF FF FF FF "
      "00 FF 51 03 07 A1 20 00 90 3C 64");
  Write("huge.mid", std::string(bytes.begin(), bytes.end()));
  Result r = Run({"huge.mid"});
  EXPECT_EQ(
      kTitle +
          "Convert huge.mid to huge.TXT\nType: 0\nNum MTRK: 1\nTime: 480\n"
          "MTRK\nET: 0     Tempo: 500000, BPM = 120\n"
          "ET: 0     NoteOn: ch=0 note=C, dur=100\nUnexpected end of data\n",
      r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
}

}  // namespace
