#!/usr/bin/env python3
"""Benchmarks polytran side by side with gp, lua5.4 and python3.

Every execution workload is one program in our language (bench/workloads/NAME.txt)
and the same computation for each peer (NAME.gp, NAME.lua, NAME.py); the
placeholders @...@ in them are filled in here, with the same numbers and
polynomials for every system.  Each system runs the workload N times, the
systems taking turns, and the table shows the median wall time of each.  The
polynomials that the systems print are brought into one form (terms sorted by
exponent, coefficients as signed 32-bit values) and compared; a difference is
reported as MISMATCH and makes the script exit with status 1.

Our system runs in a temporary working folder without an output/ folder, so no
dumps are written, with standard input from /dev/null and standard output
into a file, so the key waits return at once.  Its time includes translation;
the column "transl" is the time of the same source in which the main body
jumps straight over the loop (`goto` to a label before the final print), so it
is translation plus start-up.

The translation workload generates sources of 1, 4 and 16 MB (gen_source.py)
and runs our system on them with an output/ folder, so every dump is written;
see README.md for what it reports and the targets.

    bench.py BINARY [--runs N] [--only a,b] [--scale F] [--sizes 1,4,16]
"""
import argparse
import hashlib
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WORKLOADS = os.path.join(HERE, "workloads")
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the tree
import gen_source  # noqa: E402

MASK = 0xFFFFFFFF
PEERS = [
    # name, command before the file name, file suffix
    ("gp", ["gp", "-q", "-D", "parisizemax=4G", "-f"], ".gp"),
    ("lua5.4", ["lua5.4"], ".lua"),
    ("python3", ["python3"], ".py"),
]


def signed32(c):
    c &= MASK
    return c - 0x100000000 if c >= 0x80000000 else c


def canonical(terms):
    """Terms (exponent, coefficient) merged, wrapped to 32 bits, zeros dropped, sorted."""
    merged = {}
    for e, c in terms:
        merged[e] = merged.get(e, 0) + c
    out = [(e, signed32(c)) for e, c in merged.items()]
    return tuple(sorted(((e, c) for e, c in out if c), reverse=True))


# -- polynomial literals in each language --------------------------------
def lit_ours(terms):
    parts = []
    for k, (e, c) in enumerate(sorted(terms, reverse=True)):
        if k == 0:
            parts.append("%dx^%d" % (c, e))
        else:
            parts.append("%s%dx^%d" % ("-" if c < 0 else "+", abs(c), e))
    return "[" + "".join(parts) + "]"


def lit_gp(terms):
    # A coefficient vector read by Polrev: summing the terms one by one would
    # cost gp a dense addition per term.
    if not terms:
        return "0"
    coefficients = [0] * (max(e for e, _ in terms) + 1)
    for e, c in terms:
        coefficients[e] += c
    return "Polrev([" + ",".join(map(str, coefficients)) + "])"


def lit_lua(terms):
    return "{" + ",".join("%d,%d" % (e, c) for e, c in sorted(terms, reverse=True)) + "}"


def lit_py(terms):
    return "[" + ",".join("(%d,%d)" % (e, c) for e, c in sorted(terms, reverse=True)) + "]"


LITERALS = {"ours": lit_ours, "gp": lit_gp, "lua5.4": lit_lua, "python3": lit_py}


def poly_mul(a, b):
    r = {}
    for ea, ca in a:
        for eb, cb in b:
            r[ea + eb] = r.get(ea + eb, 0) + ca * cb
    return [(e, c) for e, c in r.items() if c]


def poly_add(a, b):
    r = dict(a)
    for e, c in b:
        r[e] = r.get(e, 0) + c
    return [(e, c) for e, c in r.items() if c]


def nonzero(rng, bound):
    return rng.choice((1, -1)) * rng.randint(1, bound)


def dense_terms(rng, degree, bound, lead=None):
    terms = [(e, nonzero(rng, bound)) for e in range(degree)]
    terms.append((degree, lead if lead is not None else nonzero(rng, bound)))
    return terms


# -- workloads: name -> (target peer or None, description, parameters) ----
def wl_scalar(scale, rng):
    return {"N": str(max(1, int(3_000_000 * scale)))}


def wl_sparse(scale, rng):
    terms, spread = 2000, 60000
    a = [(e, nonzero(rng, 100)) for e in rng.sample(range(spread), terms)]
    b = [(e, nonzero(rng, 100)) for e in rng.sample(range(spread), terms)]
    return {"N": str(max(1, round(5 * scale))), "A": a, "B": b,
            "TERMS": str(terms), "RANGE": str(spread)}


def wl_dense(scale, rng):
    degree = 256
    q = dense_terms(rng, degree - 1, 9)
    m = dense_terms(rng, degree, 9, lead=1)
    return {"N": str(max(1, round(200 * scale))), "Q": q, "M": m, "DEG": str(degree)}


def wl_division(scale, rng):
    df, dg, dg2 = 300, 150, 100
    f = dense_terms(rng, df, 9)
    g = dense_terms(rng, dg, 9, lead=1)
    r0 = dense_terms(rng, dg - 1, 9)
    g2 = dense_terms(rng, dg2, 9, lead=7)
    b = poly_add(poly_mul(f, g), r0)
    a2 = poly_mul(f, g2)
    return {"N": str(max(1, round(100 * scale))), "B": b, "G": g, "A2": a2, "G2": g2,
            "DF": str(df), "DG": str(dg)}


