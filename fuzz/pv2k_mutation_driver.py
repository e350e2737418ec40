#!/usr/bin/env python3
"""End-to-end mutation driver of the refinement program pv2k.

Mutates copies of the bundled real jobs (the fluorapatite X-ray job of
refine/console/testdata and the LaMnO3 neutron example of examples/lamno3):
numbers of the control file or the data file replaced by zero, negative,
huge and non-finite values, lines removed or repeated, files cut short or
given binary bytes, the data file named like an output, the control or data
file an endless device.  Each mutated job runs pv2k (best the sanitizer
build) in a directory of its own, with a time and memory limit, and is
tallied:

  refused      non-zero exit, no sanitizer report
  ran          exit 0, nothing wrong found
  crash        a signal or a sanitizer report
  hang         killed at the time limit
  memory       out of memory (bad_alloc, the allocator's refusal)
  wrong        exit 0 with a listing or summary holding NaN or Infinity,
               a new control file holding them or a field of stars, or an
               abnormal end reported as success
  lost         the user's data file changed, or the control file replaced
               by one that is not whole

Usage: pv2k_mutation_driver.py --pv2k PATH [--runs N] [--seed S] [--keep DIR]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

JOBS = [
    # (control file, data file, data extension, extra files)
    (os.path.join(ROOT, "refine/console/testdata/fap_first.pcr"),
     os.path.join(ROOT, "refine/console/testdata/fap.xra"), ".dat", []),
    (os.path.join(ROOT, "examples/lamno3/lamno3.pcr"),
     os.path.join(ROOT, "examples/lamno3/LaMnO3_50k.gsas"), ".gsas",
     [os.path.join(ROOT, "examples/lamno3/BT1_Cu311.inst")]),
]

HOSTILE_NUMBERS = ["0", "0.0", "-1", "-1e39", "1e39", "NaN", "Infinity", "-Infinity",
                   "2147483648", "-2147483648", "99999999", "1e308", "3e9", "2e10",
                   "1e38", "-0.000001", "128", "-129", "20000000", "1.0e-45"]

NUMBER = re.compile(r"(?<![A-Za-z_])[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?")


def replace_number(text, rng, comment="!"):
    lines = text.split("\n")
    spots = []
    for i, l in enumerate(lines):
        if l.lstrip().startswith(comment) or i == 0:
            continue
        for m in NUMBER.finditer(l):
            spots.append((i, m.start(), m.end()))
    if not spots:
        return text
    i, a, b = rng.choice(spots)
    old = lines[i][a:b]
    if rng.random() < 0.75:
        new = rng.choice(HOSTILE_NUMBERS)
    else:
        try:
            new = repr(float(old) * 10.0 ** rng.randint(-6, 12))
        except ValueError:
            new = "1e39"
    # keep the field's width where the new text fits (fixed columns)
    if len(new) < len(old):
        new = new.rjust(len(old))
    lines[i] = lines[i][:a] + new + lines[i][b:]
    return "\n".join(lines)


def mutate_lines(text, rng):
    lines = text.split("\n")
    if len(lines) < 3:
        return text
    k = rng.randrange(1, len(lines))
    what = rng.randrange(3)
    if what == 0:
        del lines[k]
    elif what == 1:
        lines.insert(k, lines[k])
    else:
        lines[k] = lines[k][: rng.randrange(0, len(lines[k]) + 1)]
    return "\n".join(lines)


def truncate(text, rng):
    return text[: rng.randrange(0, max(1, len(text)))]


def garbage(text, rng):
    at = rng.randrange(0, max(1, len(text)))
    junk = bytes(rng.randrange(256) for _ in range(rng.randint(1, 64))).decode("latin-1")
    return text[:at] + junk + text[at:]


def mutation(rng):
    """What to change: (target, how)."""
    r = rng.random()
    if r < 0.45:
        return ("pcr", "number")
    if r < 0.60:
        return ("dat", "number")
    if r < 0.70:
        return ("pcr", "lines")
    if r < 0.76:
        return ("pcr", "truncate")
    if r < 0.84:
        return ("dat", "truncate")
    if r < 0.88:
        return ("pcr", "garbage")
    if r < 0.92:
        return ("dat", "garbage")
    if r < 0.95:
        return ("dat", "output_name")
    if r < 0.975:
        return ("pcr", "device")
    return ("dat", "device")


SANITIZER = re.compile(r"ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")
MEMORY = re.compile(r"std::bad_alloc|out of memory|allocation-size-too-big|allocator is out of memory|"
                    r"requested allocation size")
NOT_FINITE = re.compile(r"\bNaN\b|\bInfinity\b")
# a field of stars (not a banner), which the control-file reader refuses
WRONG_TEXT = re.compile(r"\bNaN\b|\bInfinity\b|(?<!\*)\*{4,20}(?!\*)")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return None


def one_run(pv2k, rng, work, timeout, memory_mb):
    pcr_path, dat_path, ext, extra = rng.choice(JOBS)
    pcr = read(pcr_path)
    dat = read(dat_path)
    target, how = mutation(rng)
    data_name = "job" + ext
    device = None
    if how == "number":
        if target == "pcr":
            pcr = replace_number(pcr, rng)
        else:
            dat = replace_number(dat, rng, comment="#")
    elif how == "lines":
        pcr = mutate_lines(pcr, rng)
    elif how == "truncate":
        if target == "pcr":
            pcr = truncate(pcr, rng)
        else:
            dat = truncate(dat, rng)
    elif how == "garbage":
        if target == "pcr":
            pcr = garbage(pcr, rng)
        else:
            dat = garbage(dat, rng)
    elif how == "output_name":
        data_name = "job" + rng.choice([".sum", ".out", ".prf", ".log"])
    elif how == "device":
        device = target
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    with open(os.path.join(work, "job.pcr"), "wb") as f:
        f.write(pcr.encode("latin-1"))
    with open(os.path.join(work, data_name), "wb") as f:
        f.write(dat.encode("latin-1"))
    for e in extra:
        shutil.copy(e, work)
    if device:
        name = "job.pcr" if device == "pcr" else data_name
        os.remove(os.path.join(work, name))
        os.symlink("/dev/zero", os.path.join(work, name))
    args = [pv2k, "job", data_name]
    if data_name.endswith(".log"):
        args.append("keep")  # a third word opens the log file

    def limit():
        if memory_mb > 0:  # none under ASan, which reserves terabytes of address space
            import resource
            b = memory_mb * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (b, b))

    env = dict(os.environ)
    # the sanitizers' own limits stand in for the address-space limit
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=4096:"
                                   "hard_rss_limit_mb=4096")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    try:
        p = subprocess.run(args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout, preexec_fn=limit, env=env)
    except subprocess.TimeoutExpired:
        return "hang", (target, how)
    out = p.stdout.decode("latin-1")
    with open(os.path.join(work, "pv2k_output.txt"), "w", encoding="latin-1") as f:
        f.write(out)
    if MEMORY.search(out):
        return "memory", (target, how)
    if p.returncode < 0 or p.returncode >= 128 or SANITIZER.search(out):
        return "crash", (target, how)
    if not device and read(os.path.join(work, data_name)) != dat:
        return "lost", (target, how)
    after = None if device == "pcr" else read(os.path.join(work, "job.pcr"))
    if after is not None and after != pcr and ("!Number of refined parameters" not in after or WRONG_TEXT.search(after)):
        return "lost", (target, how)
    if p.returncode == 0:
        for name in ("job.out", "job.sum", "job.new"):
            t = read(os.path.join(work, name))
            if t is not None and (NOT_FINITE if name != "job.new" else WRONG_TEXT).search(t):
                return "wrong", (target, how)
        if "is not a finite number" in out or "ended abnormally" in out:
            return "wrong", (target, how)
        return "ran", (target, how)
    return "refused", (target, how)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--pv2k", required=True)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--memory-mb", type=int, default=0, help="address-space limit (0: none, as under ASan)")
    ap.add_argument("--keep", help="directory keeping the jobs that were not refused or ran clean")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    tally = {k: 0 for k in ("refused", "ran", "crash", "hang", "memory", "wrong", "lost")}
    base = tempfile.mkdtemp(prefix="pv2k_mutations_")
    bad = 0
    for i in range(a.runs):
        work = os.path.join(base, "run")
        kind, what = one_run(os.path.abspath(a.pv2k), rng, work, a.timeout, a.memory_mb)
        tally[kind] += 1
        if (i + 1) % 50 == 0:
            print(f"after {i + 1} runs: " + " ".join(f"{k} {v}" for k, v in tally.items()), flush=True)
        if kind not in ("refused", "ran"):
            bad += 1
            print(f"run {i}: {kind} ({what[0]} {what[1]})", flush=True)
            if a.keep:
                shutil.copytree(work, os.path.join(a.keep, f"run{i}_{kind}"), symlinks=True, dirs_exist_ok=True)
    shutil.rmtree(base, ignore_errors=True)
    print(" ".join(f"{k} {v}" for k, v in tally.items()))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
