#!/usr/bin/env python3
"""Makes the factory sounds that Quilltone installs under share/quilltone/DefaultSounds.

    make-factory-sounds.py OUTPUT_FOLDER

Every sound is made here: the instrument-like tones by additive synthesis in this
script, the sung vowels by espeak-ng (held on one pitch) and sox. Each is a steady,
clearly pitched tone of a few seconds, so the pitch analysis follows it closely and
a gesture drawn with it sounds at the drawn pitch. A file's name ends with the note
it sounds (scientific pitch notation, A4 = 440 Hz).

The tones are the same on every run (no randomness but a seeded generator); the
vowels follow the installed espeak-ng, whose pitch is measured and corrected here
so that they land on their note. Only the standard library is used.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
NOTE_NAMES = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def note_frequency(note):
    """'A4' -> 440.0, 'D#3' -> 155.56..."""
    semitones = NOTE_NAMES[note[0]]
    rest = note[1:]
    if rest.startswith("#"):
        semitones += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semitones -= 1
        rest = rest[1:]
    return 440.0 * 2.0 ** ((semitones + 12 * (int(rest) - 4)) / 12.0)


class Noise:
    """A small linear congruential generator: the same noise on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (1103515245 * self.state + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def wavetable(partials, size=4096):
    """One cycle of a sum of harmonics with the given amplitudes, peak 1."""
    table = [sum(a * math.sin(2.0 * math.pi * (h + 1) * i / size) for h, a in enumerate(partials) if a)
             for i in range(size)]
    peak = max(abs(v) for v in table) or 1.0
    return [v / peak for v in table]


def envelope(t, length, attack, release):
    if t < attack:
        return 0.5 - 0.5 * math.cos(math.pi * t / attack)
    if t > length - release:
        return max(0.0, 0.5 + 0.5 * math.cos(math.pi * (t - (length - release)) / release))
    return 1.0


def synthesise(spec):
    """An instrument-like tone: two wavetables (bright onset, settled body)
    crossfaded over the attack, a delayed vibrato, optional breath noise."""
    length = spec["seconds"]
    freq = note_frequency(spec["note"])
    bright = wavetable(spec["onset"])
    body = wavetable(spec["body"])
    size = len(body)
    noise = Noise(spec.get("seed", 1))
    breath = spec.get("breath", 0.0)
    lowpass = 0.0
    phase = 0.0
    samples = []
    for n in range(int(length * RATE)):
        t = n / RATE
        depth = spec["vibrato"] * min(1.0, max(0.0, (t - 0.4) / 0.6))
        f = freq * (1.0 + depth * math.sin(2.0 * math.pi * spec["vibratoRate"] * t))
        phase = (phase + f / RATE) % 1.0
        pos = phase * size
        i = int(pos)
        frac = pos - i
        j = (i + 1) % size
        mix = min(1.0, t / spec["settle"])
        a = bright[i] + frac * (bright[j] - bright[i])
        b = body[i] + frac * (body[j] - body[i])
        value = (1.0 - mix) * a + mix * b
        if breath:
            lowpass += 0.2 * (noise.next() - lowpass)
            value += breath * lowpass
        samples.append(value * envelope(t, length, spec["attack"], spec["release"]))
    return samples


def write_wav(path, samples, peak=0.7):
    top = max(abs(v) for v in samples) or 1.0
    scale = peak * 32767.0 / top
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(v * scale))) for v in samples))


def read_wav(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        channels = w.getnchannels()
        rate = w.getframerate()
    values = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]
    return values, rate


