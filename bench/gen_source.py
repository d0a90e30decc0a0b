#!/usr/bin/env python3
"""Generates a large valid program for the translation benchmark.

The program is a sequence of `init` declarations and function definitions with
two parameters each; every function body declares a few variables and then
holds a random mix of assignments with nested expressions, blocks with their
own declarations, while loops, if/else, switch, try/catch/throw, labels with
goto, print, input and calls of other functions.  The main function is a few
statements long and calls none of them, so a run spends its time translating
and the execution ends at once (it prints one value to show that it got there).

The same random choices also give an equivalent Lua source of about the same
size, for `luac5.4 -p`.

    gen_source.py SIZE_IN_BYTES ours|lua OUTPUT_FILE [SEED]
"""
import random
import sys

FUNCTION_STATEMENTS = (25, 60)    # top-level statements per function body
LOCALS = ["v%d" % i for i in range(8)]


class Writer:
    """Collects one program in both languages from the same random choices."""

    def __init__(self, rng, labels):
        self.rng = rng
        self.labels = labels            # shared counter of label names
        self.ours = []
        self.lua = []

    def emit(self, ours, lua):
        self.ours.append(ours)
        self.lua.append(lua)

    # -- operands and expressions ---------------------------------------
    def constant(self):
        rng = self.rng
        count = rng.choice((1, 1, 2, 3))
        exponents = sorted(rng.sample(range(10), count), reverse=True)
        ours, lua = [], []
        for k, e in enumerate(exponents):
            c = rng.randint(1, 99) * rng.choice((1, -1))
            if k == 0:
                ours.append("%dx^%d" % (c, e))
            else:
                ours.append(" %s %dx^%d" % ("-" if c < 0 else "+", abs(c), e))
            lua.append("%d,%d" % (c, e))
        return "[" + "".join(ours) + "]", "P(" + ",".join(lua) + ")"

    def operand(self, names, depth):
        rng = self.rng
        roll = rng.random()
        if roll < 0.5:
            name = rng.choice(names)
            return name, name
        if roll < 0.8 or depth > 1:
            return self.constant()
        ours, lua = self.expression(names, depth + 1)
        return "(" + ours + ")", "(" + lua + ")"

    def expression(self, names, depth=0):
        rng = self.rng
        ours, lua = self.operand(names, depth)
        if rng.random() < 0.15:
            ours, lua = "-" + ours, "-" + lua
        for _ in range(rng.choice((0, 1, 1, 2, 2, 3))):
            op = rng.choice("+-*+-*/%")
            o, l = self.operand(names, depth)
            ours += " %s %s" % (op, o)
            lua += " %s %s" % (op, l)
        return ours, lua

    def condition(self, names):
        rng = self.rng
        op = rng.choice(("<", "<=", ">", ">=", "==", "!=", "<=>"))
        a_o, a_l = self.expression(names, 1)
        b_o, b_l = self.expression(names, 1)
        lua_op = {"!=": "~=", "<=>": "<"}.get(op, op)
        return "%s %s %s" % (a_o, op, b_o), "%s %s %s" % (a_l, lua_op, b_l)

    # -- statements ------------------------------------------------------
    def statement(self, names, indent, depth, in_try, functions):
        rng = self.rng
        pad = "    " * indent
        kinds = ["assign"] * 6 + ["print", "call", "input"]
        if depth < 2:
            kinds += ["block", "while", "if", "if", "switch", "try", "label"]
        if in_try:
            kinds.append("throw")
        kind = rng.choice(kinds)
        if kind == "assign":
            target = rng.choice(names)
            o, l = self.expression(names)
            self.emit("%s%s = %s;" % (pad, target, o), "%s%s = %s" % (pad, target, l))
        elif kind == "print":
            o1, l1 = self.expression(names)
            o2, l2 = self.expression(names)
            self.emit("%sprint %s, %s;" % (pad, o1, o2), "%sprint(%s, %s)" % (pad, l1, l2))
        elif kind == "input":
            target = rng.choice(names)
            self.emit("%sinput %s;" % (pad, target), "%s%s = io.read()" % (pad, target))
        elif kind == "call":
            f = rng.choice(functions) if functions else None
            a, b = rng.sample(names, 2)
            if f is None:
                self.emit("%s;" % pad, "%s;" % pad)
            else:
                self.emit("%scall %s(%s, %s);" % (pad, f, a, b),
                          "%s%s, %s = %s(%s, %s)" % (pad, a, b, f, a, b))
        elif kind == "throw":
            self.emit("%sthrow;" % pad, "%serror(\"thrown\")" % pad)
        elif kind == "block":
            t = "t%d" % depth
            o, l = self.expression(names)
            self.emit("%s{" % pad, "%sdo" % pad)
            self.emit("%s    new %s;" % (pad, t), "%s    local %s" % (pad, t))
            self.emit("%s    %s = %s;" % (pad, t, o), "%s    %s = %s" % (pad, t, l))
            self.body(names + [t], indent + 1, depth + 1, in_try, functions, 1, 3)
            self.emit("%s}" % pad, "%send" % pad)
        elif kind == "while":
            o, l = self.condition(names)
            self.emit("%swhile (%s) {" % (pad, o), "%swhile %s do" % (pad, l))
            self.body(names, indent + 1, depth + 1, in_try, functions, 1, 3)
            self.emit("%s}" % pad, "%send" % pad)
        elif kind == "if":
            o, l = self.condition(names)
            self.emit("%sif (%s) {" % (pad, o), "%sif %s then" % (pad, l))
            self.body(names, indent + 1, depth + 1, in_try, functions, 1, 3)
            if rng.random() < 0.5:
                self.emit("%s} else {" % pad, "%selse" % pad)
                self.body(names, indent + 1, depth + 1, in_try, functions, 1, 2)
            self.emit("%s}" % pad, "%send" % pad)
        elif kind == "switch":
            target = rng.choice(names)
            self.emit("%sswitch (%s) {" % (pad, target),
                      "%sdo local sw = %s" % (pad, target))
            cases = rng.randint(1, 4)
            for k in range(cases):
                o, l = self.constant()
                self.emit("%s    case %s:" % (pad, o),
                          "%s    %sif sw == %s then" % (pad, "" if k == 0 else "else", l))
                self.body(names, indent + 2, depth + 1, in_try, functions, 1, 2)
                if rng.random() < 0.7:
                    self.emit("%s        break;" % pad, "")
            if rng.random() < 0.5:
                self.emit("%s    default:" % pad, "%s    else" % pad)
                self.body(names, indent + 2, depth + 1, in_try, functions, 1, 2)
            self.emit("%s}" % pad, "%s    end end" % pad)
        elif kind == "try":
            self.emit("%stry {" % pad,
                      "%sdo local ok = pcall(function()" % pad)
            self.body(names, indent + 1, depth + 1, True, functions, 1, 3)
            self.emit("%s} catch {" % pad, "%send) if not ok then" % pad)
            self.body(names, indent + 1, depth + 1, in_try, functions, 1, 2)
            self.emit("%s}" % pad, "%send end" % pad)
        elif kind == "label":
            self.labels[0] += 1
            label = "L%d" % self.labels[0]
            target = rng.choice(names)
            o, l = self.constant()
            self.emit("%s<<%s>>" % (pad, label), "%s::%s::" % (pad, label))
            self.emit("%s%s = %s + [1x^0];" % (pad, target, target),
                      "%s%s = %s + P(1,0)" % (pad, target, target))
            self.emit("%sif (%s < %s) {" % (pad, target, o),
                      "%sif %s < %s then" % (pad, target, l))
            self.emit("%s    goto %s;" % (pad, label), "%s    goto %s" % (pad, label))
            self.emit("%s}" % pad, "%send" % pad)

    def body(self, names, indent, depth, in_try, functions, low, high):
        for _ in range(self.rng.randint(low, high)):
            self.statement(names, indent, depth, in_try, functions)


