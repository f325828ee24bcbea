#include "platform/read.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32

ReadResult ReadFileInto(const char* name, uint8_t* data, size_t size) {
  int fd = _open(name, _O_RDONLY | _O_BINARY);
  if (fd < 0)
    return {false, 0, errno};
  ReadResult result{true, 0, 0};
  while (result.read < size) {
    size_t want = size - result.read;
    unsigned chunk = want > INT_MAX ? INT_MAX : static_cast<unsigned>(want);
    int got = _read(fd, data + result.read, chunk);
    if (got < 0) {
      result.error = errno;
      break;
    }
    if (got == 0)
      break;
    result.read += static_cast<size_t>(got);
  }
  (void)_close(fd);  // nothing was written: closing cannot lose data
  return result;
}

#else

ReadResult ReadFileInto(const char* name, uint8_t* data, size_t size) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {false, 0, errno};
  ReadResult result{true, 0, 0};
  while (result.read < size) {
    ssize_t got = read(fd, data + result.read, size - result.read);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      result.error = errno;
      break;
    }
    if (got == 0)
      break;
    result.read += static_cast<size_t>(got);
  }
  (void)close(fd);  // nothing was written: closing cannot lose data
  return result;
}

#endif
