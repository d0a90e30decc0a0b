# dense: the same loop on lists of coefficients (the coefficient of x^e at
# index e), kept modulo 2^32 so that Python's integers stay small.
# include coefficients.py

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
