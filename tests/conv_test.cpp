// End-to-end tests: the built program run on small files in a fresh folder.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "midi/check.h"
#include "midi/read.h"
#include "tests/conv_runner.h"
#include "tests/midi_file.h"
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

TEST_F(Conv, ListsAMidiFileAndWritesTheRingtoneItAnnounces) {
  std::vector<uint8_t> bytes = Bytes(kTuneBytes);
  Write("song.Mid", std::string(bytes.begin(), bytes.end()));
  Result r = Run({"song.Mid"});
  EXPECT_EQ(kTitle + "Convert song.Mid to song.TXT\n" + kTuneListing, r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("song:d=4,o=5,b=120:8c,d,p,f.6,2p\n", Read("song.TXT"));
  EXPECT_EQ("song.Mid song.TXT", WorkListing());

  // The ringtone converts back, without a warning, into the same file.
  std::filesystem::rename(root / "work" / "song.TXT",
                          root / "work" / "back.txt");
  r = Run({"back.txt"});
  EXPECT_EQ("", r.err);
  EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read("back.MID"))));

  // A file in folders is named by its own name alone, and one with no name
  // before its extension is a Tune.
  std::filesystem::create_directories(root / "work" / "a" / "b");
  for (const auto& [file, name] : {std::pair{"song", "song"}, {"", "Tune"}}) {
    std::string path = std::string("a/b/") + file;
    Write(path + ".mid", std::string(bytes.begin(), bytes.end()));
    r = Run({path + ".mid"});
    EXPECT_EQ(0, r.status) << path;
    EXPECT_EQ(std::string(name) + ":d=4,o=5,b=120:8c,d,p,f.6,2p\n",
              Read(path + ".TXT"))
        << path;
  }
}

// Nothing of the user's is replaced: a ringtone already there, or the
// user's own song.txt where the file system ignores case (shown here by a
// link from song.TXT to it, as such a file system resolves the name).
TEST_F(Conv, WritesNoRingtoneOverAFileAlreadyThere) {
  std::vector<uint8_t> bytes = Bytes(kTuneBytes);
  Write("song.mid", std::string(bytes.begin(), bytes.end()));
  Write("song.txt", "Mine:d=4,o=5,b=100:c");
  std::filesystem::create_symlink("song.txt", root / "work" / "song.TXT");
  Result r = Run({"song.mid"});
  EXPECT_EQ(kTitle + "Convert song.mid to song.TXT\n" + kTuneListing, r.out);
  EXPECT_EQ(
      "conv: song.TXT: not written: a file of that name is already there "
      "(where letter case is ignored, in any case), and conv replaces none; "
      "move it away to write the ringtone\n",
      r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Mine:d=4,o=5,b=100:c", Read("song.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(root / "work" / "song.TXT"));
  EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(root / "work"),
                             std::filesystem::directory_iterator()));
  // Nor is a warning of the tune given, as nothing plays it.
  std::vector<uint8_t> duo = MidiFileOf(
      1, 480, {NotesTrack({{0, 480, 72}}), NotesTrack({{0, 480, 48}})});
  Write("duo.mid", std::string(duo.begin(), duo.end()));
  Write("duo.TXT", "Mine:d=4,o=5,b=100:c");
  r = Run({"duo.mid"});
  EXPECT_EQ(
      "conv: duo.TXT: not written: a file of that name is already there "
      "(where letter case is ignored, in any case), and conv replaces none; "
      "move it away to write the ringtone\n",
      r.err);
  EXPECT_EQ(1, r.status);
}

