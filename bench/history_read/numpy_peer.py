#!/usr/bin/python3
"""The peer: numpy decodes a current-format history file into the arrays our reader fills.

For each used slot: times (float64, one array per slot), values (float32: raw / 10**decimals, -9999
kept) and alarm states (float32). Prints the seconds the decoding took (file open to last array) and
the bytes of the arrays it filled.
"""
import sys
import time

import numpy as np

HEADER, PENS, PEN = 84, 20, 98
SAMPLE = np.dtype([("t", "<f8"), ("va", "<i2", (PENS, 2))])


def decode(path):
    with open(path, "rb") as f:
        prefix = np.frombuffer(f.read(HEADER + PENS * PEN), dtype=np.uint8)
        rest = np.fromfile(f, dtype=np.uint8)
    pens = prefix[HEADER:].reshape(PENS, PEN)
    used = [k for k in range(PENS) if pens[k, 0] == 1]
    decimals = [int(pens[k, 88]) for k in range(PENS)]
    n = rest.size // SAMPLE.itemsize
    samples = rest[: n * SAMPLE.itemsize].view(SAMPLE)
    t = samples["t"]
    days = np.trunc(t)
    if not (np.isfinite(t).all() and (np.abs(days) <= 2**31).all()):
        raise SystemExit("the peer reads files without embedded headers only")
    arrays = {}
    for k in used:
        raw = samples["va"][:, k, 0]
        values = (raw.astype(np.float64) / 10.0 ** decimals[k]).astype(np.float32)
        values[raw == -9999] = np.float32(-9999.0)
        alarms = samples["va"][:, k, 1].astype(np.float32)
        arrays[k] = (t.copy(), values, alarms)
    return arrays


def main():
    start = time.perf_counter()
    arrays = decode(sys.argv[1])
    seconds = time.perf_counter() - start
    size = sum(a.nbytes for triple in arrays.values() for a in triple)
    print(f"{seconds:.6f} {size}")


if __name__ == "__main__":
    main()
