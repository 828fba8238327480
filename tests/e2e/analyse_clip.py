#!/usr/bin/env python3
"""Measures a recorded wave file and checks it against expectations.

    analyse_clip.py FILE [--length MIN MAX] [--band LO HI MIN_S]...
                         [--band-at-most LO HI MAX_S]... [--silent]

The sound is the stretch from the first to the last sample above a small
threshold (a null sink's monitor records digital silence around it). It is
cut into 10 ms frames every 2.5 ms; a frame belongs to a band when one
frequency in LO..HI carries at least half the frame's power (Hann-windowed
Goertzel, probed every 25 Hz). Prints the figures, then one
line per failed check; exits 1 if any check failed.
"""
import argparse
import math
import sys
import wave

THRESHOLD = 0.02        # of full scale; far above a null sink's silence
FRAME_S = 0.010
HOP_S = 0.0025
PROBE_STEP_HZ = 25.0
DOMINANT_SHARE = 0.5


def read_mono(path):
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        raw = w.readframes(w.getnframes())
    if width == 2:
        ints = memoryview(raw).cast("h")
        scale = 32768.0
    elif width == 1:
        ints = [b - 128 for b in raw]
        scale = 128.0
    else:
        sys.exit(f"{path}: {8 * width}-bit samples not handled")
    mono = [sum(ints[i:i + channels]) / (channels * scale)
            for i in range(0, len(ints) - channels + 1, channels)]
    return mono, rate


def sounding_span(samples):
    loud = [i for i, v in enumerate(samples) if abs(v) > THRESHOLD]
    if not loud:
        return None
    return loud[0], loud[-1] + 1


def band_share(frame, window, window_power, rate, lo, hi):
    """Largest share of the frame's power held by one frequency in lo..hi."""
    x = [v * w for v, w in zip(frame, window)]
    power = sum(v * v for v in x) / window_power
    if power <= 0:
        return 0.0
    best = 0.0
    f = lo
    while f <= hi + 1e-9:
        coeff = 2 * math.cos(2 * math.pi * f / rate)
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + coeff * s1 - s2, s1
        magnitude2 = s1 * s1 + s2 * s2 - coeff * s1 * s2
        # A sine of amplitude A gives (A * sum(w) / 2)^2 here and A^2 / 2 as power.
        tone_power = 2 * magnitude2 / (sum(window) ** 2)
        best = max(best, tone_power / power)
        f += PROBE_STEP_HZ
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--length", nargs=2, type=float, metavar=("MIN", "MAX"))
    ap.add_argument("--band", nargs=3, type=float, action="append", default=[],
                    metavar=("LO", "HI", "MIN_S"))
    ap.add_argument("--band-at-most", nargs=3, type=float, action="append", default=[],
                    metavar=("LO", "HI", "MAX_S"))
    ap.add_argument("--silent", action="store_true")
    args = ap.parse_args()

    samples, rate = read_mono(args.file)
    span = sounding_span(samples)
    length = 0.0 if span is None else (span[1] - span[0]) / rate
    peak = max((abs(v) for v in samples), default=0.0)
    print(f"{args.file}: recorded {len(samples) / rate:.3f} s, "
          f"sounding {length:.3f} s, peak {peak:.3f}")

    failures = []
    if args.silent and span is not None:
        failures.append(f"expected silence, heard {length:.3f} s")
    if args.length and not args.length[0] <= length <= args.length[1]:
        failures.append(f"sounding length {length:.3f} s outside "
                        f"{args.length[0]:.3f}..{args.length[1]:.3f} s")

    bands = [(lo, hi, need, True) for lo, hi, need in args.band] + \
            [(lo, hi, limit, False) for lo, hi, limit in args.band_at_most]
    if bands:
        n = int(round(FRAME_S * rate))
        window = [0.5 - 0.5 * math.cos(2 * math.pi * (i + 0.5) / n) for i in range(n)]
        window_power = sum(w * w for w in window)
        hop = int(round(HOP_S * rate))
        start, end = span if span else (0, 0)
        # Frames overlap; each stands for the `hop` around its centre, so a
        # tone's measured time does not depend on where the frames fall.
        padded = [0.0] * n + samples + [0.0] * n
        frames = [padded[c + n - n // 2:c + n - n // 2 + n] for c in range(start, end, hop)]
        for lo, hi, bound, is_minimum in bands:
            count = sum(1 for fr in frames
                        if band_share(fr, window, window_power, rate, lo, hi) >= DOMINANT_SHARE)
            seconds = count * hop / rate
            print(f"  band {lo:.0f}-{hi:.0f} Hz: {seconds:.3f} s")
            if is_minimum and seconds < bound:
                failures.append(f"band {lo:.0f}-{hi:.0f} Hz heard {seconds:.3f} s, "
                                f"want at least {bound:.3f} s")
            if not is_minimum and seconds > bound:
                failures.append(f"band {lo:.0f}-{hi:.0f} Hz heard {seconds:.3f} s, "
                                f"want at most {bound:.3f} s")

    for f in failures:
        print(f"  FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
