"""Writes the benchmark inputs, the same bytes on every run.

  generate.py midi EVENTS PATH      a single-track MIDI file of EVENTS note
                                    events (note-ons and note-offs in turn)
  generate.py ringtone BYTES PATH   a ringtone text of about BYTES bytes
  generate.py typical NOTES PATH    a ringtone of NOTES notes and pauses, as
                                    people write them
  generate.py batch COUNT FOLDER    COUNT ringtones of 20 to 60 notes with
                                    varied settings and notation, one a file
  generate.py song BYTES PATH       a format 1 song of about BYTES bytes: a
                                    title track, a melody in swung eighths, a
                                    piano in chords, a bass and drums
"""
import os
import random
import struct
import sys


def varlen(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def midi(events, path):
    body = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
    for i in range(events // 2):
        note = 36 + (i * 7) % 60
        body += b"\x00" + bytes((0x90 | (i % 16), note, 100))
        body += varlen(60 * (1 + i % 48)) + bytes((0x80 | (i % 16), note, 100))
    body += b"\x00\xff\x2f\x00"
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        out.write(b"MTrk" + struct.pack(">I", len(body)) + body)


def song(size, path):
    def track(name, notes):
        events = []
        for start, length, pitch, channel in notes:
            events.append((start, 1, bytes((0x90 | channel, pitch, 90))))
            events.append((start + length, 0, bytes((0x80 | channel, pitch, 0))))
        events.sort(key=lambda e: (e[0], e[1]))
        body = bytearray(b"\x00\xff\x03" + varlen(len(name)) + name.encode())
        now = 0
        for at, _, event in events:
            body += varlen(at - now) + event
            now = at
        body += b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)

    melody, piano, bass, drums = [], [], [], []
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    bar = 0
    # A bar of every part takes about 150 bytes.
    while 150 * (bar + 1) < size:
        at = bar * 1920
        for beat in range(4):
            swing = [(0, 300), (320, 150)]
            for offset, length in swing:
                step = (bar * 8 + beat * 2 + offset // 320) * 5 % 8
                melody.append((at + beat * 480 + offset, length, 67 + scale[step], 0))
            drums.append((at + beat * 480, 60, 42 if beat % 2 else 36, 9))
        for pitch in (48, 52, 55, 60):
            piano.append((at, 1800, pitch + (bar % 4) * 2, 1))
        bass.append((at, 900, 36 + (bar % 4) * 2, 2))
        bass.append((at + 960, 900, 43 + (bar % 4) * 2, 2))
        bar += 1
    title = b"\x00\xff\x03\x04Song\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00"
    tracks = [b"MTrk" + struct.pack(">I", len(title)) + title,
              track("Melody", melody), track("Piano", piano),
              track("Bass", bass), track("Drums", drums)]
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), 480))
        for chunk in tracks:
            out.write(chunk)


def ringtone(size, path):
    elements = ["8c#.6", "4p", "16e", "a", "2g#5", "32f", "b.", "1p", "c8", "d#"]
    head = "Benchmark:d=4,o=5,b=140:"
    unit = ",".join(elements) + ","
    count = max(1, (size - len(head)) // len(unit))
    with open(path, "w", newline="") as out:
        out.write(head + unit * count + "\r\n")


def typical(notes, path):
    elements = ["8e6", "8d#6", "8e6", "8d#6", "8e6", "8b", "8d6", "8c6", "4a",
                "8p", "8c", "8e", "8a", "4b", "8p", "8e", "8g#", "8b", "4c6",
                "8p"]
    tune = ",".join(elements[i % len(elements)] for i in range(notes))
    with open(path, "w", newline="") as out:
        out.write("Typical:d=4,o=5,b=125:" + tune + "\r\n")


def varied(rng, number):
    """One ringtone as people write them: 20 to 60 notes and pauses, settings
    of their own, now and then a key left to its default."""
    length = rng.choice([4, 4, 8, 8, 16])
    octave = rng.choice([4, 5, 5, 6])
    settings = [f"d={length}", f"o={octave}",
                f"b={rng.choice([63, 90, 100, 112, 120, 125, 140, 160, 180, 200])}"]
    if rng.random() < 0.1:
        settings.pop(0)
    elements = []
    for _ in range(rng.randint(20, 60)):
        element = rng.choice(["", "", "", "1", "2", "4", "8", "8", "16", "32"])
        if rng.random() < 0.12:
            elements.append(element + "p")
            continue
        letter = rng.choice("cdefgab")
        element += letter
        if letter in "cdfga" and rng.random() < 0.25:
            element += "#"
        if rng.random() < 0.1:
            element += "."
        if rng.random() < 0.4:
            element += str(octave + rng.choice([-1, 0, 1]))
        elements.append(element)
    end = rng.choice(["\r\n", "\r\n", "\n", ""])
    return f"Tune {number}:" + ",".join(settings) + ":" + ",".join(elements) + end


def batch(count, folder):
    rng = random.Random(2026)
    os.makedirs(folder, exist_ok=True)
    for number in range(count):
        with open(os.path.join(folder, f"{number:05d}.txt"), "w", newline="") as out:
            out.write(varied(rng, number))


if __name__ == "__main__":
    kind, amount, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    {"midi": midi, "ringtone": ringtone, "typical": typical,
     "batch": batch, "song": song}[kind](amount, target)
