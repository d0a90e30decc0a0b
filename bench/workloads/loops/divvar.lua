local n = @N@
local i, s, d, q, r = 0, 12345, 7, 0, 0
while i < n do
  q = IDIV(s, d)
  r = s % d
  s = (q * 31 + r + i) % 1000003
  d = (d + i) % 97 + 2
  i = i + 1
end
print(num(s)) print(num(d)) print(num(i))
