#!/usr/bin/env python3
"""Generates a large valid program of another shape than gen_source.py's mix,
for measuring the dumps: many small functions, long expressions (sums and
products of twenty operands, parenthesised in groups) and blocks nested five
deep.  Like gen_source.py's programs it translates, runs its short main
function and prints one value.

    gen_shape.py SIZE_IN_BYTES OUTPUT_FILE [SEED]
"""
import random
import sys

DEPTH = 5            # nesting of the blocks
OPERANDS = 20        # operands of a long expression
NAMES = ["a", "b", "w0", "w1", "w2"]


def constant(rng):
    return "[%dx^%d]" % (rng.randint(1, 99) * rng.choice((1, -1)), rng.randint(0, 9))


def long_expression(rng):
    parts, group = [], []
    for k in range(OPERANDS):
        group.append(rng.choice(NAMES) if rng.random() < 0.6 else constant(rng))
        if len(group) == 4 or k == OPERANDS - 1:
            parts.append("(" + rng.choice((" + ", " - ", " * ")).join(group) + ")")
            group = []
    return " + ".join(parts)


def nested_block(rng, depth, out, indent):
    pad = "    " * indent
    out.append(pad + "{ new w%d;" % (depth % 3))
    out.append(pad + "  w%d = %s;" % (depth % 3, long_expression(rng)))
    if depth < DEPTH:
        nested_block(rng, depth + 1, out, indent + 1)
    else:
        out.append(pad + "  while (a < [3x^0]) { a = a + [1x^0]; }")
    out.append(pad + "}")


def function(rng, index, out):
    out.append("init f%d(new, new);" % index)
    out.append("void f%d(a, b) {" % index)
    out.append("    new w0; new w1; new w2;")
    out.append("    b = %s;" % long_expression(rng))
    nested_block(rng, 1, out, 1)
    out.append("}")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    size = int(sys.argv[1])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 21)
    out, length, index = [], 0, 0
    while length < size:
        before = len(out)
        function(rng, index, out)
        length += sum(len(line) + 1 for line in out[before:])
        index += 1
    out.append("void main { new x; x = [1x^0]; print x; }")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
