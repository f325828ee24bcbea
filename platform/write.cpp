#include "platform/write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// The folder part of a file name, separator included; empty for the
// current folder.
std::string FolderOf(const std::string& name) {
#ifdef _WIN32
  size_t slash = name.find_last_of("/\\:");
#else
  size_t slash = name.find_last_of('/');
#endif
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The only platform-specific part: creating a fresh file under a unique
// name, and moving it over an existing one.
#ifdef _WIN32

FILE* CreateTemporary(const std::string& folder, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = folder + ".conv-" + std::to_string(_getpid()) + "-" +
               std::to_string(attempt);
    int fd = _open(tempName.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                   _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      FILE* file = _fdopen(fd, "wb");
      if (file == nullptr) {
        int saved = errno;
        _close(fd);
        std::remove(tempName.c_str());
        errno = saved;
      }
      return file;
    }
    if (errno != EEXIST)
      return nullptr;
  }
  return nullptr;
}

// Positions in files past 2 GB, which a long cannot hold everywhere.
int64_t Tell(FILE* file) {
  return _ftelli64(file);
}
int Seek(FILE* file, int64_t offset) {
  return _fseeki64(file, offset, SEEK_SET);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on any file there.
bool MoveToNewName(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), 0))
    return true;
  DWORD why = GetLastError();
  errno = why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS ? EEXIST
          : why == ERROR_ACCESS_DENIED                            ? EACCES
                                                                  : EIO;
  return false;
}

// A temporary file is removed on a signal only on POSIX systems; Ctrl-C in
// a Windows console stops the program without it.
void ForgetPending() {}

}  // namespace

void RemoveTemporaryAtOnce() {}

namespace {

#else

// A temporary file is removed when a signal stops the program while it is
// being written, so that a run interrupted in a long conversion leaves
// nothing behind. The handler may only do what is safe in a signal: the
// name waits in a fixed buffer.
char pendingName[4096];
volatile sig_atomic_t namePending = 0;

// The signals on which it is removed.
constexpr int kStoppingSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

void RemovePendingAndStop(int signal) {
  RemoveTemporaryAtOnce();
  // The action was reset to the default when the signal came: the
  // program stops as it would have without the handler.
  (void)raise(signal);
}

void RemoveOnSignal(const std::string& tempName) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    for (int signal : kStoppingSignals) {
      struct sigaction old {};
      // A signal the caller has the program ignore stays ignored.
      if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        continue;
      struct sigaction action {};
      action.sa_handler = RemovePendingAndStop;
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigemptyset(&action.sa_mask);
      (void)sigaction(signal, &action, nullptr);
    }
  }
  namePending = 0;
  if (tempName.size() < sizeof pendingName) {
    std::memcpy(pendingName, tempName.c_str(), tempName.size() + 1);
    namePending = 1;
  }
}

void ForgetPending() {
  namePending = 0;
}

}  // namespace

void RemoveTemporaryAtOnce() {
  if (namePending != 0)
    (void)unlink(pendingName);
}

namespace {

FILE* CreateTemporary(const std::string& folder, std::string& tempName) {
  tempName = folder + ".conv-XXXXXX";
  // A signal between the file's creation and the handler's learning its
  // name would stop the program and leave the file: it waits until both
  // are done, and then removes it.
  sigset_t stopping;
  sigset_t before;
  sigemptyset(&stopping);
  for (int signal : kStoppingSignals)
    sigaddset(&stopping, signal);
  (void)sigprocmask(SIG_BLOCK, &stopping, &before);
  int fd = mkstemp(tempName.data());
  int created = errno;
  if (fd >= 0)
    RemoveOnSignal(tempName);
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    errno = created;
    return nullptr;
  }
  // mkstemp makes the file private; give it the mode a newly created
  // output file would have.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    int saved = errno;
    close(fd);
    unlink(tempName.c_str());
    ForgetPending();
    errno = saved;
  }
  return file;
}

int64_t Tell(FILE* file) {
  return ftello(file);
}
int Seek(FILE* file, int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// A hard link is made only where no file stands under the name, whatever
// the case of its letters on a file system that ignores case, and in one
// step, so that nothing written in between is replaced.
bool MoveToNewName(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    (void)unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST)
    return false;
  // File systems without hard links: the same question, asked first.
  struct stat status;
  if (lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

}  // namespace

void AdviseLargeBuffer(void* data, size_t size) {
#ifdef __linux__
  // Only whole, aligned 2 MB pages can be large pages.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  uintptr_t address = reinterpret_cast<uintptr_t>(data);
  uintptr_t start = (address + kLargePage - 1) & ~(kLargePage - 1);
  uintptr_t end = (address + size) & ~(kLargePage - 1);
  // A hint only: the buffer works the same whether it is taken or not.
  if (end > start)
    (void)madvise(static_cast<char*>(data) + (start - address), end - start,
                  MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

NewFile StartNewFile(const std::string& name) {
  NewFile file;
  file.name = name;
  file.file = CreateTemporary(FolderOf(name), file.tempName);
  if (file.file == nullptr)
    file.failure = errno ? errno : EIO;
  return file;
}

void Append(NewFile& file, const uint8_t* data, size_t size) {
  if (file.failure != 0)
    return;
  errno = 0;
  if (std::fwrite(data, 1, size, file.file) != size)
    file.failure = errno ? errno : EIO;
}

void WriteAt(NewFile& file, size_t offset, const uint8_t* data, size_t size) {
  if (file.failure != 0)
    return;
  errno = 0;
  int64_t end = Tell(file.file);
  if (end < 0 || offset + size > static_cast<uint64_t>(end) ||
      Seek(file.file, static_cast<int64_t>(offset)) != 0 ||
      std::fwrite(data, 1, size, file.file) != size ||
      Seek(file.file, end) != 0)
    file.failure = errno ? errno : EINVAL;
}

void Drop(NewFile& file) {
  if (file.file == nullptr)
    return;
  (void)std::fclose(file.file);  // its bytes are not wanted
  file.file = nullptr;
  (void)std::remove(file.tempName.c_str());
  ForgetPending();
}

WriteResult PutInPlace(NewFile& file, Existing existing) {
  if (file.file == nullptr)
    return {false, false, std::strerror(file.failure)};
  int failure = file.failure;
  errno = 0;
  if (failure == 0 && std::fflush(file.file) != 0)
    failure = errno ? errno : EIO;
  if (std::fclose(file.file) != 0 && failure == 0)
    failure = errno ? errno : EIO;
  file.file = nullptr;
  if (failure == 0 &&
      !(existing == Existing::kKeep ? MoveToNewName(file.tempName, file.name)
                                    : ReplaceFile(file.tempName, file.name)))
    failure = errno ? errno : EIO;
  if (failure != 0)
    (void)std::remove(file.tempName.c_str());
  ForgetPending();
  if (failure != 0) {
    // The first failure is the one worth reporting.
    return {false, failure == EEXIST, std::strerror(failure)};
  }
  return {true, false, ""};
}

WriteResult WriteFileAtomic(const std::string& name,
                            std::initializer_list<Block> blocks,
                            Existing existing) {
  NewFile file = StartNewFile(name);
  for (const Block& block : blocks)
    Append(file, block.data, block.size);
  return PutInPlace(file, existing);
}