def measure_pitch(path):
    """The median pitch (Hz) of the middle half of a recording, by a plain YIN."""
    values, rate = read_wav(path)
    window = int(rate * 0.03)
    lo, hi = rate // 1500, rate // 60
    estimates = []
    for start in range(len(values) // 4, 3 * len(values) // 4 - window - hi, window):
        diff = [0.0] + [sum((values[start + i] - values[start + i + lag]) ** 2 for i in range(window))
                        for lag in range(1, hi)]
        norm, total = [1.0], 0.0
        for lag in range(1, hi):
            total += diff[lag]
            norm.append(diff[lag] * lag / total if total else 1.0)
        lag = lo
        while lag < hi - 1 and norm[lag] >= 0.1:
            lag += 1
        if lag >= hi - 1:
            continue
        while lag + 1 < hi - 1 and norm[lag + 1] < norm[lag]:
            lag += 1
        a, b, c = norm[lag - 1], norm[lag], norm[lag + 1]
        bend = a - 2.0 * b + c
        estimates.append(rate / (lag + (0.5 * (a - c) / bend if bend else 0.0)))
    if not estimates:
        raise RuntimeError("no pitch found in " + path)
    estimates.sort()
    return estimates[len(estimates) // 2]


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def sing(path, spec, scratch):
    """A vowel held on one pitch by espeak-ng, moved onto its note and shaped by sox."""
    raw = os.path.join(scratch, "raw.wav")
    text = '<speak><prosody pitch="%d" range="0" rate="x-slow">%s</prosody></speak>' % (spec["espeakPitch"],
                                                                                      spec["text"])
    run("espeak-ng", "-m", "-v", spec["voice"], "-a", "150", "-w", raw, text)
    cents = 1200.0 * math.log2(note_frequency(spec["note"]) / measure_pitch(raw))
    held = os.path.join(scratch, "held.wav")
    run("sox", raw, held, "silence", "1", "0.02", "1%", "reverse", "silence", "1", "0.02", "1%", "reverse",
        "pitch", "%.1f" % cents, "rate", "-v", str(RATE))
    # fade needs the length, which the silence trimming above only knows once done.
    run("sox", held, "-b", "16", path, "fade", "h", "0.04", "-0", "0.25", "norm", "-3")


INSTRUMENTS = [
    {"name": "Flute", "note": "A4", "seconds": 3.0, "attack": 0.08, "release": 0.25, "settle": 0.15,
     "onset": [1, 0.5, 0.2, 0.1, 0.05], "body": [1, 0.3, 0.1, 0.04, 0.02],
     "vibrato": 0.004, "vibratoRate": 5.0, "breath": 0.06, "seed": 7},
    {"name": "Clarinet", "note": "D4", "seconds": 3.0, "attack": 0.04, "release": 0.2, "settle": 0.1,
     "onset": [1, 0.02, 0.8, 0.02, 0.6, 0.02, 0.4, 0.02, 0.3, 0.01, 0.2],
     "body": [1, 0.03, 0.55, 0.02, 0.35, 0.02, 0.2, 0.01, 0.12, 0.01, 0.08],
     "vibrato": 0.0, "vibratoRate": 5.0},
    {"name": "Bowed String", "note": "G3", "seconds": 3.5, "attack": 0.15, "release": 0.3, "settle": 0.3,
     "onset": [1, 0.6, 0.5, 0.45, 0.35, 0.3, 0.22, 0.18, 0.15, 0.12, 0.1, 0.08],
     "body": [1, 0.5, 0.36, 0.3, 0.2, 0.16, 0.1, 0.08, 0.06, 0.05, 0.04, 0.03],
     "vibrato": 0.006, "vibratoRate": 5.5, "breath": 0.02, "seed": 3},
    {"name": "Brass", "note": "E4", "seconds": 3.0, "attack": 0.06, "release": 0.2, "settle": 0.25,
     "onset": [1, 0.4, 0.2, 0.1, 0.05], "body": [1, 0.8, 0.65, 0.5, 0.38, 0.28, 0.2, 0.14, 0.1, 0.07],
     "vibrato": 0.003, "vibratoRate": 5.2},
    {"name": "Organ Pipe", "note": "C3", "seconds": 3.0, "attack": 0.05, "release": 0.15, "settle": 0.05,
     "onset": [1, 0.6, 0.3, 0.25, 0.1, 0.08], "body": [1, 0.6, 0.3, 0.25, 0.1, 0.08],
     "vibrato": 0.0, "vibratoRate": 5.0},
]

VOICES = [
    {"name": "Sung Oh", "note": "A2", "voice": "en", "espeakPitch": 70, "text": "o" * 30 + "h"},
    {"name": "Sung Ah", "note": "A3", "voice": "en+f3", "espeakPitch": 70, "text": "a" * 28 + "h"},
    {"name": "Sung Oh", "note": "B3", "voice": "en+f4", "espeakPitch": 85, "text": "o" * 30 + "h"},
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-factory-sounds.py OUTPUT_FOLDER")
    root = sys.argv[1]
    for program in ("espeak-ng", "sox"):
        if shutil.which(program) is None:
            sys.exit("make-factory-sounds.py needs %s (scripts/install-deps.sh installs it)" % program)

    instruments = os.path.join(root, "Instruments")
    voices = os.path.join(root, "Voices")
    os.makedirs(instruments, exist_ok=True)
    os.makedirs(voices, exist_ok=True)

    for spec in INSTRUMENTS:
        write_wav(os.path.join(instruments, "%s %s.wav" % (spec["name"], spec["note"])), synthesise(spec))

    with tempfile.TemporaryDirectory() as scratch:
        for spec in VOICES:
            sing(os.path.join(voices, "%s %s.wav" % (spec["name"], spec["note"])), spec, scratch)


if __name__ == "__main__":
    main()