def wl_calls(scale, rng):
    return {"N": str(max(1, int(1_000_000 * scale)))}


EXECUTION = [
    ("scalar", wl_scalar, "lua5.4", "while loop on degree-0 values, 3M iterations"),
    ("sparse", wl_sparse, "gp", "2000 x 2000 terms, exponents scattered below 60000, 5 products"),
    ("dense", wl_dense, "gp", "p = (p * q) % m, m monic of degree 256, 200 rounds"),
    ("division", wl_division, None, "b / g, b % g, a2 / g2 (degrees 450/150, 400/100), 100 rounds"),
    ("calls", wl_calls, "lua5.4", "call f(s, k) with f(a, b) { a = a + b; }, 1M calls"),
]


def include(template):
    """Replaces each line "-- include NAME" or "# include NAME" by the file
    NAME of the workloads folder (the helpers the peers' programs share)."""
    def repl(match):
        with open(os.path.join(WORKLOADS, match.group(1)), encoding="ascii") as f:
            return f.read()
    return re.sub(r"^(?:--|#) include (\S+)\n", repl, template, flags=re.M)


def fill(template, params, lang):
    template = include(template)

    def repl(match):
        key = match.group(1)
        value = params[key]
        return LITERALS[lang](value) if isinstance(value, list) else value
    return re.sub(r"@([A-Z0-9]+)@", repl, template)


# -- running ------------------------------------------------------------
class Result:
    def __init__(self, wall, cpu, maxrss_kb, returncode, stdout_path, timed_out):
        self.wall = wall
        self.cpu = cpu
        self.maxrss_kb = maxrss_kb
        self.returncode = returncode
        self.stdout_path = stdout_path
        self.timed_out = timed_out


def run(cmd, cwd, stdout_path, timeout, stdin_path="/dev/null"):
    """Runs cmd; wall time, CPU time and peak resident size of that child alone."""
    with open(stdin_path, "rb") as fin, open(stdout_path, "wb") as fout, \
            open(stdout_path + ".err", "wb") as ferr:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=fin, stdout=fout, stderr=ferr,
                                start_new_session=True)
        timed_out = []

        def kill():
            timed_out.append(True)
            proc.kill()
        timer = threading.Timer(timeout, kill)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
    return Result(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
                  proc.returncode, stdout_path, bool(timed_out))


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def parse_bracketed(text):
    """Polynomials printed as [3 x^2 - 1 x^0] (ours, and the Lua and Python peers)."""
    polys = []
    for inner in re.findall(r"\[([^\[\]]*)\]", text):
        terms = [(int(e), (-1 if s == "-" else 1) * int(c))
                 for s, c, e in re.findall(r"([+-]?)\s*(\d+) x\^(\d+)", inner)]
        polys.append(canonical(terms))
    return polys


GP_TERM = re.compile(r"^(?:(\d+)(?:\*(x)(?:\^(\d+))?)?|(x)(?:\^(\d+))?)$")


def parse_gp_line(line):
    s = line.replace(" ", "")
    terms = []
    for sign, body in re.findall(r"([+-]?)([^+-]+)", s):
        m = GP_TERM.match(body)
        if not m:
            raise ValueError("cannot read gp output term %r" % body)
        if m.group(1) is not None:
            c = int(m.group(1))
            e = 0 if m.group(2) is None else int(m.group(3) or 1)
        else:
            c = 1
            e = int(m.group(5) or 1)
        terms.append((e, -c if sign == "-" else c))
    return canonical(terms)


def results_of(system, text):
    """(list of printed polynomials, error text or None)."""
    if system == "ours":
        if "Debug end" not in text:
            tail = text[-600:].strip()
            return None, "our run did not reach \"Debug end\": ..." + tail
        return parse_bracketed(text[text.find("Debug Start"):]), None
    if system == "gp":
        try:
            lines = [ln for ln in text.splitlines() if ln.strip() and not ln.startswith("  ***")]
            return [parse_gp_line(ln) for ln in lines], None
        except ValueError as e:
            return None, str(e)
    return parse_bracketed(text), None


def fingerprint(polys):
    digest = hashlib.sha1(repr(polys).encode()).hexdigest()[:10]
    return "%d values, %d terms, sha1 %s" % (len(polys), sum(len(p) for p in polys), digest)


def fmt_time(t):
    if t is None:
        return "-"
    if t < 0.01:
        return "%.2fms" % (t * 1000)
    return "%.3fs" % t


def fmt_ratio(a, b):
    if a is None or b is None or b <= 0:
        return "-"
    return "%.2f" % (a / b)


def peers_available():
    found = []
    for name, cmd, suffix in PEERS:
        if shutil.which(cmd[0]):
            found.append((name, cmd, suffix))
        else:
            print("note: %s not found, its column stays empty" % cmd[0])
    return found


def versions(binary, peers):
    lines = ["ours: %s" % binary]
    probes = {"gp": ["gp", "--version-short"], "lua5.4": ["lua5.4", "-v"],
              "python3": ["python3", "--version"]}
    for name, _, _ in peers:
        try:
            out = subprocess.run(probes[name], capture_output=True, text=True, timeout=20)
            lines.append("%s: %s" % (name, (out.stdout + out.stderr).strip().splitlines()[0]))
        except (OSError, subprocess.SubprocessError, IndexError):
            lines.append("%s: ?" % name)
    return lines


