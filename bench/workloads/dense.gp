\\ dense: the same loop with coefficients in Z/2^32 (gp's intmods), which is
\\ what 32-bit wrapping computes.
q = @Q@;
m = @M@;
p = Mod(1, 2^32) * q;
n = @N@;
i = 0;
while(i < n, p = (p * q) % m; i = i + 1);
print(lift(p));
quit
