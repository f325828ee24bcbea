/*
 * Checks RingtoneName and BeatsFor against tables of cases, reporting each failure with its case's
 * description or tempo.
 */
#include "tune/text.h"

#include <gtest/gtest.h>

namespace {

TEST(RingtoneName, KeepsWhatTheTextCanHoldWithinItsBytes) {
  struct Case {
    const char* what;
    const char* name;
    const char* ringtone;
  };
  // Worked case: the 30 ASCII bytes and the two-byte é make 32 bytes. The cut at 31 lands on é's
  // continuation byte, so it steps back to 30 and drops é whole.
  const Case cases[] = {
      {"no ':' nor control bytes, no blanks at either end",
       "  Ode: to\x01 Joy ", "Ode to Joy"},
      {"at most 31 bytes", "abcdefghijklmnopqrstuvwxyz0123456789",
       "abcdefghijklmnopqrstuvwxyz01234"},
      {"never half a UTF-8 character", "abcdefghijklmnopqrstuvwxyz0123\xc3\xa9",
       "abcdefghijklmnopqrstuvwxyz0123"},
      {"no blank where the name is cut", "abcdefghijklmnopqrstuvwxyz0123 5678",
       "abcdefghijklmnopqrstuvwxyz0123"},
      {"Latin-1 letters and signs as UTF-8", "Caf\xe9 \xa9\xa0z",
       "Caf\xc3\xa9 \xc2\xa9\xc2\xa0z"},
      {"an overlong lead byte as Latin-1", "\xc0\x80x", "\xc3\x80x"},
      {"the last character there is, as UTF-8", "Hi \xf4\x8f\xbf\xbf",
       "Hi \xf4\x8f\xbf\xbf"},
      {"overlong, surrogate and too high forms as Latin-1, a note as UTF-8",
       "\xf0\x9f\x8e\xb5\xe0\x80\x80x\xed\xa0\x80\xf4\x90\x80\x80",
       "\xf0\x9f\x8e\xb5\xc3\xa0x\xc3\xad\xc2\xa0\xc3\xb4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.ringtone, RingtoneName(c.name)) << c.what;
}

TEST(BeatsFor, GivesTheBeatsWhoseTempoIsNearest) {
  struct Case {
    uint32_t tempo;
    bool slowest;
    int32_t beats;
  };
  // At 0xFFFFFF the guess is 60,000,000 / 16,777,215 = 3. Without slowest only 4 is allowed, and
  // its tempo of 15,000,000 is nearest. With slowest, 3 gives 20,000,000, which is held at
  // 0xFFFFFF for a miss of 0.
  const Case cases[] = {
      {500000, false, 120},
      {495000, false, 121},  // 121 gives 495867, nearer than 120 or 122
      {0xFFFFFF, false, 4},  // below 4 only where a warning is drawn
      {0xFFFFFF, true, 3},
      {1, false, 60000000},
      {496000, false, 121},  // 121 gives 495867, above 60,000,000 / 496000
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.beats, BeatsFor(c.tempo, c.slowest)) << c.tempo;
}

}  // namespace