def execution_workloads(args, binary, peers, work):
    rows = []
    failed = False
    for name, make, target, description in EXECUTION:
        if args.only and name not in args.only:
            continue
        rng = random.Random(name)
        params = make(args.scale, rng)
        folder = os.path.join(work, name)
        os.makedirs(folder)
        with open(os.path.join(WORKLOADS, name + ".txt"), encoding="ascii") as f:
            ours_template = f.read()
        for variant, skip, label in (("prog.txt", "", ""),
                                     ("translate.txt", "goto bench_skip;", "<<bench_skip>>")):
            text = fill(ours_template.replace("@SKIP@", skip).replace("@SKIPLABEL@", label),
                        params, "ours")
            with open(os.path.join(folder, variant), "w", encoding="ascii") as f:
                f.write(text)
        for peer, _, suffix in peers:
            with open(os.path.join(WORKLOADS, name + suffix), encoding="ascii") as f:
                text = fill(f.read(), params, peer)
            with open(os.path.join(folder, "prog" + suffix), "w", encoding="ascii") as f:
                f.write(text)

        systems = [("ours", [binary, "prog.txt"]), ("transl", [binary, "translate.txt"])]
        systems += [(peer, cmd + ["prog" + suffix]) for peer, cmd, suffix in peers]
        times = {s: [] for s, _ in systems}
        outputs = {}
        errors = {}
        print("%-9s %s" % (name, description), flush=True)
        for round_ in range(args.runs):
            for system, cmd in systems:
                out = os.path.join(folder, "%s.%d.out" % (system, round_))
                res = run(cmd, folder, out, args.timeout)
                if res.timed_out:
                    errors[system] = "timed out after %ds" % args.timeout
                times[system].append(res.wall)
                if round_ == 0 and system != "transl":
                    polys, err = results_of(system, read_text(out))
                    if err or res.returncode != 0:
                        errors[system] = err or "exit status %d: %s" % (
                            res.returncode, read_text(out + ".err")[-400:].strip())
                    else:
                        outputs[system] = polys
                if round_ == 0 and system == "transl" and "Debug end" not in read_text(out):
                    errors[system] = "translation-only run failed: ..." + read_text(out)[-400:].strip()
        medians = {s: (statistics.median(v) if v and s not in errors else None)
                   for s, v in times.items()}
        reference = "ours" if "ours" in outputs else next(iter(outputs), None)
        check = []
        for system, msg in errors.items():
            check.append("FAILED(%s)" % system)
            print("  !!! %s: %s" % (system, msg))
            failed = True
        for system, polys in outputs.items():
            if system != reference and polys != outputs[reference]:
                check.append("MISMATCH(%s vs %s)" % (system, reference))
                print("  !!! MISMATCH: %s printed %s, %s printed %s" % (
                    system, fingerprint(polys), reference, fingerprint(outputs[reference])))
                failed = True
        if reference:
            print("  result (%s): %s" % (reference, fingerprint(outputs[reference])))
        rows.append((name, medians, target, " ".join(check) or "agree"))
    return rows, failed


# -- the loop family: loops written as students write them, beside Lua -------
LOOPS_DIR = os.path.join(WORKLOADS, "loops")
# name, parameters for a scale, iterations (the unit of the per-iteration counts)
LOOPS = [
    ("expr", lambda f: {"N": int(2_000_000 * f)}, lambda p: p["N"]),
    ("divvar", lambda f: {"N": int(2_000_000 * f)}, lambda p: p["N"]),
    ("compare", lambda f: {"N": int(3_000_000 * f)}, lambda p: p["N"]),
    ("nested", lambda f: {"N100": max(1, int(30_000 * f))}, lambda p: 100 * p["N100"]),
    ("ifelse", lambda f: {"N": int(3_000_000 * f)}, lambda p: p["N"]),
    ("switch", lambda f: {"N": int(3_000_000 * f)}, lambda p: p["N"]),
    ("goto", lambda f: {"N": int(3_000_000 * f)}, lambda p: p["N"]),
    ("mixed", lambda f: {"N": int(2_000_000 * f)}, lambda p: p["N"]),
    ("call1", lambda f: {"N": int(2_000_000 * f)}, lambda p: p["N"]),
    ("call2", lambda f: {"N": int(2_000_000 * f)}, lambda p: p["N"]),
    ("call4", lambda f: {"N": int(1_000_000 * f)}, lambda p: p["N"]),
    ("recursion", lambda f: {"FIB": 27 + max(-12, round(math.log(f, 1.618)) if f > 0 else 0)},
     lambda p: 2 * fibonacci(p["FIB"] + 1) - 1),
]
LUA_NUM = 'local function num(c) if c == 0 then return "[]" end return "[" .. string.format("%d", c) .. " x^0]" end\n'
LOOP_PEERS = [("lua5.4", ["lua5.4"]), ("luajit -joff", ["luajit", "-joff"])]


def fibonacci(k):
    a, b = 0, 1
    for _ in range(k):
        a, b = b, a + b
    return a


