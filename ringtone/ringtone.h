#pragma once

// Converting a ringtone text into a MIDI file, in memory: text in, the
// file's bytes, the messages, and the warnings out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ringtone/warnings.h"

// An allocator whose vectors grow without zeroing their new room: the
// track is written in full before it is read, and its zeroing would cost
// as much as the writing of most notes.
template <typename T>
struct GrowWithoutZeroing : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = GrowWithoutZeroing<U>;
  };
  GrowWithoutZeroing() = default;
  template <typename U>
  explicit GrowWithoutZeroing(const GrowWithoutZeroing<U>& /*other*/) noexcept {
  }
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// The bytes of the track chunk.
using TrackBytes = std::vector<uint8_t, GrowWithoutZeroing<uint8_t>>;

// Where a conversion hands the file's bytes as it makes them, so that no
// more than a stretch of a large track is ever held: `append` takes the
// header chunk, then the track in order; `writeAt` then puts the track's
// length, known only at its end, at the offset given, unless the track
// went out in one piece that holds it. The bytes handed to `append` are
// the sink's only until it returns.
struct FileSink {
  void (*append)(void* context, const uint8_t* data, size_t size);
  void (*writeAt)(void* context, size_t offset, const uint8_t* data,
                  size_t size);
  void* context;
};

// What is asked of a conversion beside the file.
struct ConvertOptions {
  bool warnings = true;     // collect the warnings
  bool notePlaces = false;  // collect where each written note stands
  // Told of the track's room once it is reserved, where the system can be
  // asked to back a large buffer with large pages.
  void (*adviseLargeBuffer)(void* data, size_t size) = nullptr;
  // Where the file goes as it is made; a conversion that succeeds then
  // holds none of its bytes. One that fails may have handed out some: they
  // are the caller's to drop.
  const FileSink* sink = nullptr;
};

// What converting one ringtone text gives. On failure `messages` holds what
// was printed before the conversion was found impossible.
struct Conversion {
  bool ok = false;
  std::string error;              // why nothing can be written, when !ok
  std::string messages;           // the "Name:" and "BPM:" lines
  std::vector<uint8_t> header;    // the 14-byte header chunk, without a sink
  TrackBytes track;               // the whole track chunk, without a sink
  std::vector<Warning> warnings;  // in the order of their first places
  uint64_t warningsLeftOut = 0;   // places of warnings past kMaxWarnings
  std::vector<TextSpan> notes;    // each written note's element, in order
};

// Converts the ringtone text in text[0, size) into a format 0 MIDI file
// with one track. Never reads outside the text.
[[nodiscard]] Conversion ConvertRingtone(const uint8_t* text, size_t size,
                                         const ConvertOptions& options = {});
