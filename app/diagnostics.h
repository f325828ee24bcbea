#pragma once

// Warnings turned into the lines a person or an editor reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ringtone/warnings.h"

// The most warnings shown for one ringtone.
constexpr size_t kMaxWarningLines = 20;

// The most places shown of one warning: its own line and "note:" lines.
constexpr size_t kMaxPlaceLines = 5;

// How warnings are shown on a terminal: each line followed by an excerpt of
// its text line and a caret under the place, cut to `width` columns, and
// in colour when `colour`.
struct Excerpts {
  size_t width = 80;
  bool colour = false;
  bool utf8 = false;  // characters in UTF-8 are shown as themselves
};

// The warning lines for the text read from `fileName`, in the order of
// their first places: "FILE:LINE:COLUMN: warning: MESSAGE [KIND]", then a
// line "FILE:LINE:COLUMN: note: the same here" for each further place, up
// to kMaxPlaceLines places, and one line counting the places left out; at
// most kMaxWarningLines warnings, then one line counting the warnings left
// out, each place a warning, with `leftOut` more that were not recorded.
// With `excerpts`, each place's line is followed by its excerpt and caret
// lines.
[[nodiscard]] std::string FormatWarnings(const uint8_t* text, size_t size,
                                         std::string_view fileName,
                                         const std::vector<Warning>& warnings,
                                         const Excerpts* excerpts = nullptr,
                                         uint64_t leftOut = 0);

// The excerpt of the text line that starts at text[lineStart] and holds
// `place`, and the caret line under the place, each ending in a line feed
// and at most `width` columns wide. Where the line is cut it shows "<<"
// and ">>", or with `utf8` an ellipsis, which no ringtone text can be read
// as. Bytes that are not printable ASCII show as \xNN, except, with
// `utf8`, characters in UTF-8.
[[nodiscard]] std::string Excerpt(const uint8_t* text, size_t size,
                                  TextSpan place, size_t lineStart,
                                  size_t width, bool colour, bool utf8 = false);
