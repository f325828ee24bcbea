#pragma once

// Writing a line of notes as a ringtone text.

#include <cstdint>
#include <string>

#include "tune/grid.h"

// The beats per minute whose tempo, as conv writes it (60,000,000 divided
// by them, within what a tempo event holds), equals `tempo` or comes
// nearest. With `slowest`, the tempos only a setting below 4 gives (those
// held at the slowest a MIDI file holds) may be chosen; they draw a
// warning when the text is read.
[[nodiscard]] int32_t BeatsFor(uint32_t tempo, bool slowest);

// The ringtone name made of `name`: no ':' nor control bytes, no blanks at
// either end, at most 31 bytes and never a part of a UTF-8 character;
// bytes that are no UTF-8 are read as Latin-1.
[[nodiscard]] std::string RingtoneName(const std::string& name);

// The text NAME:d=D,o=O,b=B:NOTES and a line feed, with the default length
// and octave that take the fewest bytes. Returns "" when some length or
// rest of the line cannot be written: every note must last a written length
// (plain or dotted), every rest a sum of written lengths, and no rest more
// than kLongestRestTicks. With `anyDefault`, default lengths other than 1,
// 2, 4, 8, 16 and 32 may be chosen where only they write the line; they
// draw a warning when the text is read.
[[nodiscard]] std::string RingtoneText(const std::string& name,
                                       int32_t beatsPerMinute, const Line& line,
                                       bool anyDefault);
