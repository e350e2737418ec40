#!/usr/bin/env python3
"""End-to-end mutation driver over every program of the suite.

Each run takes one program of the table below with its bundled job (the
files of examples/ and of the programs' test data), mutates one of the
job's files as a careless user or a damaged disk would (a number replaced
by 0, -1, 2^31, 3e9, 1e38, 1e39, 1e308, NaN, Inf ...; lines removed,
repeated or cut; the file cut short; binary bytes, NUL bytes, UTF-16, a line
of 1 MB, a block of lines left out, an empty file; with --devices also an
endless device) and
runs the program on it in a directory of its own, with a time limit, under
the sanitizer build.  Console programs get their arguments and standard
input; windowed programs run on their recording backend with a short
script (open, the main action, save).  Every run is tallied:

  refused      non-zero exit, no sanitizer report
  ran          exit 0, nothing wrong found
  sanitizer    a signal or a sanitizer report
  hang         killed at the time limit
  memory       more than 2 GB asked for (the allocator's refusal, the
               sanitizer's RSS limit)
  wrong        exit 0 with NaN, Inf or a field of stars in an output or on
               the screen that the unmutated job does not show
  changed      an input file the program only reads changed after the run

With --forms the windowed programs are also driven through their own
forms: the driver first opens every menu command of a program once and
notes the dialogs (their edit, integer and real fields and grids, those of
a tab's pages too) and the file dialogs each one shows (the commands of the
menus and of the toolbars, and for a program that starts on another
window, densiview's map, those of its home window too), then presses the
push buttons of the program's start window and of every dialog found, up to
three deep, and notes the nested dialogs they open (a job's pattern, phase
and atom dialogs; the button path that opens each, and the default buttons
that close it and the dialogs above it); a run then types a
hostile value (a number as above, a blank, letters, a line of 5000
characters) into one field of one dialog, presses the dialog's default button and plays the program's
script, or answers one file dialog with a FIFO, a folder, an endless
device, a dangling link, a path through a file, an empty file or one of
NUL bytes.  A value typed into a text field (a title, a file name) is the
user's text wherever it is carried; typed into a number field it is so only
where the recording log shows it back.

Usage: mutation_driver.py --build DIR [--runs N] [--jobs 3] [--seed S]
                          [--only NAME,...] [--keep DIR] [--timeout S]
                          [--devices] [--forms] [--own-files]

With --own-files a run may instead give one of the files a program reads of
its own accord (its settings in the home folder, its tables in the suite
folder: the table OWN_FILES) as a FIFO, a folder, an endless device, a 2 GB
sparse file or junk.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pv2k_mutation_driver import garbage, truncate  # noqa: E402  (the same cuts and junk as for pv2k)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EX = os.path.join(ROOT, "examples")


def ex(*p):
    return os.path.join(EX, *p)


# name, executable (under the build folder), files (source, name in the run
# folder), the files a mutation may change, arguments, standard input, the
# recording script (windowed programs), files the program may rewrite, extra
# environment, time limit (s).
# home: the script lines that bring a windowed program from its start to the
# window whose menu holds the other commands (densiview starts on the map),
# and the script played after a form reached that way.
def P(name, exe, files, mutate, args=(), stdin="", script=None, rewrites=(), env=None, timeout=None, home="",
      after_home=""):
    return dict(name=name, exe=exe, files=files, mutate=list(mutate), args=list(args), stdin=stdin,
                script=script, rewrites=set(rewrites), env=env or {}, timeout=timeout, home=home,
                after_home=after_home)


PROGRAMS = [
    P("pv2k", "refine/console/pv2k",
      [(ex("lamno3/lamno3.pcr"), "lamno3.pcr"), (ex("lamno3/LaMnO3_50k.gsas"), "LaMnO3_50k.gsas"),
       (ex("lamno3/BT1_Cu311.inst"), "BT1_Cu311.inst")],
      ["lamno3.pcr", "lamno3.pcr", "LaMnO3_50k.gsas", "BT1_Cu311.inst"], ["lamno3", "LaMnO3_50k.gsas"],
      rewrites=["lamno3.pcr"], timeout=180),
    P("pv2k-fap", "refine/console/pv2k",
      [(os.path.join(ROOT, "refine/console/testdata/fap_first.pcr"), "fap.pcr"),
       (os.path.join(ROOT, "refine/console/testdata/fap.xra"), "fap.dat")],
      ["fap.pcr", "fap.pcr", "fap.dat"], ["fap", "fap.dat"], rewrites=["fap.pcr"], timeout=180),
    P("fourier", "fourier/fourier", [(ex("fourier_nacl/nacl.inp"), "nacl.inp"), (ex("fourier_nacl/nacl.fou"), "nacl.fou")],
      ["nacl.inp", "nacl.fou"], ["nacl"]),
    P("Thermopt", "optimizer/Thermopt",
      [(ex("rutile_thermopt/rutile.klf"), "rutile.klf"), (ex("rutile_thermopt/rutile.hkl"), "rutile.hkl")],
      ["rutile.klf", "rutile.klf", "rutile.hkl"], ["rutile"], timeout=180),
    P("Pairdist", "pdf/Pairdist", [(ex("nickel_pdf/ni.klf"), "ni.klf")], ["ni.klf"], ["ni", "calc"]),
    P("layerfault-template", "stacking/program/layerfault", [(ex("graphite_layers/graphite.cif"), "graphite.cif")],
      ["graphite.cif"], ["graphite.cif", "2", "0.5"]),
    P("layerfault", "stacking/program/layerfault", [("@graphite.flts", "graphite.flts")], ["graphite.flts"],
      ["graphite.flts"], timeout=120),
    P("propscan", "tools/propscan/propscan", [(ex("propscan/khalf.sat"), "khalf.sat")], ["khalf.sat"], ["khalf"]),
    P("valtrix", "tools/valtrix/valtrix", [(ex("valtrix/lamno3.klf"), "lamno3.klf")], ["lamno3.klf"], ["lamno3"],
      timeout=120),
    P("rigidconv", "tools/rigidconv/rigidconv", [(ex("rigidconv/benzene.klf"), "benzene.klf")], ["benzene.klf"],
      ["benzene"]),
    P("Spintrans", "tools/spintrans/Spintrans",
      [(ex("spintrans/mnf2.mcif"), "mnf2.mcif"),
       ("=lambda 2.4189\nthrange 5.0 0.05 120.0\nuvwxy 0.3 -0.4 0.15 0.0 0.02\n", "inst_pcr.inf")],
      ["mnf2.mcif", "inst_pcr.inf"], ["mnf2"]),
    P("tabulix", "calculator/tabulix", [(ex("tabulix/pnma.txt"), "pnma.txt")], ["pnma.txt"], stdin="@pnma.txt"),
    P("fetchruns", "tools/fetchruns/fetchruns",
      [(ex("fetchruns/102576"), "data/102576"), (ex("fetchruns/102577"), "data/102577")],
      ["data/102576", "data/102577"], ["-ins", "PX5", "-dir", "data/", "-num", "102576", "102577", "-add"]),
    P("fetchruns-grid", "tools/fetchruns/fetchruns",
      [(ex("fetchruns/004711"), "data/004711"), (ex("fetchruns/004712"), "data/004712"),
       ("=1.2 -0.40 -0.35\n1.55 -0.23 0.35\n20 20 20\n\n", "grid.txt")],
      ["data/004711", "data/004712", "grid.txt"], ["-ins", "SC", "-dir", "data/", "-num", "4711", "4712", "-cod", "grid"],
      stdin="@grid.txt"),
    P("symmodes", "irreps/symmodes", [(ex("symmodes/lamno3.smb"), "lamno3.smb")], ["lamno3.smb"], ["lamno3"]),
    P("Ciforge", "tools/ciforge/Ciforge", [(ex("ciforge/LaMnO3.cif"), "LaMnO3.cif")], ["LaMnO3.cif"], ["LaMnO3.cif"],
      stdin="\n"),
    P("Spinlore", "tools/spinlore/Spinlore", [("=1\n4\nPn'ma'\n\n\n0\n", "answers.txt")], ["answers.txt"],
      stdin="@answers.txt", env={"PRAVELIN": "@suite"}),
    # windowed programs on the recording backend
    P("curvidex", "plotter_classic/curvidex",
      [(ex("curvidex/fap.pik"), "fap.pik"), (ex("curvidex-2006/FAP.XRA"), "FAP.XRA")], ["fap.pik", "FAP.XRA"],
      ["FAP.XRA", "11"], script="menu 614\nfile fap.pik\nfile FAP.XRA\nmenu 16385\nanswer yes\n",
      env={"CURVIDEX": "."}, timeout=120),
    P("curvidex-2006", "plotter/curvidex-2006", [(ex("curvidex-2006/FAP.XRA"), "FAP.XRA")], ["FAP.XRA"],
      ["FAP.XRA"], script="answer ok\nanswer ok\n"),
    P("densiview", "fourier/densiview/densiview",
      [(ex("densiview/nacl.inp"), "nacl.inp"), (ex("densiview/nacl.fou"), "nacl.fou")], ["nacl.inp", "nacl.fou"],
      ["nacl.inp"], script="menu 40043\nfile layer.asc\nmenu 40042\nfile view.eps\nmenu 40024\n", home="menu 40033\n",
      after_home="menu 40005\nmenu 40022\nmenu 40043\nfile layer.asc\n"),
    P("Recipscope", "recipscope/Recipscope", [(ex("recipscope/fap.klf"), "fap.klf")], ["fap.klf"], [],
      script="menu 40007\nfile fap.klf\nmenu 40104\nmenu 40110\nmenu 40114\nmenu 40101\nmenu 40014\n"),
    P("Recipscope-angles", "recipscope/Recipscope",
      [(ex("recipscope/angles.klf"), "angles.klf"), (ex("recipscope/angles.ang"), "angles.ang")],
      ["angles.klf", "angles.ang"], [], script="menu 40007\nfile angles.klf\nmenu 40104\nmenu 40014\n"),
    P("Recipscope-ed", "recipscope/Recipscope",
      [(ex("recipscope/ed.klf"), "ed.klf"), (ex("recipscope/ed.eld"), "ed.eld")], ["ed.klf", "ed.eld"], [],
      script="menu 40007\nfile ed.klf\nmenu 40104\nmenu 40014\n"),
    P("lattiview", "viewer/lattiview", [(ex("lattiview/lamno32.lvs"), "lamno32.lvs")], ["lamno32.lvs"],
      ["lamno32.lvs"], script="menu 40005\nfile saved.lvs\nmenu 40007\n"),
    P("lattiview-nacl", "viewer/lattiview", [(ex("lattiview/nacl.lvs"), "nacl.lvs")], ["nacl.lvs"], ["nacl.lvs"],
      script="menu 40005\nfile saved.lvs\nmenu 40007\n"),
    P("gintegrax", "tools/gintegrax/gintegrax", [(ex("gintegrax/job.red"), "job.red")], ["job.red"], ["job.red"],
      script="menu 40008\nanswer ok\nclose\n", rewrites=["job.red"]),
    P("quillbox", "editor/quillbox",
      [(ex("quillbox/lamno3.pcr"), "lamno3.pcr"), (ex("quillbox/LaMnO3_50k.gsas"), "LaMnO3_50k.gsas"),
       ("=! Executable Pravelin program\n  Pravelin = pv2k\n  LastDirectory = .\n", ".pvs/quillbox.set")],
      ["lamno3.pcr", "lamno3.pcr", ".pvs/quillbox.set"], ["lamno3.pcr"], script="menu 40008\nmenu 40012\n",
      rewrites=["lamno3.pcr", ".pvs/quillbox.set"]),
    P("extinspect", "tools/extinction/extinspect",
      [(ex("extinspect/lamno3.klf"), "lamno3.klf"), (ex("extinspect/lamno3.hkl"), "lamno3.hkl")],
      ["lamno3.klf", "lamno3.hkl"], ["lamno3.klf"], script="select 1005 1\nbutton 1028\nbutton 1029\n"),
    P("supercell", "supercell/supercell", [(ex("supercell/k_quarter.sat"), "k_quarter.sat")], ["k_quarter.sat"],
      ["k_quarter.sat"], script="type @0\n"),
    P("tpv", "toolbar/tpv", [(ex("lamno3/LaMnO3_50k.gsas"), "LaMnO3_50k.gsas")], ["LaMnO3_50k.gsas"], [],
      script="menu 40104\nfile LaMnO3_50k.gsas\nanswer ok\nmenu 40009\n"),
    P("gvaltrix", "tools/gvaltrix/gvaltrix", [(ex("valtrix/lamno3.klf"), "lamno3.klf")], ["lamno3.klf"],
      ["lamno3.klf"], script="menu 40002\nclose @2\nclose\n", rewrites=["lamno3.klf"], timeout=120),
    P("Tracegen", "tools/tracegen/Tracegen", [("=\n", "notes.txt")], ["notes.txt"], [],
      script="menu 40014\nfile SrTiO3_Template.klf\nmenu 40009\nmenu 40013\nclose @2\nmenu 40008\n",
      env={"PRAVELIN": "@suite"}, timeout=120),
    P("groupcalc", "tools/groupcalc/groupcalc", [("=\n", "notes.txt")], ["notes.txt"], [],
      script="set 1008 P n m a\nbutton 1009\nbutton 1002\nset 1042 0.0482 0.25 -0.00784\nbutton 1040\n"
             "set 1045 5.7327 7.67381 5.53544\nset 1048 90 90 90\nbutton 1051\nclose\n"),
    P("Helixgrp", "tools/helixgrp/Helixgrp", [("=\n", "notes.txt")], ["notes.txt"], [],
      script="set 1001 Pn'ma'\nbutton 1009\nbutton 1006\nset 1042 0.0482 0.25 -0.00784 1 0 0\nbutton 1040\nclose\n",
      env={"PRAVELIN": "@suite"}),
    P("wpv2k", "refine/console/wpv2k",
      [(ex("lamno3/lamno3.pcr"), "lamno3.pcr"), (ex("lamno3/LaMnO3_50k.gsas"), "LaMnO3_50k.gsas"),
       (ex("lamno3/BT1_Cu311.inst"), "BT1_Cu311.inst")],
      ["lamno3.pcr", "LaMnO3_50k.gsas"], ["lamno3", "LaMnO3_50k.gsas"], script="close\n", rewrites=["lamno3.pcr"],
      timeout=180),
    P("gsymmodes", "irreps/gsymmodes", [(ex("symmodes/lamno3.smb"), "lamno3.smb")], ["lamno3.smb"],
      ["lamno3.smb"], script="menu 40002\nclose @2\nmenu 40009\nanswer cancel\nclose\n", rewrites=["lamno3.smb"]),
]

# The files a program reads of its own accord, which the user did not name:
# its settings in the home folder ("~"), its resources and tables in the
# suite folder ("@suite"), given with --own-files as a FIFO, a folder, an
# endless device, a 2 GB sparse file, binary junk or NUL bytes.  A settings
# file that cannot be taken is ignored with a line saying so; a table is
# refused naming it; neither may hang the program or fill its memory.
OWN_FILES = {
    "tpv": [("~", ".pvs/tpv.set"), ("@suite", "pravelin.dim")],
    "gvaltrix": [("~", ".pvs/tpv.set")],
    "curvidex-2006": [("~", ".pvs/tpv.set"), ("~", ".pvs/curvidex.dir"), ("~", ".pvs/pravelin.dir"),
                      ("~", ".pvs/cvdx050.set")],
    "curvidex": [("~", ".pvs/tpv.set"), ("~", ".pravelin_dir")],
    "densiview": [("~", ".pvs/tpv.set"), ("~", ".pvs/densiview.set"), ("~", ".densiview_dir")],
    "quillbox": [("~", ".pvs/quillbox.set")],
    "Recipscope": [("~", ".pvs/lumo.set")],
    "wpv2k": [("@suite", ".pravelin_dir"), ("~", "pravelin.dim")],
    "supercell": [("@suite", "tpv.set")],
    "Helixgrp": [("@suite", "Docs/magnetic_data.txt")],
    "Spinlore": [("@suite", "Docs/magnetic_data.txt")],
    "valtrix": [(".", "lamno3_sum.bvs")],
}
OWN_KINDS = ["fifo", "folder", "device", "sparse", "garbage", "nul"]

HOSTILE_NUMBERS = ["0", "0.0", "-1", "-0", "1e39", "-1e39", "1e38", "1e308", "NaN", "nan", "Inf", "-Inf", "Infinity",
                   "-Infinity", "2147483647", "2147483648", "-2147483648", "4294967296", "3e9", "2e10", "99999999",
                   "16777216", "1.0e-45", "-0.000001", "1e-38", "128", "-129", "65536"]
NUMBER = re.compile(r"(?<![A-Za-z_0-9.])[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?(?![A-Za-z_])")


def replace_number(text, rng):
    lines = text.split("\n")
    spots = [(i, m.start(), m.end()) for i, l in enumerate(lines) for m in NUMBER.finditer(l)]
    if not spots:
        return garbage(text, rng)
    i, a, b = rng.choice(spots)
    old = lines[i][a:b]
    if rng.random() < 0.8:
        new = rng.choice(HOSTILE_NUMBERS)
    else:
        try:
            new = repr(float(old) * 10.0 ** rng.randint(-8, 12))
        except ValueError:
            new = "1e39"
    if len(new) < len(old):  # fixed columns keep their width
        new = new.rjust(len(old))
    lines[i] = lines[i][:a] + new + lines[i][b:]
    return "\n".join(lines)


def mutate_lines(text, rng):
    lines = text.split("\n")
    if len(lines) < 2:
        return text + "\n" + text
    k = rng.randrange(len(lines))
    what = rng.randrange(4)
    if what == 0:
        del lines[k]
    elif what == 1:
        lines.insert(k, lines[k])
    elif what == 2:
        lines[k] = lines[k][: rng.randrange(0, len(lines[k]) + 1)]
    else:  # a block left out: a missing section
        del lines[k:k + rng.randint(2, 30)]
    return "\n".join(lines)


def nul_bytes(text, rng):
    at = rng.randrange(0, max(1, len(text)))
    return text[:at] + "\0" * rng.randint(1, 16) + text[at:]


def long_line(text, rng):
    lines = text.split("\n")
    k = rng.randrange(len(lines))
    fill = rng.choice(["x", "1", " ", "9 "])
    lines.insert(k, (lines[k] + " " if rng.random() < 0.5 else "") + fill * (1 << 20))
    return "\n".join(lines)


MUTATIONS = [("number", 0.45, replace_number), ("lines", 0.17, mutate_lines), ("truncate", 0.09, truncate),
             ("garbage", 0.07, garbage), ("nul", 0.05, nul_bytes), ("utf16", 0.04, None),
             ("long_line", 0.05, long_line), ("empty", 0.03, None), ("device", 0.02, None),
             ("missing", 0.03, None)]


def pick_mutation(rng, devices):
    table = [m for m in MUTATIONS if devices or m[0] != "device"]
    r = rng.random() * sum(w for _, w, _ in table)
    for name, w, f in table:
        if r < w:
            return name, f
        r -= w
    return MUTATIONS[0][0], MUTATIONS[0][2]


HOSTILE_TEXTS = ["", "abc", "1,5", "-", "1e", "0x10", "1/0", "  ", "x" * 5000, "9" * 400]

# The recording log: the items of a menu dump, a dialog with its default
# button, the fields of the dialog below it, a file dialog.
MENU_ITEM = re.compile(r"^ +item (\d+) ")
# (a window without a menu bar, densiview's map, has its commands on toolbars)
TOOLBAR = re.compile(r"^toolbar @\d+ slot \d+ id=\d+ \[(.*)\]")
TOOLBAR_ITEM = re.compile(r"(\d+)=\w")
DIALOG = re.compile(r"^dialog (\d+) id=\S+ .*?default=(-?\d+)")
# (at any depth: the fields of a tab's pages stand below their page)
FIELD = re.compile(r"^ +(edit|integer|real) (\d+) (?!.*\b(?:disabled|read-only|hidden)\b)")
GRID = re.compile(r"^ +grid (\d+) .* rows (\d+)(?!.*\b(?:disabled|read-only|hidden)\b)")
GRID_COLUMN = re.compile(r'"[^"]*":(\w+)')
FILE_DIALOG = re.compile(r"^file-dialog \d+ (open|save)")
# Nested dialogs: the push buttons of a shown dialog (its tab pages' too),
# the dialog's number; OK, Cancel and Help open none.
BUTTON = re.compile(r'^ +button (\d+) (?:in \d+ )?"[^"]*"(?!.*\b(?:disabled|hidden)\b)')
DIALOG_ID = re.compile(r"^dialog \d+ id=(\d+) .*?default=(-?\d+)")
NESTED_DEPTH = 3
NOT_OPENING = {1, 2, 9}
# What a file dialog is answered with: (name in the run folder, how it is made).
HOSTILE_FILES = [("fifo.dat", "fifo"), ("a folder.d", "folder"), ("zero.dat", "device"), ("gone.dat", "dangling"),
                 ("through/x.dat", "through"), ("empty.dat", "empty"), ("nul.dat", "nul")]


def forms_of_log(log, after=None):
    """The dialogs with their fields and the file dialogs a log shows (after the script line `after`)."""
    lines = log.split("\n")
    if after is not None:
        try:
            lines = lines[lines.index("<< " + after) + 1:]
        except ValueError:
            return [], []
    dialogs, files, current = [], [], None
    for line in lines:
        m = DIALOG.match(line)
        if m:
            current = dict(default=int(m.group(2)), fields=[], grids=[], texts=set())
            dialogs.append(current)
            continue
        if FILE_DIALOG.match(line):
            files.append(FILE_DIALOG.match(line).group(1))
        if not line.startswith("  "):
            current = None
        if current is None:
            continue
        f = FIELD.match(line)
        if f:
            current["fields"].append(int(f.group(2)))
            if f.group(1) == "edit":
                current["texts"].add(int(f.group(2)))
        g = GRID.match(line)
        if g:
            current["grids"].append((int(g.group(1)), int(g.group(2))))
            # (its text columns, 1-based, as a cell script counts them)
            head = line.split(" columns ", 1)[1] if " columns " in line else ""
            kinds = [m.group(1) for m in GRID_COLUMN.finditer(head)]
            current["texts"].update((int(g.group(1)), c + 1) for c, k in enumerate(kinds) if k == "text")
    return [d for d in dialogs if d["fields"] or d["grids"]], files


SANITIZER = re.compile(r"ERROR: (Address|Leak|Undefined|Memory)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer|"
                       r"AddressSanitizer:DEADLYSIGNAL")
MEMORY = re.compile(r"std::bad_alloc|out of memory|allocation-size-too-big|allocator is out of memory|"
                    r"requested allocation size|rss limit exhausted|malloc limit")
DIGITS = re.compile(r"\d+")
BANNER = re.compile(r"^\s*!?\*{4,}|\*{4,}!?\s*$")
WRONG = re.compile(r"(?<![\w.])[-+]?(?:nan|inf|infinity)(?![\w.])|(?<![*\w])\*{4,}(?![*\w])", re.IGNORECASE)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def source_text(program, src, seeds):
    if src.startswith("="):
        return src[1:].encode("latin-1")
    if src.startswith("@"):
        return seeds[src[1:]]
    return read_bytes(src)


def suspicious_lines(data):
    """The lines of a text output that hold NaN, Inf or a field of stars."""
    if data is None or b"\0" in data[:4096]:
        return set()
    text = data.decode("latin-1")
    # (banner lines framed in stars, "!****  ...  ****!", are no fields)
    # digits left out: a date, a time or a count in a banner line is no new line
    return {DIGITS.sub("0", l.strip()) for l in text.split("\n")
            if WRONG.search(BANNER.sub("", l))}


def all_files(work):
    out = {}
    for d, _, names in os.walk(work):
        for n in names:
            p = os.path.join(d, n)
            if os.path.islink(p) or not stat.S_ISREG(os.lstat(p).st_mode):  # (a FIFO would block the reading)
                continue
            out[os.path.relpath(p, work)] = p
    return out


class Driver:
    def __init__(self, build, timeout, keep, devices=False, own_files=False):
        self.devices = devices
        self.own_files = own_files
        self.build = build
        self.timeout = timeout
        self.keep = keep
        self.seeds = {}
        self.baseline = {}
        self.forms = {}
        self.lock = threading.Lock()

    def env(self, program, work):
        e = dict(os.environ)
        e["HOME"] = work
        e.pop("DISPLAY", None)
        e.pop("WAYLAND_DISPLAY", None)
        e["ASAN_OPTIONS"] = ("detect_leaks=1:abort_on_error=1:allocator_may_return_null=0:"
                             "max_allocation_size_mb=2048:hard_rss_limit_mb=2048:symbolize=1")
        e["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
        for k, v in program["env"].items():
            e[k] = work if v == "." else os.path.join(self.build, "suite") if v == "@suite" else v
        if program.get("own_suite"):
            e["PRAVELIN"] = program["own_suite"] + "/"
        return e

    def own_file(self, work, root, rel, how):
        """One of a program's own files made hostile: in the run's home folder, in the run folder, or in a
        suite folder of the run's own (links to the real one's entries, the file's folders made anew).
        The suite folder made, or None."""
        suite = None
        if root == "@suite":
            real = os.path.join(self.build, "suite")
            suite = os.path.join(work, "suite.d")
            parts = rel.split("/")
            here, there = suite, real
            for depth, part in enumerate(parts):
                os.makedirs(here, exist_ok=True)
                for n in os.listdir(there):
                    if n != part:
                        os.symlink(os.path.join(there, n), os.path.join(here, n))
                if depth < len(parts) - 1:
                    here, there = os.path.join(here, part), os.path.join(there, part)
        base = suite if suite else work
        p = os.path.join(base, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        # (a file of the job laid out there already makes way)
        if os.path.islink(p) or os.path.isfile(p):
            os.remove(p)
        elif os.path.isdir(p):
            shutil.rmtree(p)
        if how == "sparse":
            with open(p, "wb") as f:
                f.truncate(2 << 30)
        elif how == "garbage":
            junk = random.Random(len(rel))
            with open(p, "wb") as f:
                f.write(bytes(junk.randrange(256) for _ in range(65536)))
        else:
            self.make_file(os.path.dirname(p), os.path.basename(p), how, {})
        return suite

    def own_run(self, i, program, rng, base_dir, contents):
        root, rel = rng.choice(OWN_FILES[program["name"]])
        how = rng.choice(OWN_KINDS)
        work = os.path.join(base_dir, f"run{i}")
        self.lay_out(program, work, contents)
        suite = self.own_file(work, root, rel, how)
        played = dict(program, own_suite=suite)
        rc, screen = self.execute(played, work, contents)
        kind, why = self.judge(played, work, contents, rc, screen)
        what = f"{program['name']} own {root}/{rel} {how}"
        self.keep_run(i, program, work, kind, what, why, screen)
        return kind, what, why

    def lay_out(self, program, work, contents):
        if os.path.exists(work):
            shutil.rmtree(work)
        os.makedirs(work)
        for rel, data in contents.items():
            p = os.path.join(work, rel)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            if data is None:
                os.symlink("/dev/zero", p)
            else:
                with open(p, "wb") as f:
                    f.write(data)

    def execute(self, program, work, contents):
        exe = os.path.join(self.build, program["exe"])
        args = [exe]
        if program["script"] is not None:
            with open(os.path.join(work, "script.txt"), "w") as f:
                f.write(program["script"])
            args += ["--record", "script.txt", "log.txt"]
        args += program["args"]
        stdin = program["stdin"]
        if stdin.startswith("@"):
            data = contents.get(stdin[1:])
            stdin_data = b"" if data is None else data
        else:
            stdin_data = stdin.encode()
        try:
            p = subprocess.run(args, cwd=work, input=stdin_data, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=program["timeout"] or self.timeout, env=self.env(program, work))
        except subprocess.TimeoutExpired:
            return None, b""
        return p.returncode, p.stdout

    def outputs(self, program, work, contents, screen):
        """Suspicious lines by output file (the inputs only where the program rewrites them)."""
        found = {"<screen>": suspicious_lines(screen)}
        for rel, p in all_files(work).items():
            if rel in ("script.txt",) or (rel in contents and rel not in program["rewrites"]):
                continue
            found[rel] = suspicious_lines(read_bytes(p))
        return found

    def prepare(self, name):
        """The unmutated run of a program: its outputs' lines of NaN, Inf or stars are not faults."""
        program = next(p for p in PROGRAMS if p["name"] == name)
        work = tempfile.mkdtemp(prefix="korv_base_")
        contents = {rel: source_text(program, src, self.seeds) for src, rel in program["files"]}
        self.lay_out(program, work, contents)
        rc, screen = self.execute(program, work, contents)
        base = self.outputs(program, work, contents, screen)
        shutil.rmtree(work, ignore_errors=True)
        self.baseline[name] = (rc, base)
        return rc

    def play_script(self, program, contents, base, folders, script, timeout):
        """The recording log of one session of a windowed program on its job, in a folder of its own under base
        (empty when it ran out of time)."""
        with self.lock:
            work = os.path.join(base, str(next(folders)))
        self.lay_out(program, work, contents)
        with open(os.path.join(work, "script.txt"), "w") as f:
            f.write(script)
        log = ""
        try:
            subprocess.run([os.path.join(self.build, program["exe"]), "--record", "script.txt", "log.txt"] +
                           program["args"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=timeout, env=self.env(program, work))
        except subprocess.TimeoutExpired:
            return ""
        finally:
            log = (read_bytes(os.path.join(work, "log.txt")) or b"").decode("latin-1")
            shutil.rmtree(work, ignore_errors=True)
        return log

    def discover(self, program, jobs=1):
        """The forms of a windowed program: (menu command or None, dialog) and (menu command, file dialog kind)."""
        contents = {rel: source_text(program, src, self.seeds) for src, rel in program["files"]}
        base = tempfile.mkdtemp(prefix="korv_forms_")
        folders = iter(range(1 << 30))

        def play(script):
            return self.play_script(program, contents, base, folders, script, program["timeout"] or self.timeout)

        def commands(log):
            found = {int(m.group(1)) for l in log.split("\n") for m in [MENU_ITEM.match(l)] if m}
            for l in log.split("\n"):
                t = TOOLBAR.match(l)
                if t:
                    found.update(int(m.group(1)) for m in TOOLBAR_ITEM.finditer(t.group(1)))
            return found

        start = play("idle\n")
        items = commands(start)
        home = program["home"]
        if home:
            items |= commands(play(home + "idle\n"))
        items = sorted(items)
        # (dialog and file dialog entries: the script lines that open them, the command)
        dialogs = [("", None, d) for d in forms_of_log(start)[0]]
        files = []

        def one(item):
            for head in ["", home] if home else [""]:
                found, kinds = forms_of_log(play(f"{head}menu {item}\n"), f"menu {item}")
                if found or kinds:
                    return [(head, item, d) for d in found], [(head, item, k) for k in kinds]
            return [], []

        # (in the order of the commands, whatever order the plays end in)
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for found, kinds in pool.map(one, items):
                dialogs += found
                files += kinds
        shutil.rmtree(base, ignore_errors=True)
        self.forms[program["name"]] = (dialogs, files)
        return len(items), len(dialogs), len(files)

    def form_script(self, program, rng):
        """A script that types a hostile value into one field of one form, or answers one file dialog badly;
        with what it does and the file to make (or None)."""
        dialogs, files = self.forms.get(program["name"], ([], []))
        if files and (not dialogs or rng.random() < 0.35):
            head, item, kind = rng.choice(files)
            name, how = rng.choice(HOSTILE_FILES)
            return (f"{head}menu {item}\nfile {name}\nanswer ok\nanswer ok\n" + self.after(program, head),
                    f"file dialog of {item} ({kind}): {how}", (name, how), None)
        head, item, d = rng.choice(dialogs)
        value = rng.choice(HOSTILE_NUMBERS + HOSTILE_TEXTS)
        quoted = '"' + value + '"' if value.strip() != value or not value else value
        head += f"menu {item}\n" if item is not None else ""
        if d["grids"] and (not d["fields"] or rng.random() < 0.3):
            grid, rows = rng.choice(d["grids"])
            column = rng.randint(1, 3)
            typed = f"cell {grid} {column} {rng.randint(1, max(1, rows))} {quoted}\n"
            what = f"grid {grid}"
            text = value if (grid, column) in d["texts"] else None
        else:
            field = rng.choice(d["fields"])
            typed = f"set {field} {quoted}\n"
            what = f"field {field}"
            text = value if field in d["texts"] else None
        press = f"button {d['default']}\n" if item is not None and d["default"] > 0 else ""
        press = d.get("closing", press)  # a nested dialog: its OK, then those of the dialogs above it
        # (text: a value typed into a text field or column, a title, a label or a file name, is the user's
        # text wherever it is carried)
        return (head + typed + press + self.after(program, head), f"{what} of {item} = {value[:20]!r}", None,
                text)

    def discover_nested(self, program, jobs=1):
        """The dialogs that push buttons open (not a menu): from the start window and every dialog found, up to
        NESTED_DEPTH buttons deep.  Each is kept as a form: the script that opens it, and in its record the script
        that closes it (its default button, then those of the dialogs above it, each box answered)."""
        contents = {rel: source_text(program, src, self.seeds) for src, rel in program["files"]}
        base = tempfile.mkdtemp(prefix="korv_nested_")
        folders = iter(range(1 << 30))
        timeout = min(program["timeout"] or self.timeout, 30)

        def play(script):
            return self.play_script(program, contents, base, folders, script, timeout)

        def shown_after(log, line):
            """The part of a log after the last script line `line` (all of it for None)."""
            if line is None:
                return log
            at = log.rfind("\n<< " + line + "\n")
            return "" if at < 0 else log[at + len(line) + 5:]

        def opened(part):
            """The dialogs a part of a log shows (number, default button) and their push buttons."""
            dialogs, buttons, inside = [], [], False
            for l in part.split("\n"):
                m = DIALOG_ID.match(l)
                if m:
                    dialogs.append((int(m.group(1)), int(m.group(2))))
                    inside = True
                    continue
                if not l.startswith("  "):
                    inside = False
                b = BUTTON.match(l) if inside else None
                if b and int(b.group(1)) not in NOT_OPENING and int(b.group(1)) not in buttons:
                    buttons.append(int(b.group(1)))
            return dialogs, buttons

        dialogs, _ = self.forms.get(program["name"], ([], []))
        seen = set()
        # (the script that opens a window, the default buttons of the dialogs open above the start window)
        level, menus = [("", [])], []
        for head, item, d in dialogs:
            if item is not None and (head, item) not in menus:
                menus.append((head, item))
                level.append((head + f"menu {item}\n", [d["default"]]))
        found = []
        for depth in range(NESTED_DEPTH + 1):
            # the buttons of the windows of this level, each a path one deeper
            paths = []
            for opening, closing in level:
                last = opening.rstrip("\n").split("\n")[-1] if opening else None
                _, buttons = opened(shown_after(play(opening + "idle\n"), last))
                paths += [(opening + f"button {b}\n", closing, f"button {b}") for b in buttons]
            if depth == NESTED_DEPTH:
                break

            def one(path):
                opening, closing, line = path
                part = shown_after(play(opening + "idle\n"), line)
                return path, part, opened(part)[0]

            level = []
            with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
                for (opening, closing, line), part, new in pool.map(one, paths):
                    if not new or new[0][0] in seen:
                        continue
                    seen.add(new[0][0])
                    default = new[0][1]
                    shut = "".join(f"button {b}\nanswer ok\n" for b in [default] + list(reversed(closing)) if b > 0)
                    for form in forms_of_log(part)[0]:
                        form["closing"] = shut
                        found.append((opening, None, form))
                    level.append((opening, closing + [default]))
        shutil.rmtree(base, ignore_errors=True)
        self.forms[program["name"]] = (dialogs + found, self.forms.get(program["name"], ([], []))[1])
        return len(found)

    @staticmethod
    def after(program, head):
        """The script after a form: the program's own, or the one after its home window's forms."""
        return program["after_home"] if program["home"] and head.startswith(program["home"]) else program["script"]

    def make_file(self, work, name, how, contents):
        p = os.path.join(work, name)
        if how == "through":
            with open(os.path.join(work, "through"), "w") as f:
                f.write("a file, not a folder\n")
            return
        if how == "fifo":
            os.mkfifo(p)
        elif how == "folder":
            os.makedirs(p)
        elif how == "device":
            os.symlink("/dev/zero", p)
        elif how == "dangling":
            os.symlink(os.path.join(work, "no such file"), p)
        elif how == "empty":
            open(p, "wb").close()
        elif how == "nul":
            with open(p, "wb") as f:
                f.write(b"\0" * 4096)

    def make_seeds(self):
        """Files the table takes from a run: layerfault's input written by its template."""
        work = tempfile.mkdtemp(prefix="korv_seed_")
        shutil.copy(ex("graphite_layers/graphite.cif"), work)
        subprocess.run([os.path.join(self.build, "stacking/program/layerfault"), "graphite.cif", "2", "0.5"], cwd=work,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        self.seeds["graphite.flts"] = read_bytes(os.path.join(work, "graphite.flts")) or b""
        shutil.rmtree(work, ignore_errors=True)

    def one_run(self, i, program, rng, base_dir):
        contents = {rel: source_text(program, src, self.seeds) for src, rel in program["files"]}
        if self.own_files and program["name"] in OWN_FILES and rng.random() < 0.35:
            return self.own_run(i, program, rng, base_dir, contents)
        if program["script"] is not None and any(self.forms.get(program["name"], ([], []))) and rng.random() < 0.6:
            return self.form_run(i, program, rng, base_dir, contents)
        target = rng.choice(program["mutate"])
        how, f = pick_mutation(rng, self.devices)
        text = contents[target].decode("latin-1")
        if how == "utf16":
            contents[target] = b"\xff\xfe" + text.encode("utf-16-le", errors="replace")
        elif how == "empty":
            contents[target] = b""
        elif how == "device":
            contents[target] = None
        elif how == "missing":
            del contents[target]
        else:
            contents[target] = f(text, rng).encode("latin-1")
        work = os.path.join(base_dir, f"run{i}")
        self.lay_out(program, work, contents)
        rc, screen = self.execute(program, work, contents)
        kind, why = self.judge(program, work, contents, rc, screen)
        what = f"{program['name']} {target} {how}"
        self.keep_run(i, program, work, kind, what, why, screen)
        return kind, what, why

    def keep_run(self, i, program, work, kind, what, why, screen):
        """A run that was neither refused nor clean kept in --keep (a FIFO left out), then its folder removed."""
        if kind not in ("refused", "ran") and self.keep:
            dest = os.path.join(self.keep, f"run{i}_{kind}_{program['name']}")
            shutil.copytree(work, dest, symlinks=True, dirs_exist_ok=True,
                            ignore=lambda d, names: [n for n in names if n == "fifo.dat" or stat.S_ISFIFO(
                                os.lstat(os.path.join(d, n)).st_mode) or os.lstat(os.path.join(d, n)).st_size > 1 << 26])
            with open(os.path.join(dest, "driver_screen.txt"), "wb") as fo:
                fo.write(screen)
            with open(os.path.join(dest, "driver_why.txt"), "w") as fo:
                fo.write(what + "\n" + why + "\n")
        shutil.rmtree(work, ignore_errors=True)

    def form_run(self, i, program, rng, base_dir, contents):
        script, what, made, text = self.form_script(program, rng)
        work = os.path.join(base_dir, f"run{i}")
        self.lay_out(program, work, contents)
        if made:
            self.make_file(work, made[0], made[1], contents)
        played = dict(program, script=script, typed_text=text)
        rc, screen = self.execute(played, work, contents)
        kind, why = self.judge(played, work, contents, rc, screen)
        what = f"{program['name']} {what}"
        self.keep_run(i, program, work, kind, what, why, screen)
        return kind, what, why

    def judge(self, program, work, contents, rc, screen):
        if rc is None:
            return "hang", ""
        out = screen.decode("latin-1")
        if MEMORY.search(out):
            return "memory", MEMORY.search(out).group(0)
        if rc < 0 or rc >= 128 or SANITIZER.search(out):
            m = re.search(r"(runtime error:.*|ERROR: \w+Sanitizer.*|SUMMARY:.*)", out)
            return "sanitizer", m.group(0) if m else f"status {rc}"
        for rel, data in contents.items():
            if data is None or rel in program["rewrites"]:
                continue
            if read_bytes(os.path.join(work, rel)) != data:
                return "changed", rel
        if rc == 0:
            base = self.baseline.get(program["name"], (0, {}))[1]
            # a line of the user's own kept as it was, or a word of the user's
            # text carried as it was written (a title "k = nan", a "1/Inf" of
            # an operator), is not the program's
            given = set().union(*(suspicious_lines(data) for data in contents.values()))
            words = set()
            for data in contents.values():
                if data is not None:
                    words.update(m.group(0).lower() for m in WRONG.finditer(data.decode("latin-1")))
            # (nor is the value a form run typed, where the recording log shows it back; an output file
            # that carries it is judged as any other)
            typed = set()
            if program["script"] is not None:
                typed = {m.group(0).lower() for m in WRONG.finditer(program["script"])}
            text = program.get("typed_text")
            # (after a dot too: an extension typed is shown back as "*.-Inf")
            carried = re.compile(r"(?<![\w])" + re.escape(text) + r"(?![\w.])") if text and text.strip() else None
            for rel, lines in self.outputs(program, work, contents, screen).items():
                known = words | typed if rel == "log.txt" else words
                new = [l for l in lines - base.get(rel, set()) - given
                       if any(m.group(0).lower() not in known for m in WRONG.finditer(BANNER.sub("", l)))
                       and not (carried and carried.search(l))]
                if new:
                    # (around the first NaN, Inf or stars: a dialog's log line runs to thousands of characters)
                    line = sorted(new)[0]
                    at = max(0, WRONG.search(BANNER.sub("", line)).start() - 80) if len(line) > 160 else 0
                    return "wrong", f"{rel}: {line[at:at + 160]}"
            return "ran", ""
        return "refused", ""


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="the build folder of the programs (best the sanitizer build)")
    ap.add_argument("--runs", type=int, default=500)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--only", help="program names of the table, comma-separated")
    ap.add_argument("--keep", help="folder keeping the runs that were neither refused nor clean")
    ap.add_argument("--devices", action="store_true", help="also a file replaced by /dev/zero (an endless device)")
    ap.add_argument("--forms", action="store_true",
                    help="also hostile values typed into the windowed programs' dialogs and hostile files given to "
                         "their file dialogs")
    ap.add_argument("--own-files", action="store_true",
                    help="also the programs' own settings, resources and tables (home and suite folders) given as "
                         "FIFOs, folders, devices, 2 GB sparse files and junk")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    programs = [p for p in PROGRAMS if os.path.exists(os.path.join(build, p["exe"]))]
    if a.only:
        wanted = set(a.only.split(","))
        programs = [p for p in programs if p["name"] in wanted]
    missing = [p["name"] for p in PROGRAMS if p not in programs and (not a.only or p["name"] in a.only.split(","))]
    if missing:
        print("not built, left out: " + " ".join(missing), flush=True)
    if not programs:
        return 2
    d = Driver(build, a.timeout, a.keep, a.devices, a.own_files)
    if any(p["name"] == "layerfault" for p in programs):
        d.make_seeds()
    for p in programs:
        rc = d.prepare(p["name"])
        print(f"baseline {p['name']}: status {rc}", flush=True)
        if a.forms and p["script"] is not None:
            n_items, n_dialogs, n_files = d.discover(p, a.jobs)
            print(f"forms of {p['name']}: {n_items} menu commands, {n_dialogs} dialogs with fields, "
                  f"{n_files} file dialogs", flush=True)
            n_nested = d.discover_nested(p, a.jobs)
            print(f"nested dialogs of {p['name']} (opened by push buttons): {n_nested} with fields", flush=True)
    rng = random.Random(a.seed)
    plan = [(i, rng.choice(programs), random.Random(rng.random())) for i in range(a.runs)]
    kinds = ("refused", "ran", "sanitizer", "hang", "memory", "wrong", "changed")
    tally = collections.Counter({k: 0 for k in kinds})
    by_program = collections.defaultdict(collections.Counter)
    base_dir = tempfile.mkdtemp(prefix="korv_mutations_")
    bad = 0
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        futures = {pool.submit(d.one_run, i, p, r, base_dir): i for i, p, r in plan}
        for fut in concurrent.futures.as_completed(futures):
            kind, what, why = fut.result()
            done += 1
            tally[kind] += 1
            by_program[what.split()[0]][kind] += 1
            if kind not in ("refused", "ran"):
                bad += 1
                print(f"run {futures[fut]}: {kind} ({what}) {why}", flush=True)
            if done % 100 == 0:
                print(f"after {done} runs: " + " ".join(f"{k} {tally[k]}" for k in kinds), flush=True)
    shutil.rmtree(base_dir, ignore_errors=True)
    for name in sorted(by_program):
        print(f"  {name:20s} " + " ".join(f"{k} {by_program[name][k]}" for k in kinds if by_program[name][k]))
    print(f"{done} runs: " + " ".join(f"{k} {tally[k]}" for k in kinds))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
