#!/usr/bin/env python3
"""The input of input.txt: the count, then that many polynomials of one to four
terms, exponents 3 down to 0, the first coefficient from -999 to 999 and the
others from -999 to -1 (input takes no "+"), none zero; the same on every run."""
import random

COUNT = 60000
rng = random.Random(2026)
print("[%dx^0]" % COUNT)
for _ in range(COUNT):
    top = rng.randrange(4)
    terms = []
    for e in range(top, -1, -1):
        c = 0
        while c == 0:
            c = rng.randint(-999, 999) if e == top else rng.randint(-999, -1)
        terms.append((c, e))
    print("[" + "".join("%dx^%d" % t for t in terms) + "]")
