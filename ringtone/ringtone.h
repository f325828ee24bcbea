#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ringtone/warnings.h"

// What the notes of one ringtone share while they are translated.
struct ConversionState {
  int32_t txtDuration = 0;  // default note length, a fraction of a whole note
  int32_t txtOctave = 0;    // default octave
  uint64_t NoteGap = 0;     // rest ticks not yet put in front of an event
};

// Pitch offsets within an octave, indexed by (letter - 'a') * 2 + sharp.
extern const int32_t NoteNum[16];

// Settings used when a ringtone leaves them out or gives 0 or less.
constexpr int32_t kDefaultDuration = 4;
constexpr int32_t kDefaultBeatsPerMinute = 63;

// Parses a decimal number at text[pos] the way C's atoi does with a 64-bit
// long (leading white space, optional sign, digits; the result truncated to
// 32 bits), reading nothing at or past `size`. Returns 0 if there are no
// digits.
[[nodiscard]] int32_t ParseSettingNumber(const uint8_t* text, size_t size,
                                         size_t pos);

// The diagnostic for rest time that no delta time can hold, `where` saying
// what it stands before.
std::string RestTooLong(uint64_t ticks, const char* where);

// The most bytes one element of the notes section becomes: a note-on whose
// delta time takes four bytes and a note-off whose length takes two.
constexpr size_t kMaxNoteBytes = 12;

// TranslateNotes grows the track by up to this much at a time.
constexpr size_t kTrackBlock = 1 << 16;

// Translates the element of the notes section at text[pos] (a note, a pause
// or a byte that is neither): writes a note's two events at the cursor
// `out`, which has room for kMaxNoteBytes, and advances `pos` past the
// element and its separator and `out` past the events. Returns the number of
// bytes written, or -1 with the reason in `error` when the note is outside
// the MIDI range or the rest before it is too long for a delta time. Counts
// in `warnings`, when given, what is not read as its writer likely meant.
[[nodiscard]] int ProcessTxtNote(const uint8_t* text, size_t size, size_t& pos,
                                 uint8_t*& out, ConversionState& state,
                                 std::string& error,
                                 Warnings* warnings = nullptr);

// Translates the elements of the notes section from text[pos] up to the
// carriage return that ends it (one where an element would begin) or the
// end of the data, appending their events to `track`. Returns false with the
// reason in `error` where ProcessTxtNote would return -1.
[[nodiscard]] bool TranslateNotes(const uint8_t* text, size_t size, size_t pos,
                                  std::vector<uint8_t>& track,
                                  ConversionState& state, std::string& error,
                                  Warnings* warnings = nullptr);

// Builds the MIDI file for a Tavolet text: the 14-byte header chunk in
// `header` and the whole track chunk in `track`. Appends the "Name:" and
// "BPM:" lines to `out`. Returns false with the reason in `error` when the
// text is not a ringtone or cannot be represented in a MIDI file. Counts in
// `warnings`, when given, what is not read as its writer likely meant; what
// is built is the same either way.
[[nodiscard]] bool BuildMIDI(const uint8_t* text, size_t size,
                             std::vector<uint8_t>& header,
                             std::vector<uint8_t>& track, std::string& out,
                             std::string& error, Warnings* warnings = nullptr);

// Converts a Tavolet text read from `inName` into the MIDI file `outName`,
// which is replaced only by a complete file. Appends the program's messages
// to `out`, and the warning lines for the text to `warnings`. Returns false
// with a diagnostic naming the file in `error`.
[[nodiscard]] bool Txt_To_MIDI(const uint8_t* text, size_t size,
                               std::string_view inName,
                               const std::string& outName, std::string& out,
                               std::string& error, std::string& warningLines);
