# dense: the same loop on lists of coefficients (the coefficient of x^e at
# index e), kept modulo 2^32 so that Python's integers stay small.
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


def dense(terms):
    a = [0] * (max(e for e, _ in terms) + 1)
    for e, c in terms:
        a[e] = c
    return a


def multiply(a, b):
    r = [0] * (len(a) + len(b) - 1)
    for i, c in enumerate(a):
        if c:
            for j, d in enumerate(b):
                r[i + j] += c * d
    return [c & MASK for c in r]


def remainder(r, m):
    # m is monic of degree d: subtract c * x^(e - d) * m from the top down.
    d = len(m) - 1
    for e in range(len(r) - 1, d - 1, -1):
        c = r[e] & MASK
        if c:
            base = e - d
            for j, mj in enumerate(m):
                r[base + j] -= c * mj
    return [c & MASK for c in r[:d]]


def main():
    q = dense(@Q@)
    m = dense(@M@)
    p = q
    n = @N@
    i = 0
    while i < n:
        p = remainder(multiply(p, q), m)
        i = i + 1
    print(fmt(p))


main()
