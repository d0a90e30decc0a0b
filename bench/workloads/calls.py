# calls: the same loop; f returns both of its parameters, which the caller
# assigns back to its arguments, as the copy-back of the call does.
# include coefficients.py


def f(a, b):
    a = a + b
    return a, b


def main():
    n = @N@
    i, s, k = 0, 0, 3
    while i < n:
        s, k = f(s, k)
        i = i + 1
    print(fmt_number(s))
    print(fmt_number(i))


main()
