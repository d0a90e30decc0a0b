#!/usr/bin/env python3
"""Checks a results file against the fields the autograding services read.

    check_json.py FILE single|class

single: one result, {"score": number, "tests": [...]}, each test with
"name" (string), "score" and "max_score" (numbers), "status" ("passed" or
"failed") and "output" (string), and no other field; class: an object
mapping each submission's name to such a result.
"""
import json
import sys

TEST_FIELDS = {"name": str, "score": (int, float), "max_score": (int, float), "status": str, "output": str}


def fail(what):
    print("check_json: " + what)
    sys.exit(1)


def check_result(result, where):
    if not isinstance(result, dict) or set(result) != {"score", "tests"}:
        fail(f"{where}: a result has exactly the fields score and tests, not {sorted(result)}")
    if isinstance(result["score"], bool) or not isinstance(result["score"], (int, float)):
        fail(f"{where}: score is a number")
    if not isinstance(result["tests"], list) or not result["tests"]:
        fail(f"{where}: tests is a list of tests")
    total = 0
    for test in result["tests"]:
        if not isinstance(test, dict) or set(test) != set(TEST_FIELDS):
            fail(f"{where}: a test has exactly the fields {sorted(TEST_FIELDS)}, not {sorted(test)}")
        for field, kind in TEST_FIELDS.items():
            if isinstance(test[field], bool) or not isinstance(test[field], kind):
                fail(f"{where}: test {test.get('name')}: {field} has the wrong type")
        if test["status"] not in ("passed", "failed"):
            fail(f"{where}: test {test['name']}: status is passed or failed, not {test['status']}")
        if not 0 <= test["score"] <= test["max_score"]:
            fail(f"{where}: test {test['name']}: score outside 0..max_score")
        if (test["status"] == "passed") != (test["score"] == test["max_score"]):
            fail(f"{where}: test {test['name']}: a passed test has its full score, a failed one less")
        total += test["score"]
    if abs(total - result["score"]) > 1e-9:
        fail(f"{where}: score {result['score']} is not the sum of the tests' scores {total}")


def main():
    path, shape = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if shape == "single":
        check_result(data, path)
    else:
        if not isinstance(data, dict) or not data:
            fail(f"{path}: an object of submissions")
        for name, result in data.items():
            check_result(result, f"{path}: {name}")


main()
