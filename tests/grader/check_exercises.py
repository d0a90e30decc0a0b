#!/usr/bin/env python3
"""The guide's exercises as TESTS folders (docs/exercises/NN-name/).

    check_exercises.py GRADER SOURCE_DIR

For each folder: its reference.txt is the solution of exercise NN in both
guides, byte for byte; the input the guide shows with the exercise is one of
its tests; the reference graded on its own folder gets every point; and a
program that prints one constant gets fewer.
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def exercises(guide_path):
    """{number: (solution program, shown input or None)} of a guide's section 4."""
    text = open(guide_path, encoding="utf-8").read()
    section = text[text.index("\n# 4. "):]
    found = {}
    for match in re.finditer(r"^### \D+ (\d+)\.", section, re.M):
        body = section[match.end():]
        body = body[: body.find("\n### ")] if "\n### " in body else body
        program = re.search(r"```polytran\n(.*?)```", body, re.S).group(1)
        shown = re.search(r"```input\n(.*?)```", body, re.S)
        found[int(match.group(1))] = (program, shown.group(1) if shown else None)
    return found


def grade(grader, folder, submission, work):
    report = os.path.join(work, "report.json")
    run = subprocess.run([grader, "-j", "2", "--json", report, folder, submission], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"{folder}: status {run.returncode}: {run.stderr}")
    result = json.load(open(report, encoding="utf-8"))
    return result["score"], sum(t["max_score"] for t in result["tests"])


def main():
    grader, root = sys.argv[1], sys.argv[2]
    base = os.path.join(root, "docs", "exercises")
    guides = [exercises(os.path.join(root, "docs", name)) for name in ("guide.en.md", "guide.ru.md")]
    problems = []
    folders = sorted(f for f in os.listdir(base) if os.path.isdir(os.path.join(base, f)))
    numbers = sorted(int(f.split("-")[0]) for f in folders)
    if numbers != sorted(guides[0]):
        problems.append(f"the folders {numbers} are not the guide's exercises {sorted(guides[0])}")
    with tempfile.TemporaryDirectory() as work:
        constant = os.path.join(work, "constant.txt")
        open(constant, "w").write("void main { print [1x^0]; }\n")
        for folder in folders:
            path = os.path.join(base, folder)
            number = int(folder.split("-")[0])
            reference = open(os.path.join(path, "reference.txt"), encoding="utf-8").read()
            for guide in guides:
                program, shown = guide.get(number, (None, None))
                if program != reference:
                    problems.append(f"{folder}: reference.txt is not the guide's solution of exercise {number}")
                ins = [open(os.path.join(path, f)).read() for f in os.listdir(path) if f.endswith(".in")]
                if shown is not None and shown not in ins:
                    problems.append(f"{folder}: the guide's input is none of the tests")
            score, max_score = grade(grader, path, os.path.join(path, "reference.txt"), work)
            if score != max_score:
                problems.append(f"{folder}: the reference gets {score} of {max_score}")
            score, max_score = grade(grader, path, constant, work)
            if score >= max_score:
                problems.append(f"{folder}: a program printing [1x^0] gets every point")
    for problem in problems:
        print("FAIL " + problem)
    print(f"exercises: {len(folders)} folders, {len(problems)} problem(s)")
    sys.exit(1 if problems else 0)


main()
