\\ scalar: the same loop on gp integers.
n = @N@;
s = 1; i = 0;
while(i < n, s = s * 3 + i; s = s % 1000003; i = i + 1);
print(s);
print(i);
quit