def lua_source(template, params, jit):
    """The Lua program of a loop: IDIV(a, b) is a // b in Lua 5.4 and
    math.floor(a / b) in LuaJIT, which has no integer division."""
    text = re.sub(r"@([A-Z0-9]+)@", lambda m: str(params[m.group(1)]), template)
    form = "math.floor((%s) / (%s))" if jit else "(%s) // (%s)"
    text = re.sub(r"IDIV\(([^,]+), ([^()]+)\)", lambda m: form % (m.group(1), m.group(2)), text)
    return LUA_NUM + text


def callgrind_instructions(cmd, cwd):
    """Instructions that callgrind counts for one run of cmd, or None."""
    if not shutil.which("valgrind"):
        return None
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd,
                         cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    m = re.search(r"Collected : (\d+)", out.stderr)
    return int(m.group(1)) if m else None


def loops_workload(args, binary, work):
    """Each loop shape in our language, in Lua 5.4 and in LuaJIT's interpreter;
    wall times, results compared, and callgrind instructions per iteration
    (a run of a tenth of the iterations, less the same source without its loop)."""
    if not shutil.which("luajit"):
        # The same way make bench installs the other peers: as root through apt-get.
        subprocess.run([os.path.join(HERE, "..", "tools", "install-deps.sh"), "luajit:luajit"])
    peers = [(n, c) for n, c in LOOP_PEERS if shutil.which(c[0])]
    for name, cmd in LOOP_PEERS:
        if (name, cmd) not in peers:
            print("note: %s not found, its column stays empty" % cmd[0])
    rows, failed = [], False
    print("loops: %s" % ", ".join(name for name, _, _ in LOOPS), flush=True)
    for name, make, iterations in LOOPS:
        folder = os.path.join(work, "loops", name)
        os.makedirs(folder)
        with open(os.path.join(LOOPS_DIR, name + ".txt"), encoding="ascii") as f:
            ours = f.read()
        with open(os.path.join(LOOPS_DIR, name + ".lua"), encoding="ascii") as f:
            lua = f.read()

        def write(scale, suffix):
            params = make(scale)
            for variant, skip, label in (("prog", "", ""), ("skip", "goto bench_skip;", "<<bench_skip>>")):
                text = re.sub(r"@([A-Z0-9]+)@", lambda m: str(params[m.group(1)]),
                              ours.replace("@SKIP@", skip).replace("@SKIPLABEL@", label))
                with open(os.path.join(folder, variant + suffix + ".txt"), "w", encoding="ascii") as f:
                    f.write(text)
            for peer, _ in peers:
                with open(os.path.join(folder, peer.split()[0] + suffix + ".lua"), "w", encoding="ascii") as f:
                    f.write(lua_source(lua, params, peer.startswith("luajit")))
            return iterations(params)

        count = write(args.scale, "")
        systems = [("ours", [binary, "prog.txt"])] + [(p, c + [p.split()[0] + ".lua"]) for p, c in peers]
        times = {s: [] for s, _ in systems}
        outputs, errors = {}, {}
        for round_ in range(args.runs):
            for system, cmd in systems:
                out = os.path.join(folder, "%s.%d.out" % (system.split()[0], round_))
                res = run(cmd, folder, out, args.timeout)
                times[system].append(res.wall)
                if round_ == 0:
                    polys, err = results_of("ours" if system == "ours" else "lua", read_text(out))
                    if err or res.returncode != 0 or res.timed_out:
                        errors[system] = err or "exit status %d: %s" % (
                            res.returncode, read_text(out + ".err")[-300:].strip())
                    else:
                        outputs[system] = polys
        check = []
        for system, msg in errors.items():
            print("  !!! %s %s: %s" % (name, system, msg))
            check.append("FAILED(%s)" % system)
        for system, polys in outputs.items():
            if "ours" in outputs and polys != outputs["ours"]:
                print("  !!! %s: %s printed %s, ours %s" % (name, system, fingerprint(polys),
                                                            fingerprint(outputs["ours"])))
                check.append("MISMATCH(%s)" % system)
        failed |= bool(check)
        med = {s: statistics.median(v) if v and s not in errors else None for s, v in times.items()}
        per = {}
        if args.callgrind:
            small = write(args.scale / 10, ".small")
            for system, cmd, skip in (("ours", [binary, "prog.small.txt"], [binary, "skip.small.txt"]),
                                      ("lua5.4", ["lua5.4", "lua5.4.small.lua"], None)):
                if system != "ours" and system not in med:
                    continue
                full = callgrind_instructions(cmd, folder)
                base = callgrind_instructions(skip, folder) if skip else 0
                if full is not None and base is not None:
                    per[system] = (full - base) / small
        rows.append((name, count, med, per, " ".join(check) or "agree"))
        print("  %-9s %s" % (name, " ".join("%s %s" % (s, fmt_time(t)) for s, t in med.items())), flush=True)
    return rows, failed


