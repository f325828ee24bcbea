#pragma once

// Warnings turned into the lines a person or an editor reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ringtone/warnings.h"

// The most warning lines shown for one ringtone.
constexpr size_t kMaxWarningLines = 20;

// How warnings are shown on a terminal: each line followed by an excerpt of
// its text line and a caret under the place, cut to `width` columns, and
// in colour when `colour`.
struct Excerpts {
  size_t width = 80;
  bool colour = false;
};

// The warning lines for the text read from `fileName`, in the order of
// their first places: "FILE:LINE:COLUMN: warning: MESSAGE", with
// " (first of N)" where there are more places; at most kMaxWarningLines,
// then one line saying how many more were left out. With `excerpts`, each
// line is followed by its excerpt and caret lines.
[[nodiscard]] std::string FormatWarnings(const uint8_t* text, size_t size,
                                         std::string_view fileName,
                                         const std::vector<Warning>& warnings,
                                         const Excerpts* excerpts = nullptr);

// The excerpt of the text line that starts at text[lineStart] and holds
// `place`, and the caret line under the place, each ending in a line feed
// and at most `width` columns wide ("..." where the line is cut).
[[nodiscard]] std::string Excerpt(const uint8_t* text, size_t size,
                                  TextSpan place, size_t lineStart,
                                  size_t width, bool colour);
