#pragma once

// Whether standard error is a terminal a person reads, and how wide it is.

#include <cstddef>

struct Terminal {
  bool isTerminal = false;
  size_t width = 80;     // columns, 80 when the terminal does not say
  bool escapes = false;  // whether it shows colours given as escape codes
  bool utf8 = false;     // whether it shows text in UTF-8 as characters
};

// What standard error is.
[[nodiscard]] Terminal StandardErrorTerminal();
