#pragma once

#include <cstddef>
#include <cstdint>

#include "dump/text_out.h"

// Names of the twelve pitch classes, indexed by note number modulo 12.
extern const char* const note_name[12];

// Lists the MIDI file in data[0, size): its header and the chunk after it,
// event by event, into `out`. Never reads past `size`.
void MIDI_To_Txt(const uint8_t* data, size_t size, TextOut& out);

// Lists the chunk at data[start], which must have its 8-byte frame inside
// the data. Returns the position just behind the chunk as its length says.
uint64_t ProcessChunk(const uint8_t* data, size_t size, size_t start,
                      TextOut& out);

// Lists the meta event whose status byte stands just before data[pos], at
// `at` (which has room for a line): a tempo or the end of track, advancing
// `pos` past it; anything else is left for the caller to read on from
// `pos`. Returns false when a tempo is cut off by the end of the data.
[[nodiscard]] bool InputMETA(const uint8_t* data, size_t size, size_t& pos,
                             char*& at);
