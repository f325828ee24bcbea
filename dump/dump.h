#pragma once

#include <cstddef>
#include <cstdint>

#include "dump/text_out.h"

// Names of the twelve pitch classes, indexed by note number modulo 12.
extern const char* const kNoteNames[12];

// Lists the MIDI file in data[0, size): its header and the chunk after it,
// event by event, into `out`. Never reads past `size`.
void ListMidi(const uint8_t* data, size_t size, TextOut& out);
