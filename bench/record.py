#!/usr/bin/env python3
"""What recording a run costs: for each shape, the plain run (compiled), the
run element by element and the recorded run, natively (polytran-record-bench)
and, given the page's engine, in the page (record-web.mjs; there also the
part of each from the end of the translation on).

    python3 bench/record.py build-release/polytran-record-bench [--runs N]
        [--web build-web/polytran_web.js] [--steps 1000000] [--workdir DIR]

The loop shapes are those of bench/workloads/loops/ with their counts chosen
so that a run has about --steps steps (the record holds 1,048,576 at most);
"count" is the plain counting loop, "grow" a polynomial that gains a term
every round, "dense" the dense products of bench/workloads/dense.txt."""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
import bench  # noqa: E402

COUNT = """void main {
    new i; new n;
    n = [@N@x^0];
    while (i < n) {
        i = i + [1x^0];
    }
    print i;
}
"""
GROW = """void main {
    new i; new n; new p;
    n = [@N@x^0];
    while (i < n) {
        p = p * [1x^1] + i;
        i = i + [1x^0];
    }
    print p;
}
"""


def loop_shape(name):
    with open(os.path.join(bench.LOOPS_DIR, name + ".txt"), encoding="ascii") as f:
        return f.read().replace("@SKIP@", "").replace("@SKIPLABEL@", "")


def fill(template, params):
    return re.sub(r"@([A-Z0-9]+)@", lambda m: str(params[m.group(1)]), template)


def measure(tool, path, runs):
    out = subprocess.run([tool, path, "--runs", str(runs)], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True).stderr
    return {k: float(v) for k, v in (line.split() for line in out.splitlines() if line.strip())}


def calibrated(tool, folder, name, template, key, target):
    """The program with its count chosen for about target steps."""
    path = os.path.join(folder, name + ".txt")
    n = 1000
    for _ in range(3):
        with open(path, "w", encoding="ascii") as f:
            f.write(fill(template, {key: n}))
        steps = measure(tool, path, 1)["steps"]
        if abs(steps - target) < 0.1 * target:
            break
        n = max(1, int(n * target / steps))
    return path


def recursion(tool, folder, target):
    """The Fibonacci recursion with the largest argument of at most target steps or so."""
    template = loop_shape("recursion")
    path = os.path.join(folder, "recursion.txt")

    def write(k):
        with open(path, "w", encoding="ascii") as f:
            f.write(fill(template, {"FIB": k}))
    best = 10
    for k in range(10, 40):
        write(k)
        if measure(tool, path, 1)["steps"] > 1.05 * target:
            break
        best = k
    write(best)
    return path


def dense(folder):
    with open(os.path.join(bench.WORKLOADS, "dense.txt"), encoding="ascii") as f:
        template = f.read().replace("@SKIP@", "").replace("@SKIPLABEL@", "")
    params = bench.wl_dense(1.0, random.Random(1))
    path = os.path.join(folder, "dense.txt")
    with open(path, "w", encoding="ascii") as f:
        f.write(bench.fill(template, params, "ours"))
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--web", help="the page's engine script (build-web/polytran_web.js)")
    ap.add_argument("--steps", type=int, default=1_000_000)
    ap.add_argument("--workdir")
    args = ap.parse_args()
    folder = args.workdir or tempfile.mkdtemp(prefix="record-bench-")
    os.makedirs(folder, exist_ok=True)

    shapes = [("count", calibrated(args.tool, folder, "count", COUNT, "N", args.steps))]
    for name in ("expr", "divvar", "compare", "ifelse", "call1", "call4"):
        shapes.append((name, calibrated(args.tool, folder, name, loop_shape(name), "N", args.steps)))
    shapes.append(("nested", calibrated(args.tool, folder, "nested", loop_shape("nested"), "N100", args.steps)))
    shapes.append(("recursion", recursion(args.tool, folder, args.steps)))
    shapes.append(("grow", calibrated(args.tool, folder, "grow", GROW, "N", 60_000)))
    shapes.append(("dense", dense(folder)))

    web = {}
    if args.web:
        out = subprocess.run(["node", os.path.join(HERE, "record-web.mjs"), args.web, str(args.runs)] +
                             [p for _, p in shapes], stdout=subprocess.PIPE, text=True, check=True).stdout
        web = json.loads(out)

    print("| shape | steps | compiled ms | elements ms | recorded ms | recorded / compiled | "
          "recorded / elements | walk ms | seek ms |" +
          (" page plain ms | page elements ms | page recorded ms | page recorded / plain | "
           "page recorded / elements | page run ms: plain, elements, recorded | page step ms |" if web else ""))
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|" + ("---:|---:|---:|---:|---:|---:|---:|" if web else ""))
    for name, path in shapes:
        m = measure(args.tool, path, args.runs)
        row = "| %s | %d | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.2f |" % (
            name, m["steps"], m["compiled"], m["elements"], m["recorded"], m["recorded"] / m["compiled"],
            m["recorded"] / m["elements"], m["walk"], m["seek"])
        if web:
            w = web[path]
            row += " %.1f | %.1f | %.1f | %.1f | %.1f | %.1f, %.1f, %.1f | %.1f |" % (
                w["plain"], w["elements"], w["recorded"], w["recorded"] / w["plain"],
                w["recorded"] / w["elements"], w["plainRun"], w["elementsRun"], w["recordedRun"], w["step"])
        print(row, flush=True)
    print("programs in", folder)


if __name__ == "__main__":
    main()
