"""Reads a MIDI file with mido and prints the listing conv is expected to
give for it. Only for files whose first track holds nothing but notes,
tempo changes and the end of track."""
import sys

import mido

NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

midi = mido.MidiFile(sys.argv[1])
lines = [f"Type: {midi.type}", f"Num MTRK: {len(midi.tracks)}",
         f"Time: {midi.ticks_per_beat}", "MTRK"]
for message in midi.tracks[0]:
    line = f"ET: {message.time}     "
    # mido reads a note-on of velocity 0 as a note-on, as conv does.
    if message.type == "note_on":
        line += (f"NoteOn: ch={message.channel} note={NAMES[message.note % 12]}, "
                 f"dur={message.velocity}")
    elif message.type == "note_off":
        line += (f"NoteOff: ch={message.channel} note={message.note}, "
                 f"dur={message.velocity}")
    elif message.type == "set_tempo":
        line += f"Tempo: {message.tempo}, BPM = {60000000 // message.tempo}"
    elif message.type == "end_of_track":
        line += "End of MTRK"
    else:
        sys.exit(f"midi_listing.py: {message.type} is not listed by conv")
    lines.append(line)
print("\n".join(lines))
