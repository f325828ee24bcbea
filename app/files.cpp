#include "app/files.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/read.h"
#include "platform/write.h"

namespace {

std::string ErrorText(int number) {
  return std::strerror(number);
}

}  // namespace

bool PathExists(const char* name) {
  struct stat status;
  return stat(name, &status) == 0;
}

bool LoadFileAt(const char* name, std::vector<uint8_t>& data,
                std::string& error) {
  // The length comes from the file's status; a directory, which some
  // systems let a program open, has no length to read.
  struct stat status;
  if (stat(name, &status) != 0) {
    error = ErrorText(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = "is a directory";
    return false;
  }
  data.clear();
  size_t length = static_cast<size_t>(status.st_size);
  data.reserve(length);
  AdviseLargeBuffer(data.data(), data.capacity());
  data.resize(length);
  ReadResult read = ReadFileInto(name, data.data(), length);
  if (!read.opened) {
    error = ErrorText(read.error);
    return false;
  }
  if (read.read != length) {
    error = "cannot be read in full";
    if (read.error != 0)
      error += ": " + ErrorText(read.error);
    return false;
  }
  if (data.empty()) {
    error = "is empty";
    return false;
  }
  return true;
}

size_t FindExtension(std::string_view name) {
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == '.')
      return i + 1;
  }
  return std::string::npos;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x =
        a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y =
        b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y)
      return false;
  }
  return true;
}
