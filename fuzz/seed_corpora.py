#!/usr/bin/env python3
"""Seed corpora of every fuzz target, from the project's own files
(examples/ and the test data of the readers) and, for the symmetry and
format texts, a few symbols and operators of International Tables A.
Targets whose input starts with control bytes get each file once per
reader (or set-up) it belongs to.

Usage: seed_corpora.py OUTDIR [SUITE]   (one folder per target under OUTDIR;
       SUITE, the installed suite folder, gives the magnetic database and
       the .flts that its layerfault writes from the graphite example)
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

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


CIF = ["examples/**/*.cif", "lib/**/testdata/*.cif", "tools/**/testdata/*.cif", "refine/**/testdata/*.cif"]
PCR = ["examples/**/*.pcr", "refine/**/testdata/*.pcr"]
MCIF = ["examples/**/*.mcif", "lib/magnetic/testdata/*.mcif"]
SHELX = ["lib/structure_files/testdata/*.ins", "lib/structure_files/testdata/*.res", "editor/import/testdata/zns.ins"]
IRF = ["refine/**/testdata/*.irf", "editor/**/testdata/*.irf"]
INT = ["refine/**/testdata/*.int", "refine/**/testdata/*.hkl", "examples/**/*.hkl"]
SETUP = ["refine/**/testdata/*.bgr", "refine/**/testdata/*.bac", "refine/**/testdata/*.cor", "refine/**/testdata/*.wgt",
         "refine/**/testdata/*.shp", "editor/refinement/testdata/*.bgr", "refine/**/testdata/*.csv"]
# Space-group symbols (Hermann-Mauguin, Hall, numbers) and operators of
# International Tables A.
SYMBOLS = ["P 1", "P -1", "P 21/c", "C 2/c", "P n m a", "P b n m", "F m -3 m", "F d -3 m :2", "I 41/a m d",
           "P 63/m m c", "R -3 c", "R -3 m :H", "P 4/m m m", "I a -3 d", "-P 2ac 2n", "-F 4 2 3", "P 61 2 2",
           "62", "225", "194", "x,y,z\n-x,y+1/2,-z", "x,y,z\n-x+1/2,-y,z+1/2\n-x,y+1/2,-z\n-x,-y,-z"]
OPERATORS = ["x,y,z", "-x+1/2,y,-z+1/2", "-y,x-y,z+1/3", "y+1/4,x+3/4,-z+1/4", "-x,-y,-z", "x-y,x,z+1/6"]
FORMATS = ["(a4,2x,i5,3f10.5)\nO1      12   0.12345   0.50000   0.25000",
           "(3f8.4,i4)\n  5.4300  5.4300  5.4300   1",
           "(i5,a,e12.4,1x,l1)\n   17 1.2345E+02 T",
           "(2(a3,1x),f7.2/f7.2)\nLa  Mn   12.50\n  -3.75",
           "(t10,i3,tl5,a2,g12.5)\n         123  4.5E-3"]


def text_lines(patterns, limit):
    out = []
    for f in files(*patterns):
        out += read(f).splitlines(keepends=True)
    return b"".join(out[:limit])


def main():
    out = sys.argv[1]
    suite = sys.argv[2] if len(sys.argv) > 2 else None
    lib_targets(out, suite)
    for f in files("examples/**/*.smb", "irreps/**/testdata/*.smb"):
        put(os.path.join(out, "symmodes_smb_fuzz"), os.path.basename(f), read(f))
    for f in files("examples/propscan/*.sat", "tools/propscan/**/*.sat"):
        put(os.path.join(out, "propscan_sat_fuzz"), os.path.basename(f), read(f))
    for f in files("examples/**/*.flts", "stacking/**/testdata/*.flts"):
        put(os.path.join(out, "layerfault_flts_fuzz"), os.path.basename(f), read(f))
    if suite:
        flts = layerfault_template(suite)
        if flts:
            put(os.path.join(out, "layerfault_flts_fuzz"), "graphite.flts", flts)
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



def layerfault_template(suite):
    """The .flts that "layerfault graphite.cif 2 0.5" writes from the bundled
    graphite CIF, made in a scratch folder (None when it cannot be made)."""
    program = os.path.join(os.path.abspath(suite), "layerfault")
    if not os.access(program, os.X_OK):
        return None
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(ROOT, "examples", "graphite_layers", "graphite.cif"), work)
        try:
            subprocess.run([program, "graphite.cif", "2", "0.5"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        except (OSError, subprocess.TimeoutExpired):
            return None
        made = os.path.join(work, "graphite.flts")
        return read(made) if os.path.isfile(made) else None


def lib_targets(out, suite):
    """The libraries' targets and the refinement program's readers."""
    for f in files(*PCR):
        put(os.path.join(out, "refine_control_file_fuzz"), os.path.basename(f), read(f))
        put(os.path.join(out, "refine_control_file_roundtrip_fuzz"), os.path.basename(f), read(f))
        put(os.path.join(out, "refinement_codes_fuzz"), os.path.basename(f), read(f))
        put(os.path.join(out, "number_readers_fuzz"), os.path.basename(f), read(f)[:4000])
        for mode in (4, 10, 16):  # the control file's phases, each way of reading them
            put(os.path.join(out, "structure_files_fuzz"), f"{os.path.basename(f)}_{mode}", bytes([mode]) + read(f)[:20000])
    for f in files(*CIF):
        for mode in (0, 3, 5, 11, 17, 23):  # structure, block locator, the item readers with small arrays
            put(os.path.join(out, "structure_files_fuzz"), f"{os.path.basename(f)}_{mode}", bytes([mode]) + read(f)[:20000])
    for f in files(*SHELX):
        put(os.path.join(out, "structure_files_fuzz"), f"{os.path.basename(f)}_1", b"\x01" + read(f))
    for f in files(*KLF):
        put(os.path.join(out, "structure_files_fuzz"), f"{os.path.basename(f)}_2", b"\x02" + read(f)[:20000])
        put(os.path.join(out, "magnetic_klf_fuzz"), os.path.basename(f), read(f))
        put(os.path.join(out, "refinement_codes_fuzz"), os.path.basename(f), read(f))
        for mode in range(6):
            put(os.path.join(out, "molecules_fuzz"), f"{os.path.basename(f)}_{mode}", bytes([mode]) + read(f)[:20000])
    for f in files(*MCIF):
        put(os.path.join(out, "magnetic_cif_fuzz"), os.path.basename(f), read(f))
    for f in files("examples/**/*.lvs", "viewer/**/testdata/*.lvs"):
        put(os.path.join(out, "lattiview_lvs_fuzz"), os.path.basename(f), read(f))
    for n, f in enumerate(files(*PATTERNS)):
        for pick in range(20):
            put(os.path.join(out, "diffraction_patterns_fuzz"), f"{n}_{pick}", bytes([pick]) + read(f)[:200000])
    small = sorted(files(*PATTERNS), key=os.path.getsize)[:8]
    for n, f in enumerate(small):
        for c in range(108):  # every instrument code with every extension
            put(os.path.join(out, "refine_data_fuzz"), f"{n}_{c}", bytes([c]) + read(f))
    for f in files(*IRF):
        for c in range(24):
            put(os.path.join(out, "irf_reader_fuzz"), f"{os.path.basename(f)}_{c}", bytes([c]) + read(f))
    for f in files(*INT):
        for c in range(32):
            put(os.path.join(out, "sx_int_reader_fuzz"), f"{os.path.basename(f)}_{c}", bytes([c]) + read(f))
            put(os.path.join(out, "laue_reader_fuzz"), f"{os.path.basename(f)}_{c}", bytes([c]) + read(f))
    for f in files(*SETUP):
        for c in range(20):
            put(os.path.join(out, "refine_setup_files_fuzz"), f"{os.path.basename(f)}_{c}", bytes([c]) + read(f))
    for f in files("examples/**/*.inp", "fourier/**/testdata/*.inp"):
        put(os.path.join(out, "fourier_readers_fuzz"), f"{os.path.basename(f)}_0", b"\x00" + read(f))
    for f in files("examples/**/*.fou", "fourier/**/testdata/*.fou"):
        put(os.path.join(out, "fourier_readers_fuzz"), f"{os.path.basename(f)}_1", b"\x01" + read(f))
    for mode in range(2):  # an atom line as the atom file, both readers of the free format
        lines = text_lines(PCR, 40)
        put(os.path.join(out, "findfmt_fuzz"), f"pcr_{mode}", bytes([mode]) + b"afffff\n" + lines)
        put(os.path.join(out, "findfmt_fuzz"), f"pcri_{mode}", bytes([mode]) + b"iiiiff\n" + lines)
    for n, f in enumerate(FORMATS):
        put(os.path.join(out, "io_format_fuzz"), f"format_{n}", f.encode())
    for n, sym in enumerate(SYMBOLS):
        for mode in range(7):
            put(os.path.join(out, "spacegroup_fuzz"), f"{n}_{mode}", bytes([mode]) + sym.encode())
    for n, op in enumerate(OPERATORS):
        put(os.path.join(out, "symmetry_texts_fuzz"), f"op_{n}", b"\x00\x00" + op.encode())
    put(os.path.join(out, "symmetry_texts_fuzz"), "gen", b"\x01\x00" + "\n".join(OPERATORS[:3]).encode())
    for pick in (0, 14, 61, 141, 166, 193, 224):  # a change of cell and origin of a few tabulated groups
        put(os.path.join(out, "symmetry_texts_fuzz"), f"setting_{pick}", bytes([2, pick]) + b"0 1 0 0 0 1 1 0 0 0.25 0 0")
    put(os.path.join(out, "symmetry_texts_fuzz"), "centring", b"\x03\x00" + b"0.5 0.5 0  0 0.5 0.5  0.5 0 0.5")
    put(os.path.join(out, "symmetry_texts_fuzz"), "centring_i", b"\x04\x00" + b"0.5 0.5 0.5")
    if suite:
        text = read(os.path.join(suite, "Docs", "magnetic_data.txt"))
        lines = text.splitlines(keepends=True)
        for n, start in enumerate((72, 200, 5000, 50000)):  # group records after the point operators
            put(os.path.join(out, "magnetic_database_fuzz"), f"text_{n}", b"\x02" + b"".join(lines[start:start + 400])[:99000])
        put(os.path.join(out, "magnetic_database_fuzz"), "head", b"\x00" + b"".join(lines[:200]))


if __name__ == "__main__":
    main()