def print_loops_table(rows, runs):
    header = ["shape", "iterations", "ours", "lua5.4", "luajit -joff", "ours/lua", "ours/luajit",
              "Ir/it ours", "Ir/it lua", "check"]
    table = []
    for name, count, med, per, check in rows:
        table.append([name, str(count), fmt_time(med.get("ours")), fmt_time(med.get("lua5.4")),
                      fmt_time(med.get("luajit -joff")), fmt_ratio(med.get("ours"), med.get("lua5.4")),
                      fmt_ratio(med.get("ours"), med.get("luajit -joff")),
                      "%.0f" % per["ours"] if "ours" in per else "-",
                      "%.0f" % per["lua5.4"] if "lua5.4" in per else "-", check])
    print()
    print("Loops: median wall time of %d runs (ours includes translation)" % runs)
    print_table(header, table)
    lua = [r for r in rows if r[2].get("ours") and r[2].get("lua5.4")]
    jit = [r for r in rows if r[2].get("ours") and r[2].get("luajit -joff")]
    if lua:
        print("ours/lua5.4 < 1 on every shape: %s" % (
            "met" if all(r[2]["ours"] < r[2]["lua5.4"] for r in lua) else "MISSED"))
    if jit:
        beaten = sum(r[2]["ours"] < r[2]["luajit -joff"] for r in jit)
        print("ours/luajit-joff < 1 on at least half: %d of %d, %s" % (
            beaten, len(jit), "met" if 2 * beaten >= len(jit) else "MISSED"))


# -- dense products beside gp, and term-by-term builds ----------------------
PRODUCT_OURS = """rem products: two dense polynomials of @N@ terms with coefficients from a
rem generator that wraps around 32 bits, multiplied @R@ times.
void main {
    new a; new b; new e; new c; new t; new i; new n; new r; new j; new m;
    n = [@N@x^0]; e = [1x^0]; c = [1x^0];
    while (i < n) {
        c = c * [1103515245x^0] + [12345x^0];
        t = e * c; a = a + t;
        c = c * [1103515245x^0] + [12345x^0];
        t = e * c; b = b + t;
        e = e * [1x^1];
        i = i + [1x^0];
    }
    r = a * b;
    @SKIP@
    while (j < [@R@x^0]) { r = a * b; j = j + [1x^0]; }
    @SKIPLABEL@
    m = [1x^5+7x^2+1x^0];
    print r % m;
}
"""
PRODUCT_GP = """n = @N@; c = 1; va = vector(n); vb = vector(n);
for (i = 1, n, c = (c * 1103515245 + 12345) % 2^32; va[i] = c; c = (c * 1103515245 + 12345) % 2^32; vb[i] = c);
a = Mod(1, 2^32) * Polrev(va); b = Mod(1, 2^32) * Polrev(vb); r = a * b;
@SKIP@for (j = 1, @R@, r = a * b);
print(lift(r % (x^5 + 7*x^2 + 1)));
"""
REMAINDER_OURS = """rem remainders: a dense polynomial of 2 * @N@ terms modulo a monic one of @N@,
rem the coefficients from a generator that wraps around 32 bits, @R@ times.
void main {
    new a; new b; new e; new c; new t; new i; new n; new r; new j; new m;
    n = [@N@x^0]; e = [1x^0]; c = [1x^0];
    while (i < n) {
        c = c * [1103515245x^0] + [12345x^0];
        t = e * c; a = a + t;
        c = c * [1103515245x^0] + [12345x^0];
        t = e * c; b = b + t;
        e = e * [1x^1];
        i = i + [1x^0];
    }
    a = a + e * b;
    b = b + e;
    r = a % b;
    @SKIP@
    while (j < [@R@x^0]) { r = a % b; j = j + [1x^0]; }
    @SKIPLABEL@
    m = [1x^5+7x^2+1x^0];
    print r % m;
}
"""
REMAINDER_GP = """n = @N@; c = 1; va = vector(n); vb = vector(n);
for (i = 1, n, c = (c * 1103515245 + 12345) % 2^32; va[i] = c; c = (c * 1103515245 + 12345) % 2^32; vb[i] = c);
a = Mod(1, 2^32) * Polrev(va); b = Mod(1, 2^32) * Polrev(vb); a = a + x^n * b; b = b + x^n; r = a % b;
@SKIP@for (j = 1, @R@, r = a % b);
print(lift(r % (x^5 + 7*x^2 + 1)));
"""
BUILD_OURS = """rem builds: @N@ terms added one by one, @ORDER@, as @FORM@.
void main {
    new p; new e; new i; new n; new m;
    n = [@N@x^0]; e = @START@;
    while (i < n) {
        @FORM@;
        e = e @STEP@;
        i = i + [1x^0];
    }
    m = [1x^5+7x^2+1x^0];
    print p % m, i;
}
"""
BUILDS = [("rising", "[1x^0]", "* [1x^1]"), ("falling", "[1x^@TOP@]", "/ [1x^1]")]
BUILD_FORMS = ["p = p + e", "p = e + p", "p = p + e * [3x^0]", "p = e * [3x^0] + p",
               # the term's coefficient written inline, as students write it
               "p = p + (i % [9x^0] + [1x^0]) * e", "p = (i % [9x^0] + [1x^0]) * e + p"]


def timed(cmd, folder, name, runs, timeout, cpu=False):
    """Median wall time (or processor time) of runs of cmd and the text of the
    first run (None if it failed)."""
    times, text = [], None
    for round_ in range(runs):
        out = os.path.join(folder, "%s.%d.out" % (name, round_))
        res = run(cmd, folder, out, timeout)
        if res.returncode != 0 or res.timed_out:
            return None, None
        times.append(res.cpu if cpu else res.wall)
        if round_ == 0:
            text = read_text(out)
    return statistics.median(times), text


