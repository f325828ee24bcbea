"""Reads a MIDI file with mido, which refuses malformed files, and prints
its header and the messages of every track, one per line."""
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
print(f"type {midi.type} tracks {len(midi.tracks)} ticks {midi.ticks_per_beat}")
for track in midi.tracks:
    for message in track:
        if message.type in ("note_on", "note_off"):
            print(f"{message.type} ch{message.channel} {message.note} "
                  f"{message.velocity} +{message.time}")
        elif message.type == "set_tempo":
            print(f"tempo {message.tempo} +{message.time}")
        else:
            print(f"{message.type} +{message.time}")