def generate(size, seed=1):
    """Returns (ours, lua): two equivalent sources of at least `size` bytes (ours)."""
    rng = random.Random(seed)
    labels = [0]
    functions = []
    bodies = []
    total = 0
    while total < size:
        name = "f%d" % len(functions)
        w = Writer(rng, labels)
        w.emit("void %s(a, b) {" % name, "function %s(a, b)" % name)
        w.emit("    " + " ".join("new %s;" % v for v in LOCALS),
               "    local " + ", ".join(LOCALS))
        names = ["a", "b"] + LOCALS
        for _ in range(rng.randint(*FUNCTION_STATEMENTS)):
            w.statement(names, 1, 0, False, functions)
        w.emit("}", "  return a, b\nend")
        ours_text = "\n".join(w.ours) + "\n"
        lua_text = "\n".join(x for x in w.lua if x) + "\n"
        bodies.append((ours_text, lua_text))
        functions.append(name)
        total += len(ours_text) + len("init %s(new, new);\n" % name)
    ours = ["rem generated for the translation benchmark: %d functions, none called\n"
            % len(functions)]
    ours += ["init %s(new, new);\n" % f for f in functions]
    ours += [b[0] for b in bodies]
    ours.append("void main {\n    new x;\n    x = [1x^0];\n    print x;\n}\n")
    lua = ["-- generated for the translation benchmark (luac -p only)\n",
           "local function P(...) return {...} end\n"]
    lua += [b[1] for b in bodies]
    lua.append("print(P(1,0))\n")
    return "".join(ours), "".join(lua)


def main(argv):
    if len(argv) not in (4, 5) or argv[2] not in ("ours", "lua"):
        sys.stderr.write(__doc__)
        return 2
    size = int(argv[1])
    seed = int(argv[4]) if len(argv) == 5 else 1
    ours, lua = generate(size, seed)
    with open(argv[3], "w", encoding="ascii", newline="\n") as out:
        out.write(ours if argv[2] == "ours" else lua)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
