# Shared by the Python programs: coefficient lists (the coefficient of x^e at
# index e), printed the way our system prints polynomials.
MASK = 0xFFFFFFFF


def wrap(c):
    c &= MASK
    return c - 0x100000000 if c >= 0x80000000 else c


def fmt(p):
    out = []
    for e in range(len(p) - 1, -1, -1):
        c = wrap(p[e])
        if c:
            sign = " - " if c < 0 else (" + " if out else "")
            out.append("%s%d x^%d" % (sign, abs(c), e))
    return "[" + "".join(out) + "]"


def fmt_number(c):
    return fmt([c])


def dense(terms):
    a = [0] * (max(e for e, _ in terms) + 1)
    for e, c in terms:
        a[e] = c
    return a
