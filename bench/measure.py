"""Measures a conv binary against the performance targets; see run.sh.

Usage: measure.py CONV DATA_FOLDER [LABEL=BINARY ...]
Prints one line per target: the measured ratio, the target, met or MISSED.
Each further LABEL=BINARY, such as the program unpacked from the package,
is measured against the one-run targets too.
"""
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("generate", os.path.join(HERE, "generate.py"))
generate = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(generate)

MB = 1 << 20


def instructions(command):
    """Whole-process instruction count, from callgrind."""
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    found = re.search(r"refs:\s+([\d,]+)", result.stderr)
    if not found:
        sys.exit("measure.py: no count from callgrind for " + " ".join(command))
    return int(found.group(1).replace(",", ""))


def mean_times(commands, prepare=None, runs=10, statistic="mean"):
    """Mean (or another of hyperfine's statistics, such as the median)
    wall-clock seconds of each command, timed side by side. Given a tuple of
    statistics, each command's are a tuple in the same order."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        arguments = ["hyperfine", "-N", "--style", "none", "--output", "null",
                     "--warmup", "1", "--runs", str(runs),
                     "--export-json", export.name]
        for command, before in zip(commands, prepare or [None] * len(commands)):
            if before:
                arguments += ["--prepare", before]
            arguments.append(command)
        # hyperfine pairs --prepare options with commands in order only when
        # each command has one; give every command one.
        if prepare and any(p is None for p in prepare):
            sys.exit("measure.py: give every command a prepare step or none")
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(export.name) as results:
            results = json.load(results)["results"]
            if isinstance(statistic, tuple):
                return [tuple(r[s] for s in statistic) for r in results]
            return [r[statistic] for r in results]


def peak_memory(command):
    """Maximum resident set size in bytes, from GNU time."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1]) * 1024


def batch_of_runs(conv, folder, count=1000):
    """Seconds a run of conv takes on a typical 3 KB song, on a typical
    40-note ringtone, and of /bin/true, each in a shell loop of `count`
    runs, one process per file, every file without its output. The median
    of 5 loops: on a shared machine the mean follows the other work."""
    songs, texts = os.path.join(folder, "songs"), os.path.join(folder, "texts")
    if not os.path.exists(os.path.join(texts, f"{count - 1:05d}.txt")):
        for sub in (songs, texts):
            os.makedirs(sub, exist_ok=True)
        generate.song(3 * 1024, os.path.join(songs, "song.mid"))
        generate.typical(40, os.path.join(texts, "typical.txt"))
        for number in range(count):
            shutil.copy(os.path.join(songs, "song.mid"), os.path.join(songs, f"{number:05d}.mid"))
            shutil.copy(os.path.join(texts, "typical.txt"),
                        os.path.join(texts, f"{number:05d}.txt"))
        os.remove(os.path.join(songs, "song.mid"))
        os.remove(os.path.join(texts, "typical.txt"))

    def loop(command, sub, extension):
        return f"sh -c 'for f in {sub}/*.{extension}; do {command} \"$f\" || exit 1; done'"

    clean = f"sh -c 'rm -f {songs}/*.TXT {texts}/*.MID'"
    true, text, song = mean_times(
        [loop("/bin/true", songs, "mid"), loop(conv, texts, "txt"), loop(conv, songs, "mid")],
        prepare=[clean] * 3, runs=5, statistic="median")
    # The song's loop runs last: what it wrote is still there, and what the
    # text's loop wrote was removed before it.
    written = len([name for name in os.listdir(songs) if name.endswith(".TXT")])
    if written != count:
        sys.exit(f"measure.py: the songs' batch wrote {written} ringtones, not {count}")
    return song / count, text / count, true / count


def report(name, ratio, target, detail):
    verdict = "met" if ratio <= target else "MISSED"
    print(f"{name}: {ratio:.3f} (target <= {target}) {verdict}; {detail}", flush=True)


