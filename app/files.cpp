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

// Stretches smaller than this are held until a larger one comes.
constexpr size_t kWorthAFile = 256 << 10;

// Whether what was handed out is still only held: the file is neither
// started nor failed to start.
bool OnlyHeld(const FileBeingMade& out) {
  return out.file.file == nullptr && out.file.failure == 0;
}

void AppendToFile(void* context, const uint8_t* data, size_t size) {
  auto& out = *static_cast<FileBeingMade*>(context);
  if (OnlyHeld(out)) {
    if (size < kWorthAFile) {
      out.held.insert(out.held.end(), data, data + size);
      return;
    }
    out.file = StartNewFile(out.name);
    Append(out.file, out.held.data(), out.held.size());
    out.held.clear();
  }
  Append(out.file, data, size);
}

void WriteIntoFile(void* context, size_t offset, const uint8_t* data,
                   size_t size) {
  auto& out = *static_cast<FileBeingMade*>(context);
  if (OnlyHeld(out)) {
    if (offset + size <= out.held.size())
      std::memcpy(out.held.data() + offset, data, size);
    return;
  }
  WriteAt(out.file, offset, data, size);
}

// Files from this size on are mapped: a mapping costs more than reading a
// small file, and spares copying, and clearing memory for, a large one.
constexpr size_t kMapFrom = 1 << 20;

}  // namespace

void ReleaseBytes::operator()(const uint8_t* data) const {
  if (mappedSize != 0)
    UnmapFile(data, mappedSize);
  else
    delete[] data;
}

FileSink SinkInto(FileBeingMade& out) {
  return {AppendToFile, WriteIntoFile, &out};
}

WriteResult PutInPlace(FileBeingMade& out) {
  if (OnlyHeld(out))
    return WriteFileAtomic(out.name, {{out.held.data(), out.held.size()}});
  return PutInPlace(out.file);
}

void Drop(FileBeingMade& out) {
  Drop(out.file);
}

bool PathExists(const char* name) {
  struct stat status;
  return stat(name, &status) == 0;
}

LoadedFile LoadFile(const char* name) {
  LoadedFile file;
  // The length comes from the file's status; a directory, which some
  // systems let a program open, has no length to read.
  struct stat status;
  if (stat(name, &status) != 0) {
    file.error = ErrorText(errno);
    return file;
  }
  if (S_ISDIR(status.st_mode)) {
    file.error = "is a directory";
    return file;
  }
  size_t length = static_cast<size_t>(status.st_size);
  if (length == 0) {
    // Opened still, so that a file that cannot be opened says so first.
    ReadResult read = ReadFileInto(name, nullptr, 0);
    file.error = read.opened ? "is empty" : ErrorText(read.error);
    return file;
  }
  if (length >= kMapFrom) {
    const uint8_t* mapped = MapFile(
        name, length,
        std::string("conv: ") + name +
            ": cannot be read in full: it became shorter while it was read\n");
    if (mapped != nullptr) {
      file.bytes = {mapped, ReleaseBytes{length}};
      file.size = length;
      return file;
    }
  }
  std::unique_ptr<uint8_t[]> buffer =
      std::make_unique_for_overwrite<uint8_t[]>(length);
  AdviseLargeBuffer(buffer.get(), length);
  ReadResult read = ReadFileInto(name, buffer.get(), length);
  file.bytes = {buffer.release(), ReleaseBytes{}};
  if (!read.opened) {
    file.error = ErrorText(read.error);
  } else if (read.read != length) {
    file.error = "cannot be read in full";
    if (read.error != 0)
      file.error += ": " + ErrorText(read.error);
  }
  file.size = read.read;
  return file;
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