def products_workload(args, binary, work, kind="products"):
    """Dense products of 2^8 to 2^21 terms (or remainders of 2^(k+1) terms by
    2^k): the time of the operations alone, per operation, ours beside gp.
    Both runs take one operation before the timed ones, which the shorter run
    skips: the difference is the timed operations, without what both runs
    share (the start, the operands, the first operation's fresh memory, the
    check of the result at the end)."""
    rows, failed = [], False
    have_gp = shutil.which("gp") is not None
    ours_template, gp_template = ((PRODUCT_OURS, PRODUCT_GP) if kind == "products"
                                  else (REMAINDER_OURS, REMAINDER_GP))
    print("%s: dense, 2^%d to 2^%d terms" % (kind, args.products[0], args.products[-1]), flush=True)
    for k in args.products:
        n = 1 << k
        # Enough operations that each timed run spends about a second in them
        # (ours; gp three times that): fewer leave the start-up and the
        # building of the operands, timed twice and subtracted, to move the
        # figure at the large sizes by 10 to 20 %.
        reps = max(4, (1 << 22) // n)
        folder = os.path.join(work, kind, str(k))
        os.makedirs(folder)
        result = {"k": k, "reps": reps}
        for system, template, suffix in (("ours", ours_template, ".txt"), ("gp", gp_template, ".gp")):
            if system == "gp" and not have_gp:
                continue
            for variant, skip, label in (("full", "", ""), ("skip", "goto bench_skip;" if system == "ours" else "\\\\", "<<bench_skip>>" if system == "ours" else "")):
                text = template.replace("@N@", str(n)).replace("@R@", str(reps))
                text = text.replace("@SKIP@", skip).replace("@SKIPLABEL@", label)
                with open(os.path.join(folder, variant + suffix), "w", encoding="ascii") as f:
                    f.write(text)
            cmd = [binary] if system == "ours" else ["gp", "-q", "-D", "parisizemax=4G", "-f"]
            # Processor time: on a machine that other work shares, the wall
            # clock moved these figures by 20 to 50 % from run to run.
            full, text = timed(cmd + ["full" + suffix], folder, system + ".full", args.runs, args.timeout, cpu=True)
            skip, _ = timed(cmd + ["skip" + suffix], folder, system + ".skip", args.runs, args.timeout, cpu=True)
            if full is None or skip is None:
                print("  !!! 2^%d: %s failed" % (k, system))
                failed = True
                continue
            polys, err = results_of(system, text)
            if err:
                print("  !!! 2^%d: %s: %s" % (k, system, err))
                failed = True
                continue
            result[system] = max(full - skip, 0.0) / reps
            result[system + "_out"] = polys
        if "ours_out" in result and "gp_out" in result and result["ours_out"] != result["gp_out"]:
            print("  !!! 2^%d: MISMATCH ours %s, gp %s" % (k, fingerprint(result["ours_out"]),
                                                         fingerprint(result["gp_out"])))
            failed = True
            result["check"] = "MISMATCH"
        rows.append(result)
        print("  2^%-2d ours %s gp %s" % (k, fmt_time(result.get("ours")), fmt_time(result.get("gp"))), flush=True)
    return rows, failed


def print_products_table(rows, runs, kind="products"):
    header = ["terms", "products", "ours", "gp", "ours/gp", "ours x/doubling", "gp x/doubling", "check"]
    table, previous = [], None
    for r in rows:
        growth = lambda key: ("%.2f" % (r[key] / previous[key])
                              if previous and r.get(key) and previous.get(key) else "-")
        table.append(["2^%d" % r["k"], str(r["reps"]), fmt_time(r.get("ours")), fmt_time(r.get("gp")),
                      fmt_ratio(r.get("ours"), r.get("gp")), growth("ours"), growth("gp"),
                      r.get("check", "agree")])
        previous = r
    print()
    print("Dense %s: processor time of one (the run less the run with one of them, medians of %d)" % (kind, runs))
    print_table(header, table)


def builds_workload(args, binary, work):
    """Polynomials built term by term: 2^16 to 2^22 terms, rising and falling
    exponents, the new term added on the right and on the left."""
    rows, failed = [], False
    print("builds: term by term, 2^%d to 2^%d terms" % (args.builds[0], args.builds[-1]), flush=True)
    for k in args.builds:
        n = 1 << k
        for order, start, step in BUILDS:
            for form in BUILD_FORMS:
                folder = os.path.join(work, "builds", "%d-%s-%d" % (k, order, BUILD_FORMS.index(form)))
                os.makedirs(folder)
                text = BUILD_OURS.replace("@N@", str(n)).replace("@ORDER@", order).replace("@FORM@", form)
                text = text.replace("@START@", start).replace("@STEP@", step).replace("@TOP@", str(n - 1))
                with open(os.path.join(folder, "prog.txt"), "w", encoding="ascii") as f:
                    f.write(text)
                t, out = timed([binary, "prog.txt"], folder, "ours", args.runs, args.timeout)
                if t is None or "Debug end" not in out:
                    print("  !!! 2^%d %s %s failed" % (k, order, form))
                    failed = True
                rows.append((k, order, form, t))
        print("  2^%-2d %s" % (k, " ".join(fmt_time(r[3]) for r in rows if r[0] == k)), flush=True)
    return rows, failed


def print_builds_table(rows, runs):
    header = ["terms"] + ["%s, %s" % (order, form) for order, _, _ in BUILDS for form in BUILD_FORMS]
    table = []
    for k in sorted({r[0] for r in rows}):
        table.append(["2^%d" % k] + [fmt_time(r[3]) for r in rows if r[0] == k])
    print()
    print("Term-by-term builds: median wall time of %d runs (whole run)" % runs)
    print_table(header, table)


def print_execution_table(rows, peers, runs):
    names = [p[0] for p in peers]
    header = ["workload", "ours", "transl"] + names + ["ours/" + n for n in names] + ["target", "check"]
    table = []
    for name, med, target, check in rows:
        line = [name, fmt_time(med.get("ours")), fmt_time(med.get("transl"))]
        line += [fmt_time(med.get(n)) for n in names]
        line += [fmt_ratio(med.get("ours"), med.get(n)) for n in names]
        if target is None:
            line.append("-")
        elif check != "agree" or med.get("ours") is None or med.get(target) is None:
            line.append("beat %s: n/a" % target)
        else:
            ratio = med["ours"] / med[target]
            line.append("beat %s: %s" % (target, "met" if ratio < 1 else "MISSED"))
        line.append(check)
        table.append(line)
    print()
    print("Execution workloads: median wall time of %d runs (transl = translation and start-up only)" % runs)
    print_table(header, table)


def print_table(header, table):
    widths = [max(len(str(r[i])) for r in [header] + table) for i in range(len(header))]
    for r in [header] + table:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())


