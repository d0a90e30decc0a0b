# scalar: the same loop on Python integers (inside a function, so on locals).
# include coefficients.py


def main():
    n = @N@
    s, i = 1, 0
    while i < n:
        s = s * 3 + i
        s = s % 1000003
        i = i + 1
    print(fmt_number(s))
    print(fmt_number(i))


main()
