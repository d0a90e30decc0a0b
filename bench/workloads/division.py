# division: the same loop on lists of coefficients (x^e at index e), with the
# term-by-term division that truncates each quotient coefficient toward zero.
# include coefficients.py

def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def divmod_poly(a, d):
    # Quotient and remainder of a by d (d without leading zeros).
    dd = len(d) - 1
    dc = d[dd]
    r = list(a)
    q = [0] * max(len(a) - dd, 0)
    for e in range(len(a) - 1, dd - 1, -1):
        c = r[e]
        if c:
            t = tdiv(c, dc)
            if t:
                base = e - dd
                for j, dj in enumerate(d):
                    r[base + j] -= t * dj
                q[base] = t
    return q, r


def add(a, b):
    if len(a) < len(b):
        a, b = b, a
    r = list(a)
    for k, c in enumerate(b):
        r[k] += c
    return r


def main():
    b = dense(@B@)
    g = dense(@G@)
    a2 = dense(@A2@)
    g2 = dense(@G2@)
    q, r, q2, s = [], [], [], []
    n = @N@
    i = 0
    while i < n:
        q = divmod_poly(b, g)[0]
        r = divmod_poly(b, g)[1]
        q2 = divmod_poly(a2, g2)[0]
        s = add(s, r)
        b[0] += 1
        i = i + 1
    print(fmt(q))
    print(fmt(r))
    print(fmt(q2))
    print(fmt(s))


main()