def folder_bytes(path):
    total = 0
    for root, _, files in os.walk(path):
        for f in files:
            total += os.path.getsize(os.path.join(root, f))
    return total


def translation_workload(args, binary, work):
    folder = os.path.join(work, "translate")
    os.makedirs(folder)
    rows = []
    failed = False
    have_luac = shutil.which("luac5.4") is not None
    print("translate generated sources of %s MB, with output/ (every dump written)"
          % ", ".join(str(s) for s in args.sizes), flush=True)
    for size in args.sizes:
        ours_src, lua_src = gen_source.generate(int(size * 1024 * 1024), seed=1)
        run_dir = os.path.join(folder, "%gmb" % size)
        os.makedirs(run_dir)
        src = os.path.join(run_dir, "prog.txt")
        with open(src, "w", encoding="ascii", newline="\n") as f:
            f.write(ours_src)
        lua_path = os.path.join(run_dir, "prog.lua")
        with open(lua_path, "w", encoding="ascii", newline="\n") as f:
            f.write(lua_src)
        del ours_src, lua_src
        output = os.path.join(run_dir, "output")
        copy = os.path.join(run_dir, "copy")
        ours, bare, rss, cps, luacs = [], [], [], [], []
        out_bytes = None
        error = None
        for round_ in range(args.trans_runs):
            # Without output/ first: the same translation with no dump written.
            shutil.rmtree(output, ignore_errors=True)
            os.sync()
            res = run([binary, "prog.txt"], run_dir, os.path.join(run_dir, "bare.out"), args.timeout)
            if res.timed_out or "Debug end" not in read_text(os.path.join(run_dir, "bare.out")):
                error = "run without output/ failed or timed out"
                break
            bare.append(res.wall)
            os.makedirs(output)
            os.sync()  # earlier runs' dirty pages are not this run's to write back
            out = os.path.join(run_dir, "ours.out")
            res = run([binary, "prog.txt"], run_dir, out, args.timeout)
            text = read_text(out)
            if res.timed_out or "Debug end" not in text or "[1 x^0]" not in text:
                error = ("timed out" if res.timed_out else "run failed: ..." + text[-400:].strip())
                break
            ours.append(res.wall)
            rss.append(res.maxrss_kb * 1024)
            out_bytes = folder_bytes(output)
            shutil.rmtree(copy, ignore_errors=True)
            os.sync()
            cp = run(["cp", "-R", "output", "copy"], run_dir, os.path.join(run_dir, "cp.out"), args.timeout)
            cps.append(cp.wall)
            if have_luac:
                lc = run(["luac5.4", "-p", "prog.lua"], run_dir, os.path.join(run_dir, "luac.out"), args.timeout)
                if lc.returncode != 0:
                    error = "luac5.4 -p refused the Lua source: " + read_text(os.path.join(run_dir, "luac.out.err"))[:300]
                luacs.append(lc.wall)
        shutil.rmtree(copy, ignore_errors=True)
        shutil.rmtree(output, ignore_errors=True)
        src_bytes = os.path.getsize(src)
        lua_bytes = os.path.getsize(lua_path)
        if error:
            print("  !!! %g MB: %s" % (size, error))
            failed = True
        med = statistics.median(ours) if ours else None
        rows.append({
            "size": size, "src": src_bytes, "lua": lua_bytes, "ours": med,
            "bare": statistics.median(bare) if bare else None,
            "rss": statistics.median(rss) if rss else None, "out": out_bytes,
            "cp": statistics.median(cps) if cps else None,
            "luac": statistics.median(luacs) if luacs else None,
        })
        if not args.keep_sources:
            os.remove(src)
            os.remove(lua_path)
    return rows, failed


