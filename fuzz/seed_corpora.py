#!/usr/bin/env python3
"""Seed corpora of the fuzz targets of the programs' readers, from the
project's own files (examples/ and the test data of the readers).  Targets
whose input starts with control bytes get each file once per reader it
belongs to.

Usage: seed_corpora.py OUTDIR   (one folder per target under OUTDIR)
"""
import glob
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def files(*patterns):
    out = []
    for p in patterns:
        out += sorted(glob.glob(os.path.join(ROOT, p), recursive=True))
    return [f for f in out if os.path.isfile(f) and "/build/" not in f and os.path.getsize(f) < 400000]


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


KLF = ["examples/**/*.klf", "tools/**/testdata/*.klf", "recipscope/**/*.klf"]
PATTERNS = ["examples/curvidex*/*.XRA", "examples/curvidex*/*.xy", "examples/lamno3/*.gsas", "examples/lamno3/*.xy",
            "plotter_classic/readers/testdata/*", "lib/patterns/diffraction_patterns/testdata/*",
            "refine/console/testdata/*.xra", "plotter/io_files/testdata/*"]
NUMORS = ["examples/fetchruns/[0-9]*", "tools/fetchruns/testdata/*.num", "lib/patterns/instrm_data/testdata/*.num",
          "examples/curvidex-2006/numors/[0-9]*"]


def main():
    out = sys.argv[1]
    for f in files("examples/**/*.smb", "irreps/**/testdata/*.smb"):
        put(os.path.join(out, "symmodes_smb_fuzz"), os.path.basename(f), read(f))
    for f in files("examples/propscan/*.sat", "tools/propscan/**/*.sat"):
        put(os.path.join(out, "propscan_sat_fuzz"), os.path.basename(f), read(f))
    for f in files("examples/**/*.flts", "stacking/**/testdata/*.flts"):
        put(os.path.join(out, "layerfault_flts_fuzz"), os.path.basename(f), read(f))
    for f in files("examples/**/*.red", "tools/gintegrax/**/*.red"):
        put(os.path.join(out, "gintegrax_red_fuzz"), os.path.basename(f), read(f))
    for f in files(*KLF):
        put(os.path.join(out, "valtrix_instructions_fuzz"), os.path.basename(f), read(f))
        put(os.path.join(out, "recipscope_input_fuzz"), os.path.basename(f), read(f))
    for f in files(*NUMORS):
        for control in range(30):  # every instrument with every way of writing
            put(os.path.join(out, "fetchruns_numor_fuzz"), f"{os.path.basename(f)}_{control}", bytes([control]) + read(f))
    for n, f in enumerate(files(*PATTERNS)):
        data = read(f)
        for code in range(15):
            put(os.path.join(out, "curvidex_patterns_fuzz"), f"{n}_{code}", bytes([code, n % 12]) + data)
        for code in range(32):
            put(os.path.join(out, "curvidex_classic_readers_fuzz"), f"{n}_{code}", bytes([code, n % 13]) + data)


if __name__ == "__main__":
    main()