// The text direction keeps a MIDI file that conv did not write, under the
// name or, where case is ignored, under other letters; it replaces its own
// files and files that are no MIDI file, as always.
TEST_F(Conv, ReplacesNoMidiFileItDidNotWrite) {
  std::vector<uint8_t> own = Bytes(kTuneBytes);
  struct Case {
    const char* what;
    std::string there;
    bool kept;
    bool large = false;  // a ringtone whose file is started as it is made
  };
  std::vector<uint8_t> format1 = Bytes(kTuneBytes);
  format1[9] = 1;  // format 1: no file conv writes
  std::vector<uint8_t> cut(own.begin(), own.end() - 1);
  const Case cases[] = {
      {"a file conv wrote", std::string(own.begin(), own.end()), false},
      {"no MIDI file", "some notes of mine", false},
      {"no MIDI header", "MThe notes of mine", false},
      {"a format 1 file", std::string(format1.begin(), format1.end()), true},
      {"a file cut short", std::string(cut.begin(), cut.end()), true},
      {"a header alone", "MThd", true},
      {"a format 1 file, kept from a large ringtone",
       std::string(format1.begin(), format1.end()), true, true},
  };
  std::string large = "Tune:d=4,o=5,b=120:";
  for (int i = 0; i < 400000; ++i)
    large += "c,";
  large += kTuneText.substr(kTuneText.find(':', 5) + 1);
  for (const Case& c : cases) {
    std::filesystem::remove(root / "work" / "song.MID");
    std::filesystem::remove(root / "work" / "Song.mid");
    Write("song.txt", c.large ? large : kTuneText);
    Write("Song.mid", c.there);
    std::filesystem::create_symlink("Song.mid", root / "work" / "song.MID");
    Result r = Run({"song.txt"});
    EXPECT_EQ(kTitle +
                  "Convert song.txt to song.MID\nName: Tune\n"
                  "BPM: 120, dur = 4, scale = 5\n",
              r.out)
        << c.what;
    if (c.kept) {
      EXPECT_EQ(
          "conv: song.MID: not replaced: a MIDI file that conv did not "
          "write, such as your own piece; move it away to write the "
          "ringtone's\n",
          r.err)
          << c.what;
      EXPECT_EQ(1, r.status) << c.what;
      EXPECT_EQ(c.there, Read("Song.mid")) << c.what;
      // Nothing else is left; the listing names the link by what it links.
      EXPECT_EQ("Song.mid Song.mid song.txt", WorkListing()) << c.what;
    } else {
      EXPECT_EQ("", r.err) << c.what;
      EXPECT_EQ(0, r.status) << c.what;
      EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read("song.MID")))) << c.what;
    }
  }
}