def print_translation_table(rows, runs):
    mb = 1024 * 1024
    header = ["source", "ours", "s/MB", "no output/", "peak RSS", "output/", "RSS/output", "cp output/",
              "ours/cp", "luac -p", "ours/luac"]
    table = []
    for r in rows:
        table.append([
            "%.1f MB" % (r["src"] / mb),
            fmt_time(r["ours"]),
            "%.3f" % (r["ours"] / (r["src"] / mb)) if r["ours"] else "-",
            fmt_time(r["bare"]),
            "%.0f MB" % (r["rss"] / mb) if r["rss"] else "-",
            "%.0f MB" % (r["out"] / mb) if r["out"] is not None else "-",
            fmt_ratio(r["rss"], r["out"]),
            fmt_time(r["cp"]),
            fmt_ratio(r["ours"], r["cp"]),
            "%s (%.1f MB)" % (fmt_time(r["luac"]), r["lua"] / mb) if r["luac"] else "-",
            fmt_ratio(r["ours"], r["luac"]),
        ])
    print()
    print("Translation: median of %d runs, with output/ (every dump written)" % runs)
    print_table(header, table)
    done = [r for r in rows if r["ours"]]
    if len(done) >= 2:
        first, last = done[0], done[-1]
        growth = last["ours"] / first["ours"]
        allowed = 18.0 * (last["src"] / first["src"]) / 16.0
        print("growth %.1f MB -> %.1f MB: %.1fx (target within %.1fx): %s" % (
            first["src"] / mb, last["src"] / mb, growth, allowed,
            "met" if growth <= allowed else "MISSED"))
    for r in done:
        verdicts = []
        if r["out"]:
            verdicts.append("peak RSS %.2fx output (target within 3x): %s" % (
                r["rss"] / r["out"], "met" if r["rss"] <= 3 * r["out"] else "MISSED"))
        if r["cp"]:
            verdicts.append("time %.2fx cp (target within 3x): %s" % (
                r["ours"] / r["cp"], "met" if r["ours"] <= 3 * r["cp"] else "MISSED"))
        print("%.1f MB: %s" % (r["src"] / mb, "; ".join(verdicts)))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", help="the polytran executable (a release build)")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "5")),
                        help="runs per system and workload; the median is shown (default 5, or $BENCH_RUNS)")
    parser.add_argument("--trans-runs", type=int, default=None,
                        help="runs per size of the translation workload (default: --runs)")
    parser.add_argument("--only", default=os.environ.get("BENCH_ONLY", ""),
                        help="comma-separated workloads: scalar,sparse,dense,division,calls,loops,"
                             "products,remainders,builds,translate")
    parser.add_argument("--scale", type=float, default=float(os.environ.get("BENCH_SCALE", "1")),
                        help="multiplies the iteration counts of the execution workloads")
    parser.add_argument("--sizes", default=os.environ.get("BENCH_SIZES", "1,4,16"),
                        help="source sizes in MB for the translation workload")
    parser.add_argument("--timeout", type=int, default=900, help="seconds allowed for one run")
    parser.add_argument("--workdir", help="keep the generated programs and outputs in this folder")
    parser.add_argument("--products", default="8,21",
                        help="smallest and largest power of two of the dense products (default 8,21)")
    parser.add_argument("--builds", default="16,22",
                        help="smallest and largest power of two of the term-by-term builds (default 16,22)")
    parser.add_argument("--callgrind", action="store_true",
                        help="also count the instructions per iteration of the loops (valgrind)")
    parser.add_argument("--keep-sources", action="store_true",
                        help="keep the generated translation sources (with --workdir)")
    args = parser.parse_args()
    args.only = [w for w in args.only.split(",") if w]
    low, high = (int(x) for x in args.products.split(","))
    args.products = list(range(low, high + 1))
    low, high = (int(x) for x in args.builds.split(","))
    args.builds = list(range(low, high + 1))
    args.sizes = [float(s) for s in args.sizes.split(",") if s]
    args.trans_runs = args.trans_runs or args.runs
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit("no executable at %s (build it first: make bench)" % binary)

    peers = peers_available()
    print("\n".join(versions(binary, peers)))
    print("runs: %d, scale: %g" % (args.runs, args.scale))
    if args.workdir:
        work = os.path.abspath(args.workdir)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    else:
        work = tempfile.mkdtemp(prefix="polytran-bench-")
    failed = False
    try:
        rows, failed_exec = execution_workloads(args, binary, peers, work)
        failed |= failed_exec
        loop_rows = []
        if not args.only or "loops" in args.only:
            loop_rows, failed_loops = loops_workload(args, binary, work)
            failed |= failed_loops
        product_rows, remainder_rows, build_rows = [], [], []
        if not args.only or "products" in args.only:
            product_rows, failed_products = products_workload(args, binary, work)
            failed |= failed_products
        if not args.only or "remainders" in args.only:
            remainder_rows, failed_remainders = products_workload(args, binary, work, "remainders")
            failed |= failed_remainders
        if not args.only or "builds" in args.only:
            build_rows, failed_builds = builds_workload(args, binary, work)
            failed |= failed_builds
        trans_rows = []
        if not args.only or "translate" in args.only:
            trans_rows, failed_trans = translation_workload(args, binary, work)
            failed |= failed_trans
        if rows:
            print_execution_table(rows, peers, args.runs)
        if loop_rows:
            print_loops_table(loop_rows, args.runs)
        if product_rows:
            print_products_table(product_rows, args.runs)
        if remainder_rows:
            print_products_table(remainder_rows, args.runs, "remainders")
        if build_rows:
            print_builds_table(build_rows, args.runs)
        if trans_rows:
            print_translation_table(trans_rows, args.trans_runs)
    finally:
        if not args.workdir:
            shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("\n!!! some runs FAILED or printed different results (see above)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
