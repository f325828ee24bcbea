#include "dump/dump.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/test_util.h"
#include "tests/tune.h"

namespace {

// Lists an exact-size copy of the bytes, so that the address sanitizer
// catches any read past them.
std::string List(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> data(bytes);
  auto out = std::make_unique<TextOut>();
  ListMidi(data.data(), data.size(), *out);
  Flush(*out);
  return out->kept;
}

std::string List(const std::string& hex) {
  return List(Bytes(hex));
}

TEST(ListMidi, ListsHeaderAndEveryEventOfTheTrack) {
  EXPECT_EQ(kTuneListing, List(kTuneBytes));
}

TEST(ListMidi, ListsEventsItDoesNotKnowByteByByte) {
  const struct {
    const char* track;  // chunk frame and events
    const char* listing;
  } cases[] = {
      // A meta event of another type: its type byte is read as a delta time.
      {"4D 54 72 6B 00 00 00 06 00 FF 03 02 41 42",
       "ET: 0     ET: 3     Unknown type 0x02\nET: 65     Unknown type 0x42\n"},
      {"4D 54 72 6B 00 00 00 04 00 B0 07 64",
       "ET: 0     Unknown type 0xb0\nET: 7     Unknown type 0x64\n"},
      // Running status: the note number is taken as a status byte.
      {"4D 54 72 6B 00 00 00 08 00 90 3C 64 00 3E 64 00",
       "ET: 0     NoteOn: ch=0 note=C, dur=100\nET: 0     Unknown type 0x3e\n"
       "ET: 100     Unknown type 0x00\n"},
      {"4D 54 72 6B 00 00 00 0C 00 9F 3D 01 00 8F 7F 00 00 F0 2F 00",
       "ET: 0     NoteOn: ch=15 note=C#, dur=1\n"
       "ET: 0     NoteOff: ch=15 note=127, dur=0\nET: 0     End of MTRK\n"},
      {"4D 54 72 6B 00 00 00 07 00 FF 51 03 00 00 00",
       "ET: 0     Tempo: 0, BPM = 0\n"},
      // Tempos conv never writes: the slowest there is, and one whose beats
      // per minute are not whole (85.7, shown truncated).
      {"4D 54 72 6B 00 00 00 07 00 FF 51 03 FF FF FF",
       "ET: 0     Tempo: 16777215, BPM = 3\n"},
      {"4D 54 72 6B 00 00 00 07 00 FF 51 03 0A AE 60",
       "ET: 0     Tempo: 700000, BPM = 85\n"},
      {"4D 54 72 6B 00 00 00 07 00 FF 51 03 00 02 58",
       "ET: 0     Tempo: 600, BPM = 100000\n"},
      // A tempo event of another length is not a tempo: its length byte is
      // read as the type of what follows, which starts with a delta time.
      {"4D 54 72 6B 00 00 00 08 00 FF 51 04 07 A1 20 00",
       "ET: 0     ET: 81     Unknown type 0x04\nET: 7     Unknown type "
       "0xa1\nET: 32     Unknown type 0x00\n"},
      {"4D 54 72 6B 00 00 00 08 88 80 80 80 00 FF 2F 00",
       "ET: -2147483648     End of MTRK\n"},
      // An end of track whose length byte is not 0 is not one: its type
      // byte is read as a delta time, as another meta event's is.
      {"4D 54 72 6B 00 00 00 06 00 FF 2F 01 00 00",
       "ET: 0     ET: 47     Unknown type 0x01\nET: 0     Unknown type 0x00\n"},
      // The walk goes on past the end of track while the chunk lasts.
      {"4D 54 72 6B 00 00 00 07 00 FF 2F 00 00 90 40",
       "ET: 0     End of MTRK\nET: 0     Unexpected end of data\n"},
      {"4D 54 72 6B 00 00 00 00", ""},
      {"58 59 5A 5B 00 00 00 04 00 90 3C 64",
       "Unknown chunk type: 0x58595a5b\nlen: 4\n"},
      {"00 41 42 43 00 00 00 02 01 02",
       "Unknown chunk type: 0x00414243\nlen: 2\n"},
      {"4D 54 68 64 FF FF FF FF", "Unknown chunk type: 0x4d546864\nlen: -1\n"},
  };
  for (const auto& c : cases) {
    std::string expected =
        kWrittenHeaderLines +
        (std::string(c.track).rfind("4D 54 72 6B", 0) == 0 ? "MTRK\n" : "") +
        c.listing;
    EXPECT_EQ(expected, List(kWrittenHeader + c.track)) << c.track;
  }
}

TEST(ListMidi, ListsOnlyTheFirstChunk) {
  std::string twoTracks =
      "4D 54 68 64 00 00 00 06 00 01 00 02 00 60 "
      "4D 54 72 6B 00 00 00 04 00 FF 2F 00 "
      "4D 54 72 6B 00 00 00 04 00 FF 2F 00";
  EXPECT_EQ("Type: 1\nNum MTRK: 2\nTime: 96\nMTRK\nET: 0     End of MTRK\n",
            List(twoTracks));
  EXPECT_EQ("Type: 65535\nNum MTRK: 65535\nTime: 65535\nMTRK\n",
            List("4D 54 68 64 00 00 00 06 FF FF FF FF FF FF "
                 "4D 54 72 6B 00 00 00 00"));
  // A first chunk of another kind is all that is listed.
  EXPECT_EQ(kWrittenHeaderLines + "Unknown chunk type: 0x58595a5b\nlen: 2\n",
            List(kWrittenHeader + "58 59 5A 5B 00 00 00 02 01 02 " +
                 "4D 54 72 6B 00 00 00 04 00 FF 2F 00"));
}

TEST(ListMidi, RefusesAnythingButAHeaderChunkOfSix) {
  for (const char* hex : {
           "",
           "4D 54 68 64 00 00 00 06 00 00 00 01 01",  // one byte short
           "4D 54 68 65 00 00 00 06 00 00 00 01 01 E0",
           "4D 54 68 64 00 00 00 07 00 00 00 01 01 E0 00",
           "4D 54 72 6B 00 00 00 06 00 00 00 01 01 E0",
       })
    EXPECT_EQ("Invalid MIDI file\n", List(hex)) << hex;
}

TEST(ListMidi, StopsWhereTheDataEnds) {
  const struct {
    const char* rest;  // what follows the header
    const char* listing;
  } cases[] = {
      {"", "Unexpected end of data\n"},
      {"4D 54 72 6B 00 00 00", "Unexpected end of data\n"},
      // The chunk claims 4 GB; what is there is listed.
      {"4D 54 72 6B FF FF FF FF 00 FF 2F 00",
       "MTRK\nET: 0     End of MTRK\nUnexpected end of data\n"},
      {"4D 54 72 6B 00 00 00 04 83", "MTRK\nUnexpected end of data\n"},
      {"4D 54 72 6B 00 00 00 04 05",
       "MTRK\nET: 5     Unexpected end of data\n"},
      {"4D 54 72 6B 00 00 00 04 00 90 3C",
       "MTRK\nET: 0     Unexpected end of data\n"},
      {"4D 54 72 6B 00 00 00 07 00 FF 51 03 07 A1",
       "MTRK\nET: 0     Unexpected end of data\n"},
      // A meta status without both type bytes is not recognised: its type
      // byte is read as the next delta time.
      {"4D 54 72 6B 00 00 00 03 00 FF 51",
       "MTRK\nET: 0     ET: 81     Unexpected end of data\n"},
      {"4D 54 72 6B 00 00 00 02 00 FF", "MTRK\nET: 0     "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kWrittenHeaderLines + c.listing, List(kWrittenHeader + c.rest))
        << c.rest;
}

TEST(ListMidi, EveryTruncationListsAPrefixThenStops) {
  std::vector<uint8_t> tune = Bytes(kTuneBytes);
  const std::string full = kTuneListing;
  const std::string end = "Unexpected end of data\n";
  for (size_t size = 0; size < tune.size(); ++size) {
    std::string listing =
        List(std::vector<uint8_t>(tune.data(), tune.data() + size));
    if (size < 14) {
      EXPECT_EQ("Invalid MIDI file\n", listing) << size;
      continue;
    }
    ASSERT_GE(listing.size(), end.size()) << size;
    ASSERT_EQ(end, listing.substr(listing.size() - end.size())) << size;
    // The complete lines before it are the start of the full listing; a
    // partial line holds only delta times (a meta event cut inside its two
    // type bytes is not recognised, so its type byte is read as a delta).
    std::string before = listing.substr(0, listing.size() - end.size());
    size_t lines = before.rfind('\n') + 1;  // 0 when there is none
    EXPECT_EQ(full.substr(0, lines), before.substr(0, lines)) << size;
    std::string partial = before.substr(lines);
    EXPECT_TRUE(partial.empty() || partial.rfind("ET: ", 0) == 0) << size;
    EXPECT_EQ(std::string::npos, partial.find_first_not_of("ET: 0123456789"))
        << size;
  }
}

TEST(NoteName, NamesEveryPitchClass) {
  std::string names;
  for (const char* name : kNoteNames)
    names += std::string(name) + " ";
  EXPECT_EQ("C C# D D# E F F# G G# A A# B ", names);
}

}  // namespace
