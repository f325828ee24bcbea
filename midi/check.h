#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Checks that data[0, size) is a MIDI file of exactly the shape this
// program writes: the format 0 header with one track at 480 ticks, then one
// track chunk whose length matches the data, holding a tempo event, note-on
// and note-off pairs of velocity 100 for the same note, and the end of track
// as its last bytes; every delta time a variable-length quantity of at most
// four bytes without a leading zero group, and every data byte below 0x80.
// Returns false with the first breach, and where it stands, in `error`.
[[nodiscard]] bool CheckWrittenMidi(const uint8_t* data, size_t size,
                                    std::string& error);
