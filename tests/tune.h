#pragma once

// The example tune that tests in every layer share: its text, the MIDI file
// it converts to, what an independent reader sees in that file, and
// conv's listing of it.

#include <string>

inline const std::string kTuneText = "Tune:d=4,o=5,b=120:8c,d,4p,e#.6,2p\r\n";

// The header chunk of every file conv writes, and its listing.
inline const std::string kWrittenHeader =
    "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 ";
inline const std::string kWrittenHeaderLines =
    "Type: 0\nNum MTRK: 1\nTime: 480\n";

inline const std::string kTuneBytes = kWrittenHeader +
                                      "4D 54 72 6B 00 00 00 28 "
                                      "00 FF 51 03 07 A1 20 "
                                      "00 90 3C 64 81 70 80 3C 64 "
                                      "00 90 3E 64 83 60 80 3E 64 "
                                      "83 60 90 4D 64 85 50 80 4D 64 "
                                      "87 40 FF 2F 00";

inline const std::string kTuneNotes =
    "type 0 tracks 1 ticks 480\n"
    "tempo 500000 +0\n"
    "note_on ch0 60 100 +0\nnote_off ch0 60 100 +240\n"
    "note_on ch0 62 100 +0\nnote_off ch0 62 100 +480\n"
    "note_on ch0 77 100 +480\nnote_off ch0 77 100 +720\n"
    "end_of_track +960\n";

inline const std::string kTuneListing =
    kWrittenHeaderLines +
    "MTRK\n"
    "ET: 0     Tempo: 500000, BPM = 120\n"
    "ET: 0     NoteOn: ch=0 note=C, dur=100\n"
    "ET: 240     NoteOff: ch=0 note=60, dur=100\n"
    "ET: 0     NoteOn: ch=0 note=D, dur=100\n"
    "ET: 480     NoteOff: ch=0 note=62, dur=100\n"
    "ET: 480     NoteOn: ch=0 note=F, dur=100\n"
    "ET: 720     NoteOff: ch=0 note=77, dur=100\n"
    "ET: 960     End of MTRK\n";