def main():
    conv, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    others = [(label, os.path.abspath(binary))
              for label, binary in (argument.split("=", 1) for argument in sys.argv[3:])]
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)

    def path(name):
        return os.path.join(os.getcwd(), name)

    def remove(name):
        if os.path.exists(path(name)):
            os.remove(path(name))

    # 1. One run on a typical ringtone, each direction.
    generate.typical(40, path("typical.txt"))
    remove("typical.MID")
    subprocess.run([conv, path("typical.txt")], stdout=subprocess.DEVNULL, check=True)
    shutil.copy(path("typical.MID"), path("typical.mid"))
    true_count = instructions(["/bin/true"])
    remove("typical.MID")
    to_midi = instructions([conv, path("typical.txt")])
    remove("typical.TXT")
    listing = instructions([conv, path("typical.mid")])
    report("1a. typical conversion, instructions / /bin/true's", to_midi / true_count, 0.4,
           f"{to_midi} vs {true_count}")
    report("1b. typical listing and its ringtone, instructions / /bin/true's",
           listing / true_count, 0.4, f"{listing} vs {true_count}")
    for label, other in others:
        remove("typical.MID")
        to_midi = instructions([other, path("typical.txt")])
        remove("typical.TXT")
        listing = instructions([other, path("typical.mid")])
        report(f"1a. typical conversion ({label}), instructions / /bin/true's",
               to_midi / true_count, 0.4, f"{to_midi} vs {true_count}")
        report(f"1b. typical listing and its ringtone ({label}), instructions / /bin/true's",
               listing / true_count, 0.4, f"{listing} vs {true_count}")

    # 2. Listing 2,000,000 note events, against midicsv.
    if not os.path.exists(path("events.mid")):
        generate.midi(2000000, path("events.mid"))
    midicsv, ours = mean_times([f"midicsv {path('events.mid')} /dev/null",
                                f"{conv} {path('events.mid')}"],
                               prepare=["true", f"rm -f {path('events.TXT')}"])
    report("2. listing 2,000,000 events and writing their ringtone, time / midicsv's",
           ours / midicsv, 0.07, f"{ours * 1000:.1f} ms vs {midicsv * 1000:.1f} ms")

    # 3. Converting 16 MB of notes into a folder without the output, against
    # cp of the output: the median and the fastest of 21 runs each.
    ring16 = path("ring16.txt")
    if not os.path.exists(ring16):
        generate.ringtone(16 * MB, ring16)
    remove("ring16.MID")
    subprocess.run([conv, ring16], stdout=subprocess.DEVNULL, check=True)
    shutil.copy(path("ring16.MID"), path("ring16.keep"))
    commands = [f"{conv} {ring16}", f"cp {path('ring16.keep')} {path('copy.MID')}"]
    steps = [f"rm -f {path('ring16.MID')}", f"rm -f {path('copy.MID')}"]
    (ours, fastest), (copy, fastest_copy) = mean_times(
        commands, prepare=steps, runs=21, statistic=("median", "min"))
    report("3. converting 16 MB, median time / cp of the output", ours / copy, 3,
           f"{ours * 1000:.1f} ms vs {copy * 1000:.1f} ms; fastest "
           f"{fastest * 1000:.1f} ms vs {fastest_copy * 1000:.1f} ms, "
           f"{fastest / fastest_copy:.2f} x cp")

    # 3a. Converting 64 MB of notes into a folder without the output.
    big = path("ring64.txt")
    if not os.path.exists(big):
        generate.ringtone(64 * MB, big)
    remove("ring64.MID")
    subprocess.run([conv, big], stdout=subprocess.DEVNULL, check=True)
    shutil.copy(path("ring64.MID"), path("ring64.keep"))
    fresh, copy, replace = mean_times(
        [f"{conv} {big}", f"cp {path('ring64.keep')} {path('copy.MID')}", f"{conv} {big}"],
        prepare=[f"rm -f {path('ring64.MID')}", f"rm -f {path('copy.MID')}",
                 f"cp {path('ring64.keep')} {path('ring64.MID')}"],
        runs=5)
    report("3a. converting 64 MB, time / cp of the output", fresh / copy, 3,
           f"{fresh * 1000:.0f} ms vs {copy * 1000:.0f} ms")
    remove("ring64.MID")
    peak = peak_memory([conv, big])
    size_in, size_out = os.path.getsize(big), os.path.getsize(path("ring64.MID"))
    report("3b. converting 64 MB, peak memory / (input + output + 16 MB)",
           peak / (size_in + size_out + 16 * MB), 1,
           f"{peak // MB} MB for {size_in // MB} MB in, {size_out // MB} MB out")
    print(f"    replacing an existing output instead: {replace * 1000:.0f} ms, "
          f"{replace / copy:.2f} x cp", flush=True)

    # 4. Time per input byte at 1, 8 and 64 MB, each direction. The cost of
    # starting a run at all, a typical ringtone's, is shown beside it.
    start_txt, = mean_times([f"{conv} {path('typical.txt')}"],
                            prepare=[f"rm -f {path('typical.MID')}"], runs=30)
    start_mid, = mean_times([f"{conv} {path('typical.mid')}"],
                            prepare=[f"rm -f {path('typical.TXT')}"], runs=30)
    start = {"conversion": start_txt, "listing": start_mid}
    per_byte = {"conversion": [], "listing": []}
    for size in (1, 8, 64):
        text = path(f"ring{size}.txt")
        if not os.path.exists(text):
            generate.ringtone(size * MB, text)
        midi_file = path(f"events{size}.mid")
        if not os.path.exists(midi_file):
            generate.midi(size * MB * 2 // 9, midi_file)
        runs = 20 if size < 64 else 5
        convert, = mean_times([f"{conv} {text}"],
                              prepare=[f"rm -f {path(f'ring{size}.MID')}"], runs=runs)
        listed, = mean_times([f"{conv} {midi_file}"],
                             prepare=[f"rm -f {path(f'events{size}.TXT')}"], runs=runs)
        per_byte["conversion"].append((size, convert, os.path.getsize(text)))
        per_byte["listing"].append((size, listed, os.path.getsize(midi_file)))
    for direction, points in per_byte.items():
        values = [t / n for _, t, n in points]
        net = [(t - start[direction]) / n for _, t, n in points]
        detail = ", ".join(f"{size} MB {t / n * MB * 1000:.2f} ms/MB"
                           for size, t, n in points)
        detail += (f"; a run's start costs {start[direction] * 1000:.2f} ms, without it "
                   f"largest / smallest is {max(net) / min(net):.3f}")
        report(f"4. {direction} time per byte, largest / smallest",
               max(values) / min(values), 1.2, detail)

    # 6. The ringtone of a song's tune: a typical song of 3 KB, which should
    # cost no more than a typical conversion, and songs of 1 and 10 MB,
    # whose cost should grow with their size alone.
    generate.song(3 * 1024, path("song.mid"))
    remove("song.TXT")
    song_count = instructions([conv, path("song.mid")])
    report("6a. ringtone of a typical 3 KB song, instructions / /bin/true's",
           song_count / true_count, 0.4, f"{song_count} vs {true_count}")
    # In time a run is mostly the start of a process: what the song adds
    # shows beside a typical ringtone converted and /bin/true, all in loops
    # of 1,000 runs as a batch runs them.
    song_run, text_run, true_run = batch_of_runs(conv, path("batch-song"))
    print(f"6a. the same in a batch of 1,000 runs, time a run: conv song.mid "
          f"{song_run * 1000:.3f} ms, conv song.txt {text_run * 1000:.3f} ms, "
          f"/bin/true {true_run * 1000:.3f} ms; song / text "
          f"{song_run / text_run:.2f}, song / /bin/true {song_run / true_run:.2f} "
          f"(no target)", flush=True)
    songs = []
    for size in (1, 10):
        song_file = path(f"song{size}.mid")
        if not os.path.exists(song_file):
            generate.song(size * MB, song_file)
        took, = mean_times([f"{conv} {song_file}"],
                           prepare=[f"rm -f {path(f'song{size}.TXT')}"], runs=5)
        songs.append((size, took, os.path.getsize(song_file)))
    values = [t / n for _, t, n in songs]
    report("6b. ringtone of a song, time per byte, 10 MB / 1 MB",
           values[1] / values[0], 1.2,
           ", ".join(f"{size} MB {t * 1000:.0f} ms" for size, t, _ in songs))

    # 5. A batch as users run one: 10,000 typical ringtones, one process per
    # file in a shell loop, against the same loop running /bin/true and cp on
    # the same files. Every run starts without outputs; a failing conversion
    # fails the loop.
    count = 10000
    batch = path("batch")
    if not os.path.exists(os.path.join(batch, f"{count - 1:05d}.txt")):
        generate.batch(count, batch)

    def loop(command):
        return f"sh -c 'for f in {batch}/*.txt; do {command} || exit 1; done'"

    clean = f"sh -c 'rm -f {batch}/*.MID {batch}/*.copy'"
    true_loop, cp_loop, conv_loop = mean_times(
        [loop('/bin/true "$f"'), loop('cp "$f" "$f.copy"'), loop(f'{conv} "$f"')],
        prepare=[clean] * 3, runs=3)
    written = len([name for name in os.listdir(batch) if name.endswith(".MID")])
    if written != count:
        sys.exit(f"measure.py: the batch wrote {written} MIDI files, not {count}")
    per_file = 1000 / count
    print(f"5. batch of {count:,} ringtones, one run each: conv / /bin/true "
          f"{conv_loop / true_loop:.2f}, conv / cp {conv_loop / cp_loop:.2f} (no target); "
          f"{conv_loop:.2f} s vs {true_loop:.2f} s vs {cp_loop:.2f} s, "
          f"{conv_loop * per_file:.3f} / {true_loop * per_file:.3f} / "
          f"{cp_loop * per_file:.3f} ms a file", flush=True)


if __name__ == "__main__":
    main()
