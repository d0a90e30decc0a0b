\\ sparse: the same products with gp's own polynomials.
a = @A@;
b = @B@;
n = @N@;
r = 0; i = 0;
while(i < n, r = a * b; i = i + 1);
print(r);
quit
