#include "app/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string ErrorText(int number) {
  return std::strerror(number);
}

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

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

#else

FILE* CreateTemporary(const std::string& folder, std::string& tempName) {
  std::string pattern = folder + ".conv-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd < 0)
    return nullptr;
  tempName = buffer.data();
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
    errno = saved;
  }
  return file;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

}  // namespace

bool LoadFileAt(const std::string& name, std::vector<uint8_t>& data,
                std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    error = "is a directory";
    return false;
  }
  FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    error = ErrorText(errno);
    return false;
  }
  data.clear();
  errno = 0;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    length = std::ftell(file);
  bool ok = std::fseek(file, 0, SEEK_SET) == 0 && length >= 0;
  if (ok) {
    data.resize(static_cast<size_t>(length));
    ok = std::fread(data.data(), 1, data.size(), file) == data.size();
  }
  int readError = errno;
  std::fclose(file);
  if (!ok) {
    error = "cannot be read in full";
    if (readError != 0)
      error += ": " + ErrorText(readError);
    return false;
  }
  if (data.empty()) {
    error = "is empty";
    return false;
  }
  return true;
}

size_t FindExtension(const std::string& name) {
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == '.')
      return i + 1;
  }
  return std::string::npos;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : b[i];
    if (x != y)
      return false;
  }
  return true;
}

bool WriteFileAtomic(const std::string& name, std::initializer_list<Block> blocks,
                     std::string& error) {
  std::string tempName;
  FILE* file = CreateTemporary(FolderOf(name), tempName);
  if (file == nullptr) {
    error = ErrorText(errno);
    return false;
  }
  int failure = 0;
  errno = 0;
  for (const Block& block : blocks) {
    if (failure == 0 && std::fwrite(block.data, 1, block.size, file) != block.size)
      failure = errno ? errno : EIO;
  }
  if (failure == 0 && std::fflush(file) != 0)
    failure = errno ? errno : EIO;
  if (std::fclose(file) != 0 && failure == 0)
    failure = errno ? errno : EIO;
  if (failure == 0 && !ReplaceFile(tempName, name))
    failure = errno ? errno : EIO;
  if (failure != 0) {
    std::remove(tempName.c_str());
    error = ErrorText(failure);
    return false;
  }
  return true;
}
