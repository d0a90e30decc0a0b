# sparse: the same products; a polynomial is a list of (exponent, coefficient)
# pairs and the product is summed in a dict keyed by exponent.
def fmt(p):
    out = []
    for e in sorted((e for e, c in p.items() if c), reverse=True):
        c = p[e]
        sign = " - " if c < 0 else (" + " if out else "")
        out.append("%s%d x^%d" % (sign, abs(c), e))
    return "[" + "".join(out) + "]"


def multiply(a, b):
    r = {}
    get = r.get
    for ea, ca in a:
        for eb, cb in b:
            k = ea + eb
            r[k] = get(k, 0) + ca * cb
    return r


def main():
    a = @A@
    b = @B@
    n = @N@
    r = {}
    i = 0
    while i < n:
        r = multiply(a, b)
        i = i + 1
    print(fmt(r))


main()
