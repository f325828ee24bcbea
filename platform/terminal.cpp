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
#endif

#ifdef _WIN32

Terminal StandardErrorTerminal() {
  Terminal terminal;
  if (!_isatty(_fileno(stderr)))
    return terminal;
  terminal.isTerminal = true;
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(handle, &info) &&
      info.srWindow.Right > info.srWindow.Left)
    terminal.width =
        static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  // Consoles show colours only once asked to read escape codes.
  DWORD mode = 0;
  terminal.escapes =
      GetConsoleMode(handle, &mode) &&
      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  return terminal;
}

#else

Terminal StandardErrorTerminal() {
  Terminal terminal;
  if (isatty(STDERR_FILENO) == 0)
    return terminal;
  terminal.isTerminal = true;
  terminal.escapes = true;
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    terminal.width = size.ws_col;
  return terminal;
}

#endif
