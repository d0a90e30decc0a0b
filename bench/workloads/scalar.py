# scalar: the same loop on Python integers (inside a function, so on locals).
def fmt(c):
    if c == 0:
        return "[]"
    if c < 0:
        return "[ - %d x^0]" % -c
    return "[%d x^0]" % c


def main():
    n = @N@
    s, i = 1, 0
    while i < n:
        s = s * 3 + i
        s = s % 1000003
        i = i + 1
    print(fmt(s))
    print(fmt(i))


main()