TEST_F(Conv, TakesThePartOfAMidiFileThatIsAsked) {
  std::vector<uint8_t> file = MidiFileOf(
      1, 480,
      {"00 FF 03 04 53 6F 6E 67 00 FF 2F 00",
       NotesTrack({{0, 480, 72}, {480, 480, 74}}, "Flute"),
       "00 FF 04 04 4F 62 6F 65 " +
           NotesTrack({{0, 960, 48, 1}, {0, 480, 60, 2}, {480, 480, 62, 2}})});
  Write("duo.mid", std::string(file.begin(), file.end()));
  Write("duo.MID", std::string(file.begin(), file.end()));
  struct Case {
    std::vector<std::string> args;
    std::string text;  // empty when nothing is written
    std::string err;
  };
  const Case cases[] = {
      {{"--track=3", "--channel=3", "duo.mid"},
       "Song:d=4,o=5,b=120:c,d\n",
       "duo.mid: warning: plays track 3 channel 3 \"Oboe\" (2 notes), as "
       "asked; left "
       "out: track 2 channel 1 \"Flute\" (2 notes), track 3 channel 2 \"Oboe\" "
       "(1 note): choose another with --track and --channel\n"},
      {{"duo.mid", "--track=2"}, "Song:d=4,o=6,b=120:c,d\n", ""},
      {{"--track=2", "duo.MID"}, "Song:d=4,o=6,b=120:c,d\n", ""},
      {{"duo.mid", "--channel=2"}, "Song:d=2,o=4,b=120:c\n", ""},
      {{"duo.mid", "--channel=5"},
       "",
       "conv: duo.mid: no notes in channel 5: the parts with notes are "},
      {{"duo.mid", "--track=2", "--channel=2"},
       "",
       "conv: duo.mid: no notes in track 2 channel 2: the parts with notes "
       "are "},
      {{"duo.mid", "--track=4"},
       "",
       "conv: duo.mid: no notes in track 4: the parts with notes are track 2 "
       "channel 1 \"Flute\" (2 notes), track 3 channel 2 \"Oboe\" (1 note), "
       "track 3 "
       "channel 3 \"Oboe\" (2 notes)\n"},
      {{"duo.mid", "--track=65535", "--channel=16"},
       "",
       "conv: duo.mid: no notes in track 65535 channel 16: the parts with "
       "notes are track 2 channel 1 \"Flute\" (2 notes)"},
      {{"duo.mid", "--channel=17"},
       "",
       "conv: --channel=17: give a number from 1 to 16\n"},
      {{"duo.mid", "--track=x"},
       "",
       "conv: --track=x: give a number from 1 to 65535\n"},
      // Digits after the number, or more than 64 bits of them, are no
      // number either.
      {{"duo.mid", "--track="},
       "",
       "conv: --track=: give a number from 1 to 65535\n"},
      {{"duo.mid", "--channel=2x"},
       "",
       "conv: --channel=2x: give a number from 1 to 16\n"},
      {{"duo.mid", "--track=18446744073709551617"},
       "",
       "conv: --track=18446744073709551617: give a number from 1 to 65535\n"},
      {{"--channel=2", "tune.txt"},
       "",
       "conv: tune.txt: --track and --channel choose the part of a MIDI file "
       "that becomes a ringtone; this is no .mid file\n"},
      {{"--track=2", "tune.txt"},
       "",
       "conv: tune.txt: --track and --channel choose the part of a MIDI file "
       "that becomes a ringtone; this is no .mid file\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(root / "work" / "duo.TXT");
    Result r = Run(c.args);
    std::string args;
    for (const std::string& arg : c.args)
      args += arg + " ";
    EXPECT_EQ(c.err.find("conv: ") == 0 ? 1 : 0, r.status) << args;
    if (!c.text.empty() || c.err.find("conv: ") != 0)
      EXPECT_EQ(c.text, Read("duo.TXT")) << args;
    else
      EXPECT_FALSE(std::filesystem::exists(root / "work" / "duo.TXT")) << args;
    // Choosing the tune drew a warning of what was left out, unless asked.
    EXPECT_EQ(c.err, r.err.substr(0, c.err.size())) << args;
  }
  // An option conv does not know shows the usage, as before; so do the
  // options in other letters or without their '='.
  for (const char* option : {"--part=2", "--Track=2", "--track2"}) {
    Result r = Run({"duo.mid", option});
    EXPECT_EQ(1, r.status) << option;
    EXPECT_NE(std::string::npos, r.out.find("Usage: ")) << option;
  }
}

// The example MIDI file gives the ringtone kept beside it, and that
// ringtone converts without a warning.
TEST_F(Conv, WritesTheRingtoneOfTheExampleMidiFile) {
  std::string folder = std::string(CONV_SOURCE_DIR) + "/examples/midi/";
  std::filesystem::copy_file(folder + "joy.mid", root / "work" / "joy.mid");
  Result r = Run({"joy.mid"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(ReadSource(folder + "joy.err"), r.err);
  EXPECT_EQ(ReadSource(folder + "joy.TXT"), Read("joy.TXT"));
  std::filesystem::rename(root / "work" / "joy.TXT",
                          root / "work" / "back.txt");
  r = Run({"back.txt"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
}

// The tunes abc2midi makes of the ABC examples it comes with, each a
// melody on the first channel, mostly with chords and drums beside it:
// every note of the melody plays, at its pitch and in its order; each
// starts within half a 32nd of its time, and where the notation can write
// the tune (no triplets, no tied lengths), within 5 ms and as long.
TEST_F(Conv, FollowsTheMelodiesOfAbc2midi) {
  const char* exact[] = {"boys", "demo", "detune", "temperament"};
  const char* others[] = {"araber", "baym_rebin", "coleraine", "daramud",
                          "dergasn"};
  auto notesOf = [&](const std::string& name) {
    std::string bytes = Read(name);
    return ReadMidiFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                        bytes.size());
  };
  for (const char* names : {"exact", "others"}) {
    bool writable = std::string(names) == "exact";
    for (const char* tune : std::vector<const char*>(
             writable ? std::begin(exact) : std::begin(others),
             writable ? std::end(exact) : std::end(others))) {
      std::filesystem::remove_all(root / "work");
      std::filesystem::create_directory(root / "work");
      std::string abc =
          "/usr/share/doc/abcmidi/examples/" + std::string(tune) + ".abc";
      ASSERT_EQ(0, std::system(("abc2midi " + Quote(abc) + " -o " +
                                Quote(Path("work/tune.mid")) + " >/dev/null")
                                   .c_str()))
          << tune;
      ASSERT_EQ(0, Run({"tune.mid"}).status) << tune;
      std::filesystem::rename(root / "work" / "tune.TXT",
                              root / "work" / "ring.txt");
      Result r = Run({"ring.txt"});
      ASSERT_EQ(0, r.status) << tune;
      EXPECT_EQ("", r.err) << tune;
      MidiRead file = notesOf("tune.mid"), ring = notesOf("ring.MID");
      std::vector<MidiNote> melody;
      for (const MidiNote& note : file.notes) {
        if (note.channel == 0)
          melody.push_back(note);
      }
      ASSERT_EQ(melody.size(), ring.notes.size()) << tune;
      double fileMs = file.tempos.back().tempo / 1000.0 / file.division;
      double ringMs = ring.tempos[0].tempo / 1000.0 / 480;
      double limit = writable ? 5 : file.tempos.back().tempo / 1000.0 / 16;
      auto ms = [](uint64_t ticks, double each) {
        return static_cast<double>(ticks) * each;
      };
      for (size_t i = 0; i < melody.size(); ++i) {
        const MidiNote &want = melody[i], &got = ring.notes[i];
        EXPECT_EQ(want.pitch, got.pitch) << tune << " note " << i;
        EXPECT_NEAR(ms(want.start, fileMs), ms(got.start, ringMs), limit)
            << tune << " note " << i;
        if (writable) {
          EXPECT_NEAR(ms(want.end - want.start, fileMs),
                      ms(got.end - got.start, ringMs), limit)
              << tune << " note " << i;
        }
      }
    }
  }
}

TEST_F(Conv, WritesNoRingtoneOfAFileWithNothingToPlay) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string err;
    std::vector<std::string> options{};
  };
  std::vector<std::string> eightParts;
  for (uint8_t i = 0; i < 8; ++i)
    eightParts.push_back(NotesTrack({{0, 480, static_cast<uint8_t>(60 + i)}}));
  std::vector<std::string> nineParts = eightParts;
  nineParts.push_back(NotesTrack({{0, 480, 68}}));
  std::string eightNamed;
  for (int track = 1; track <= 8; ++track)
    eightNamed += (track > 1 ? ", " : "") + std::string("track ") +
                  std::to_string(track) + " channel 1 (1 note)";
  const Case cases[] = {
      {"no MIDI file", BytesOf("RIFF not a song"),
       "conv: x.mid: not a MIDI file: it does not begin with a MIDI header\n"},
      {"a tempo alone",
       MidiFileOf(0, 480, {"00 FF 51 03 07 A1 20 00 FF 2F 00"}),
       "conv: x.mid: nothing to play: the file has no notes\n"},
      {"drums alone", MidiFileOf(0, 480, {NotesTrack({{0, 60, 36, 9}})}),
       "conv: x.mid: nothing to play: only percussion (channel 10) has "
       "notes\n"},
      {"notes of no length", MidiFileOf(0, 480, {"00 90 3C 64 00 80 3C 40"}),
       "conv: x.mid: nothing to play: the notes of track 1 channel 1 (1 note) "
       "have no length\n"},
      // A part asked for that is not there: the first eight parts named.
      {"eight parts, none in the track asked",
       MidiFileOf(1, 480, eightParts),
       "conv: x.mid: no notes in track 10: the parts with notes are " +
           eightNamed + "\n",
       {"--track=10"}},
      {"nine parts, none in the track asked",
       MidiFileOf(1, 480, nineParts),
       "conv: x.mid: no notes in track 10: the parts with notes are " +
           eightNamed + ", and 1 more\n",
       {"--track=10"}},
  };
  for (const Case& c : cases) {
    Write("x.mid", std::string(c.file.begin(), c.file.end()));
    std::vector<std::string> args = c.options;
    args.push_back("x.mid");
    Result r = Run(args);
    EXPECT_EQ(c.err, r.err) << c.what;
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ("x.mid", WorkListing()) << c.what;
    // What the file holds is listed all the same.
    EXPECT_EQ(0u, r.out.rfind(kTitle + "Convert x.mid to x.TXT\n", 0))
        << c.what;
    EXPECT_GT(r.out.size(), kTitle.size() + 23) << c.what;
  }
}

TEST_F(Conv, ChoosesTheDirectionByTheLastExtension) {
  std::filesystem::create_directories(root / "work" / "sub");
  std::filesystem::create_directories(root / "work" / "dir.txt");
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
      std::filesystem::remove(root / "work" / c.written);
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
      // Asked for, the usage comes before a value that cannot be used.
      {{"--track=x", "-h"}, ""},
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
  // So is a MIDI file, whose ringtone is written (tune.txt moved away from
  // under tune.TXT, its name where case is ignored).
  std::filesystem::rename(root / "work" / "tune.txt",
                          root / "work" / "first.txt");
  r = Run({"tune.MID", "other.MID"});
  EXPECT_EQ(
      "conv: warning: only tune.MID is converted: conv takes one file; "
      "convert several with a loop\n",
      r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("first.txt other.MID other.txt tune.MID tune.TXT", WorkListing());
}

TEST_F(Conv, ReportsAnInputThatCannotBeLoaded) {
  Write("empty.txt", "");
  std::filesystem::create_directory(root / "work" / "folder.txt");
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
  std::string many;  // 3.6 MB of track, some stretches of it
  for (int i = 0; i < 400000; ++i)
    many += "c5,";
  const struct {
    std::string text;
    std::string out;
    std::string error;
    std::string older = "an older file";  // what bad.MID holds
  } cases[] = {
      {"no colon here", "", "not a ringtone: no ':' after the name"},
      {"x:d=4,o=5", "Name: x\n", "not a ringtone: no ':' after the settings"},
      {"x:o=10:c,h,c", "Name: x\nBPM: 63, dur = 4, scale = 10\n",
       "note h in octave 10 is outside the MIDI range"},
      {"x:d=4:" + rests + "c", "Name: x\nBPM: 63, dur = 4, scale = 0\n",
       "a rest of 268437120 ticks before a note is too long for a MIDI delta "
       "time"},
      // What keeps a MIDI file of the user's is said only of a ringtone
      // that converts.
      {"x:o=10:c,h,c", "Name: x\nBPM: 63, dur = 4, scale = 10\n",
       "note h in octave 10 is outside the MIDI range",
       std::string("MThd\0\0\0\x06\0\x01\0\x01\x01\xE0", 14)},
      // Large: its file was started before the note that cannot be.
      {"x:o=10:" + many + "h", "Name: x\nBPM: 63, dur = 4, scale = 10\n",
       "note h in octave 10 is outside the MIDI range"},
  };
  for (const auto& c : cases) {
    Write("bad.txt", c.text);
    Write("bad.MID", c.older);
    Result r = Run({"bad.txt"});
    EXPECT_EQ(kTitle + "Convert bad.txt to bad.MID\n" + c.out, r.out);
    EXPECT_EQ("conv: bad.txt: " + c.error + "\n", r.err);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(c.older, Read("bad.MID"));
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
    std::filesystem::copy_file(entry.path(), root / "work" / (name + ".txt"));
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
  std::filesystem::create_directory(root / "work" / "tune.MID");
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
  // Standard output on a terminal does not make standard error one.
  EXPECT_EQ(
      kTitle + "Convert t.txt to t.MID\nName: x\nBPM: 63, dur = 4, scale = 5\n",
      RunOnTerminal({"t.txt"}, {"TERM=xterm"}, 80, Path("err.txt")));
  EXPECT_EQ(line, ReadFile("err.txt"));
  // Warnings past those recorded are counted there too: 1010 of them, 20
  // shown.
  std::string distinct = "x:o=5:";
  for (int i = 0; i < 1010; ++i) {
    distinct += 'z';
    distinct += std::to_string(i);
    distinct += ',';
  }
  Write("distinct.txt", distinct + "c");
  r = Run({"distinct.txt"});
  EXPECT_EQ("distinct.txt: warning: 990 more warnings left out\n",
            r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1));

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
  // Over LANG=C.UTF-8: an empty LC_ALL is as if not set; "utf8" is UTF-8
  // too, and so is a locale with a modifier after its character set.
  // LC_ALL comes first, then LC_CTYPE, and a locale of another character
  // set shows bytes.
  const struct {
    std::vector<std::string> locale;
    bool utf8;
  } locales[] = {
      {{"LC_ALL="}, true},
      {{"LANG=C.utf8"}, true},
      {{"LANG=ca_ES.UTF-8@valencia"}, true},
      {{"LC_ALL=C.UTF-8", "LC_CTYPE=C"}, true},
      {{"LC_ALL=C"}, false},
      {{"LC_CTYPE=C"}, false},
      {{"LC_ALL=C", "LC_CTYPE=C.UTF-8"}, false},
  };
  for (const auto& l : locales) {
    std::vector<std::string> env = {"TERM=dumb", "LANG=C.UTF-8"};
    env.insert(env.end(), l.locale.begin(), l.locale.end());
    whole = RunOnTerminal({"utf8.txt"}, env, 200);
    EXPECT_NE(std::string::npos,
              whole.find(l.utf8 ? "\n  F\xc3\xbcr Elise:o=5:c,c,"
                                : "\n  F\\xc3\\xbcr Elise:o=5:c,"))
        << l.locale.back() << whole;
  }
}

TEST_F(ConvPosix, ShowsTheExcerptAtTheColumnsTheTerminalSaysOrEighty) {
  std::string tune = "x:o=5:";
  for (int i = 0; i < 60; ++i)
    tune += "c,";
  Write("long.txt", tune + "a_5" + tune.substr(5));
  const struct {
    unsigned short columns;  // as the terminal says, 0 for not at all
    const char* locale;
    const char* cut;  // the excerpt's start, to its first mark
    size_t bytes;     // of the excerpt's columns
  } cases[] = {
      {0, "LANG=C", "  <<", 80},
      // The locale still says how to show the text: an ellipsis, one
      // column in three bytes, each side.
      {0, "LANG=C.UTF-8", "  \xe2\x80\xa6", 84},
      // A terminal of one column is believed: the narrowest excerpt, 12
      // columns after the indent, is shown.
      {1, "LANG=C", "  <<", 14},
      {1, "LANG=C.UTF-8", "  \xe2\x80\xa6", 16},
  };
  for (const auto& c : cases) {
    std::string shown =
        RunOnTerminal({"long.txt"}, {"TERM=dumb", c.locale}, c.columns);
    size_t start = shown.find('\n') + 1;
    std::string line = shown.substr(start, shown.find('\n', start) - start);
    EXPECT_EQ(c.bytes, line.size()) << shown;
    EXPECT_EQ(c.cut, line.substr(0, std::string(c.cut).size())) << shown;
  }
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

// A file that holds less than its size says, as files of /sys do, or whose
// reading fails part way: the system's reason is told where it gives one.
TEST_F(ConvPosix, ReportsAFileThatCannotBeReadInFull) {
  int checked = 0;
  for (const char* system :
       {"/sys/kernel/mm/transparent_hugepage/enabled",
        "/sys/devices/software/power/autosuspend_delay_ms"}) {
    int fd = open(system, O_RDONLY);
    if (fd < 0)
      continue;
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    int reason = errno;
    close(fd);
    std::string expected = "conv: short.txt: cannot be read in full";
    if (got < 0)
      expected += std::string(": ") + std::strerror(reason);
    std::filesystem::remove(Path("work/short.txt"));
    std::filesystem::create_symlink(system, Path("work/short.txt"));
    Result r = Run({"short.txt"});
    EXPECT_EQ(expected + "\n", r.err) << system;
    EXPECT_EQ(1, r.status) << system;
    ++checked;
  }
  if (checked == 0)
    GTEST_SKIP() << "no file of /sys to read";
}

TEST_F(ConvPosix, FillingTheDiskLeavesTheOldFileAsItWas) {
  std::string notes;
  for (int i = 0; i < 2000; ++i)
    notes += "8c#.6,4p,";
  std::string few;
  for (int i = 0; i < 250; ++i)
    few += "8c#.6,";
  std::vector<TestNote> melody;
  for (uint32_t i = 0; i < 400; ++i)
    melody.push_back({i * 240, 240, static_cast<uint8_t>(60 + i % 12)});
  std::vector<uint8_t> song = MidiFileOf(0, 480, {NotesTrack(melody)});
  const struct {
    const char* what;
    std::string input;
    std::string text;
    std::string output;
    std::string older;  // what the output's name held before, "" for none
    const char* limit;  // the file-size limit, in KiB
  } cases[] = {
      {"a write that fails part way through the track", "big.txt",
       "x:d=4,o=5,b=120:" + notes, "big.MID", "the previous conversion", "4"},
      // 2 KB, written into the stream's buffer: the flush fails.
      {"a file that fails only when flushed", "small.txt",
       "x:d=4,o=5,b=120:" + few, "small.MID", "the previous conversion", "1"},
      // A ringtone that cannot be written is told with the system's
      // reason, not as a name already taken.
      {"the ringtone of a MIDI file", "song.mid",
       std::string(song.begin(), song.end()), "song.TXT", "", "1"},
  };
  for (const auto& c : cases) {
    Write(c.input, c.text);
    if (!c.older.empty())
      Write(c.output, c.older);
    std::string before = WorkListing();
    Result r =
        Run({c.input}, std::string("trap '' XFSZ; ulimit -f ") + c.limit + ";");
    EXPECT_EQ("conv: " + c.output + ": File too large\n", r.err) << c.what;
    EXPECT_EQ(1, r.status) << c.what;
    if (!c.older.empty()) {
      EXPECT_EQ(c.older, Read(c.output)) << c.what;
    }
    EXPECT_EQ(before, WorkListing()) << c.what;
  }
}

// A large ringtone is written while it is converted; stopped part way,
// conv leaves the folder as it found it, and stops as the signal says. A
// signal it was started to ignore stays ignored, and one it was started
// with blocked stays blocked: the run goes on to write the file.
TEST_F(ConvPosix, AStoppedConversionLeavesNothingBehind) {
  std::string text = "x:d=4,o=5,b=120:";
  while (text.size() < 20u << 20)
    text += "8c#.6,4p,16e,a,2g#5,32f,b.,1p,c8,d#,";
  // A folder whose name is long, as deep folders' are: the temporary
  // file's name inside it is removed all the same.
  std::string deep;
  for (int i = 0; i < 4; ++i)
    deep += std::string(250, static_cast<char>('a' + i)) + "/";
  std::filesystem::create_directories(Path("work/" + deep));
  for (const std::string& folder : {std::string(), deep}) {
    Write(folder + "big.txt", text);
    Write(folder + "big.MID", "the previous conversion");
  }
  const std::string before = WorkListing();
  const std::string program = Program(), work = Path("work");
  const struct {
    int signal;
    bool ignored;
    bool blocked = false;
    std::string folder{};  // of the input, within work
  } cases[] = {{SIGTERM, false},
               {SIGINT, false},
               {SIGHUP, false},
               {SIGPIPE, false},
               {SIGTERM, false, true},
               {SIGTERM, true},
               {SIGTERM, false, false, deep}};
  for (const auto& c : cases) {
    const int signal = c.signal;
    const std::string input = c.folder + "big.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As from a terminal, whatever the signals the tests run with, but
      // for the one the row has conv ignore or block.
      for (int each : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        (void)std::signal(each, SIG_DFL);
      if (c.ignored)
        (void)std::signal(signal, SIG_IGN);
      sigset_t blocked;
      sigemptyset(&blocked);
      if (c.blocked)
        sigaddset(&blocked, signal);
      (void)sigprocmask(SIG_SETMASK, &blocked, nullptr);
      int null = open("/dev/null", O_WRONLY);
      if (chdir(work.c_str()) == 0 && null >= 0 && dup2(null, 1) >= 0 &&
          dup2(null, 2) >= 0)
        execl(program.c_str(), "conv", input.c_str(),
              static_cast<char*>(nullptr));
      _exit(127);
    }
    // The signal comes once the temporary file is there.
    bool seen = false, ended = false;
    int status = 0;
    while (!seen && !ended) {
      for (const auto& entry :
           std::filesystem::directory_iterator(work + "/" + c.folder))
        seen = seen || entry.path().filename().string().starts_with(".conv-");
      ended = !seen && waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
      kill(child, signal);
      waitpid(child, &status, 0);
    }
    EXPECT_TRUE(seen) << "no temporary file was seen: " << signal;
    EXPECT_EQ(before, WorkListing()) << signal;
    if (c.ignored || c.blocked) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal;
      // Only its start is read: a child forked later counts the test's
      // memory as its own until it runs conv, and conv's peak memory is
      // measured over all children.
      std::ifstream written(Path("work/big.MID"), std::ios::binary);
      std::string head(4, '\0');
      written.read(head.data(), 4);
      EXPECT_EQ("MThd", head) << signal;
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_TRUE(Read(c.folder + "big.MID") == "the previous conversion")
        << signal;
  }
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
  // Messages longer than the buffer fail while written, too.
  // The reason is the failed write's own, not what later work left behind.
  Write("named.txt", std::string(10000, 'N') + ":d=4,o=5,b=120:c");
  Result r = Run({"named.txt"}, "", "/dev/full");
  EXPECT_EQ("conv: standard output: No space left on device\n", r.err);
  EXPECT_EQ(1, r.status);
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
  // Only the output's own folder may be written to, not the folders
  // around it, so a temporary file made anywhere else cannot be created.
  std::filesystem::permissions(root, std::filesystem::perms(0755));
  for (const std::string folder : {"sub", "sub/inner"}) {
    std::filesystem::create_directories(root / "work" / folder);
    Write(folder + "/tune.txt", kTuneText);
    std::filesystem::permissions(root / "work" / folder,
                                 std::filesystem::perms(0777));
    std::vector<std::filesystem::path> around = {root / "work"};
    for (auto up = std::filesystem::path(folder).parent_path(); !up.empty();
         up = up.parent_path())
      around.push_back(root / "work" / up);
    for (const auto& locked : around)
      std::filesystem::permissions(locked, std::filesystem::perms(0555));
    Result r = Run({folder + "/tune.txt"}, Unprivileged());
    for (const auto& locked : around)
      std::filesystem::permissions(locked, std::filesystem::perms(0755));
    EXPECT_EQ("", r.err) << folder;
    EXPECT_EQ(0, r.status) << folder;
    EXPECT_EQ(kTuneBytes, Hex(BytesOf(Read(folder + "/tune.MID")))) << folder;
  }
  EXPECT_EQ(
      "sub sub/inner sub/inner/tune.MID sub/inner/tune.txt sub/tune.MID "
      "sub/tune.txt",
      WorkListing());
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
    std::filesystem::copy_file(entry.path(), root / "work" / name);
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
    std::filesystem::remove(root / "work" / "song.TXT");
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
        ringtone, root / "work" / "tune.txt",
        std::filesystem::copy_options::overwrite_existing);
    Result converted = Run({"tune.txt"});
    ASSERT_EQ(0, converted.status) << ringtone;
    EXPECT_EQ("", converted.err) << ringtone;  // each one is in the usual form
    std::filesystem::remove(root / "work" / "tune.TXT");
    Result r = Run({"tune.MID"});
    EXPECT_EQ(kTitle + "Convert tune.MID to tune.TXT\n" +
                  ListingByAnotherReader("tune.MID"),
              r.out)
        << ringtone;
  }
}

TEST_F(ConvPosix, ReportsFoldersAndFilesItMayNotUse) {
  std::filesystem::permissions(root, std::filesystem::perms(0755));
  std::filesystem::permissions(root / "work", std::filesystem::perms(0777));
  std::filesystem::create_directory(root / "work" / "locked");
  Write("locked/tune.txt", kTuneText);
  std::filesystem::permissions(root / "work" / "locked",
                               std::filesystem::perms(0555));
  Write("secret.txt", kTuneText);
  std::filesystem::permissions(root / "work" / "secret.txt",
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
  std::filesystem::permissions(root / "work" / "locked",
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
      "00 FF 51 03 07 A1 20 00 90 3C 64 83 60 80 3C 64 00 90 3E 64");
  Write("huge.mid", std::string(bytes.begin(), bytes.end()));
  Result r = Run({"huge.mid"});
  EXPECT_EQ(
      kTitle +
          "Convert huge.mid to huge.TXT\nType: 0\nNum MTRK: 1\nTime: 480\n"
          "MTRK\nET: 0     Tempo: 500000, BPM = 120\n"
          "ET: 0     NoteOn: ch=0 note=C, dur=100\n"
          "ET: 480     NoteOff: ch=0 note=60, dur=100\n"
          "ET: 0     NoteOn: ch=0 note=D, dur=100\nUnexpected end of data\n",
      r.out);
  EXPECT_EQ(
      "huge.mid: warning: 1 track is cut off or damaged: what comes "
      "before plays\nhuge.mid: warning: 1 note never ends: each lasts "
      "to the end of its track\n",
      r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("huge:d=4,o=5,b=120:c\n", Read("huge.TXT"));
}

}  // namespace
