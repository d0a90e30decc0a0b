#!/usr/bin/env python3
"""The grader on a class: 200 submissions x 10 tests of the guide's exercise 8.

    bench/grade.py GRADER [--runs N] [--jobs N] [--submissions N] [--workdir DIR]

The TESTS folder is docs/exercises/08-calculator with four more tests (ten in
all); the submissions are made from its reference by renaming the variables
and reordering the cases, and a fifth of them carry a fault that a student
makes: a wrong operation, no try around the division, a typo, an endless
loop, a value read too many.  The time is the wall time of the whole
grading, the reports included (terminal, --json, --csv, --html); the
figure is the median of the runs.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXERCISE = os.path.join(ROOT, "docs", "exercises", "08-calculator")

# (name, input) of the tests added to the exercise's six.
MORE_TESTS = [
    ("add-long", "[1x^0]\n[5x^4-3x^2-1x^0]\n[2x^4-7x^1]\n"),
    ("multiply-long", "[2x^0]\n[3x^3-2x^1-1x^0]\n[4x^2-5x^0]\n"),
    ("divide-long", "[3x^0]\n[9x^5-4x^3-2x^1-1x^0]\n[3x^2-1x^0]\n"),
    ("zero-choice", "[0x^0]\n[4x^1-2x^0]\n[1x^0]\n"),
]

PROGRAM = """void main {
    new CHOICE; new A; new B;
    input CHOICE, A, B;
    switch (CHOICE) {
CASES
        default: print A;
    }
}
"""
CASES = {
    1: "        case [1x^0]: print A + B; break;\n",
    2: "        case [2x^0]: print A * B; break;\n",
    3: """        case [3x^0]:
            try {
                if (B == []) { throw; }
                print A / B, A % B;
            } catch {
                print [-1x^0];
            }
            break;
""",
}
FAULTS = {
    "wrong-operation": lambda p: p.replace("print A + B;", "print A - B;"),
    "no-try": lambda p: p.replace("if (B == []) { throw; }", ""),
    "typo": lambda p: p.replace("print A * B;", "print A ** B;"),
    "endless": lambda p: p.replace("default: print A;", "default: while (A == A) { A = A + [1x^0]; }"),
    "reads-more": lambda p: p.replace("input CHOICE, A, B;", "input CHOICE, A, B, A;"),
}
NAMES = ["choice", "a", "b", "op", "x", "y", "what", "left", "right", "k", "p", "q", "first", "second"]


def submission(rng):
    choice, a, b = rng.sample(NAMES, 3)
    order = [1, 2, 3]
    rng.shuffle(order)
    program = PROGRAM.replace("CASES\n", "".join(CASES[i] for i in order))
    if rng.random() < 0.2:
        program = FAULTS[rng.choice(sorted(FAULTS))](program)
    return program.replace("CHOICE", choice).replace("A", a).replace("B", b)


def prepare(work, count):
    tests = os.path.join(work, "tests")
    shutil.copytree(EXERCISE, tests)
    for name, values in MORE_TESTS:
        with open(os.path.join(tests, name + ".in"), "w") as f:
            f.write(values)
    rng = random.Random(25)
    paths = []
    for i in range(count):
        folder = os.path.join(work, "class", f"student-{i + 1:03d}")
        os.makedirs(folder)
        with open(os.path.join(folder, "input.txt"), "w") as f:
            f.write(submission(rng))
        paths.append(folder)
    return tests, paths


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("grader")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--submissions", type=int, default=200)
    parser.add_argument("--workdir")
    args = parser.parse_args()
    work = args.workdir or tempfile.mkdtemp(prefix="polytran-grade-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        tests, paths = prepare(work, args.submissions)
        count = len([f for f in os.listdir(tests) if f.endswith(".in")])
        times = []
        for _ in range(args.runs):
            command = [args.grader, "-j", str(args.jobs), "--json", os.path.join(work, "r.json"), "--csv",
                       os.path.join(work, "r.csv"), "--html", os.path.join(work, "r.html"), tests] + paths
            start = time.perf_counter()
            run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            times.append(time.perf_counter() - start)
            if run.returncode != 0:
                sys.exit(f"grading failed with status {run.returncode}: {run.stderr.decode()}")
        report = run.stdout.decode()
        full = sum(1 for line in report.splitlines() if line.startswith("student-") and "+" * 1 in line
                   and line.split()[-1].split("/")[0] == line.split()[-1].split("/")[1])
        print(f"{len(paths)} submissions x {count} tests, -j {args.jobs}: median {statistics.median(times):.3f} s "
              f"(runs: {', '.join(f'{t:.3f}' for t in times)}); {full} submissions with every point")
    finally:
        if not args.workdir:
            shutil.rmtree(work)


main()
