#!/usr/bin/env bash
# Measures the ringtones conv writes for MIDI files that no one on the
# project wrote and that nothing was tuned to, and the round trip of its own
# files. Prints one line per measure. Needs abcmidi and Debian's MIDI music
# packages, fetched with apt-get download (nothing is installed from them).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need-packages.sh cmake g++ make abcmidi python3
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target conv >/dev/null
conv="$PWD/$build/conv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1. conv's own files: 10,000 ringtones as people write them, each to MIDI,
# to text and back; the two MIDI files must be the same bytes.
python3 bench/generate.py batch 10000 "$work/own"
same=0 warned=0 total=0
for text in "$work"/own/*.txt; do
  stem=${text%.txt}
  "$conv" "$text" >/dev/null 2>&1
  mv "$stem.MID" "$stem.mid"
  total=$((total + 1))
  "$conv" "$stem.mid" >/dev/null 2>"$stem.err" || continue
  mv "$stem.TXT" "$stem-back.txt"
  "$conv" "$stem-back.txt" >/dev/null 2>>"$stem.err" || continue
  cmp -s "$stem.mid" "$stem-back.MID" && same=$((same + 1))
  [ -s "$stem.err" ] && warned=$((warned + 1))
done
echo "1. conv's own files back byte for byte: $same of $total; runs with a warning: $warned"

# 2. Melodies of abcmidi's example tunes (folk tunes, with chords and drums
# beside them): are all melody notes there, at their pitch?
mkdir "$work/abc"
for abc in /usr/share/doc/abcmidi/examples/*.abc; do
  name=$(basename "$abc" .abc)
  abc2midi "$abc" -o "$work/abc/$name.mid" >/dev/null 2>&1 || true
done

# 3. Multi-track pieces from Debian's game music: a text or a clear refusal.
mkdir "$work/debs"
(cd "$work/debs" && apt-get download planetblupi-music-midi openttd-openmsx >/dev/null 2>&1)
for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$work/debs/root"; done
mkdir "$work/pieces"
find "$work/debs/root" -iname '*.mid' -exec cp {} "$work/pieces/" \;

/usr/bin/python3 - "$conv" "$work" <<'EOF'
import glob, os, subprocess, sys
import mido

conv, work = sys.argv[1], sys.argv[2]

def notes(path, channel=None):
    midi = mido.MidiFile(path)
    tempo = None
    found, now = [], 0.0
    for message in mido.merge_tracks(midi.tracks):
        now += mido.tick2second(message.time, midi.ticks_per_beat, tempo or 500000)
        if message.type == "set_tempo":
            tempo = message.tempo
        if message.type == "note_on" and message.velocity > 0:
            if channel is None or message.channel == channel:
                found.append((now, message.note))
    return found

def ringtone(path):
    folder = os.path.dirname(path)
    stem = os.path.splitext(path)[0]
    for old in (stem + ".TXT", stem + "-back.MID"):
        if os.path.exists(old):
            os.remove(old)
    run = subprocess.run([conv, path], capture_output=True, text=True)
    if run.returncode != 0:
        return None, run.stderr.strip()
    os.rename(stem + ".TXT", stem + "-back.txt")
    back = subprocess.run([conv, stem + "-back.txt"], capture_output=True, text=True)
    return stem + "-back.MID", back.stderr

kept = total = pitched = heard = 0
worst = 0.0
for path in sorted(glob.glob(os.path.join(work, "abc", "*.mid"))):
    melody = notes(path, channel=0)
    if not melody:
        continue
    back, warnings = ringtone(path)
    got = notes(back)
    total += len(melody)
    heard += len(got)
    kept += min(len(melody), len(got))
    pitched += sum(1 for a, b in zip(melody, got) if a[1] == b[1])
    shift = [abs(a[0] - b[0]) for a, b in zip(melody, got)]
    worst = max([worst] + shift)
# F1 of the melody found: notes in order at the melody's pitch, against
# the melody's notes and the ringtone's.
f1 = 2 * pitched / (total + heard) if total + heard else 0.0
print(f"2. abcmidi example melodies: {kept} of {total} notes kept, {pitched} at "
      f"their pitch, {heard} in the ringtones (F1 {f1:.4f}), onsets within "
      f"{worst * 1000:.1f} ms at most")

texts = refused = 0
reasons = set()
for path in sorted(glob.glob(os.path.join(work, "pieces", "*.mid"))):
    back, detail = ringtone(path)
    if back:
        texts += 1
    else:
        refused += 1
        reasons.add(detail)
print(f"3. Debian game music, multi-track pieces: {texts} texts, {refused} refusals"
      + (f" ({'; '.join(sorted(reasons))})" if reasons else ""))
EOF
