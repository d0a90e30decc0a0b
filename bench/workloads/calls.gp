\\ calls: the same loop; a gp function returns one value, so only the first
\\ parameter comes back.
f(a, b) = a + b;
n = @N@;
i = 0; s = 0; k = 3;
while(i < n, s = f(s, k); i = i + 1);
print(s);
print(i);
quit
