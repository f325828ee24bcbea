/*
 * Detects whether standard error is a terminal and, if so, its width, whether it shows escape-code
 * colours, and whether it shows UTF-8. On Windows the console is queried, and asked to read escape
 * codes, through its console calls. Elsewhere isatty, the TIOCGWINSZ ioctl and the locale
 * environment variables are used. When standard error is not a terminal, the default Terminal is
 * returned untouched.
 */
#include "platform/terminal.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#endif

#ifdef _WIN32

Terminal StandardErrorTerminal() {
  Terminal terminal;
  if (!_isatty(_fileno(stderr)))
    return terminal;
  terminal.isTerminal = true;
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  // The visible window's columns, for example Left 0 and Right 119 give 120. A window whose Right
  // is not past its Left keeps the default of 80.
  if (GetConsoleScreenBufferInfo(handle, &info) &&
      info.srWindow.Right > info.srWindow.Left)
    terminal.width =
        static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  // Consoles show colours only once asked to read escape codes.
  DWORD mode = 0;
  // This is true only when the mode can be both read and set. The setting changes the console's
  // mode, which stays in effect after this returns.
  terminal.escapes =
      GetConsoleMode(handle, &mode) &&
      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  terminal.utf8 = GetConsoleOutputCP() == CP_UTF8;
  return terminal;
}

#else

namespace {

// Whether the locale the environment names shows UTF-8: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty says so.
bool LocaleIsUtf8() {
  // The order gives precedence: a non-empty LC_ALL decides even when LC_CTYPE or LANG says
  // otherwise.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
      continue;
    std::string lower;
    for (const char* c = value; *c != '\0'; ++c)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    // The value is lowered first so that "UTF-8" and "utf8" in any case both match. The first
    // non-empty variable decides, and later ones are never checked.
    return lower.find("utf-8") != std::string::npos ||
           lower.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace

Terminal StandardErrorTerminal() {
  Terminal terminal;
  if (isatty(STDERR_FILENO) == 0)
    return terminal;
  terminal.isTerminal = true;
  // Any terminal here is assumed to show escape codes; nothing is queried.
  terminal.escapes = true;
  struct winsize size {};
  // A column count of 0 or a failed ioctl leaves the width at 80.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    terminal.width = size.ws_col;
  terminal.utf8 = LocaleIsUtf8();
  return terminal;
}

#endif
