#include "platform/read.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/write.h"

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

#ifdef _WIN32

const uint8_t* MapFile(const char* /*name*/, size_t /*size*/,
                       const std::string& /*line*/) {
  return nullptr;  // read instead
}

void UnmapFile(const uint8_t* /*data*/, size_t /*size*/) {}

#else

namespace {

// The files mapped, and what to say if one of them becomes shorter: the
// system then signals a bus error where its lost bytes are touched. A run
// maps its input and perhaps the file its output replaces.
struct Mapped {
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::string line;
};
Mapped mapped[4];

void StopOnLostBytes(int signal, siginfo_t* info, void* /*context*/) {
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  for (const Mapped& file : mapped) {
    if (file.data != nullptr && at >= file.data && at < file.data + file.size) {
      (void)!write(2, file.line.data(), file.line.size());
      RemoveTemporaryAtOnce();
      _exit(1);
    }
  }
  // Not a mapped file's: the program's own fault, stopped as it would be.
  (void)raise(signal);
}

}  // namespace

const uint8_t* MapFile(const char* name, size_t size, const std::string& line) {
  Mapped* slot = nullptr;
  for (Mapped& file : mapped)
    slot = slot == nullptr && file.data == nullptr ? &file : slot;
  if (slot == nullptr || size == 0)
    return nullptr;
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  int populate = 0;
#ifdef MAP_POPULATE
  populate = MAP_POPULATE;  // all pages at once rather than one fault each
#endif
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, fd, 0);
  (void)close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED)
    return nullptr;
  static bool installed = false;
  if (!installed) {
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = StopOnLostBytes;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    (void)sigaction(SIGBUS, &action, nullptr);
  }
  slot->line = line;
  slot->size = size;
  slot->data = static_cast<const uint8_t*>(data);
  return slot->data;
}

void UnmapFile(const uint8_t* data, size_t size) {
  for (Mapped& file : mapped) {
    if (file.data == data)
      file.data = nullptr;
  }
  (void)munmap(const_cast<uint8_t*>(data), size);
}

#endif
