\\ division: the same loop with gp's Euclidean quotient and remainder; every
\\ division here is exact or by a monic divisor, so no truncation arises.
b = @B@;
g = @G@;
a2 = @A2@;
g2 = @G2@;
q = 0; r = 0; q2 = 0; s = 0;
n = @N@;
i = 0;
while(i < n, q = b \ g; r = b % g; q2 = a2 \ g2; s = s + r; b = b + 1; i = i + 1);
print(q);
print(r);
print(q2);
print(s);
quit
