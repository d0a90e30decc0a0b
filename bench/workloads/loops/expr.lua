local n = @N@
local i, s, t = 0, 1, 0
while i < n do
  s = (s * 3 + IDIV(i, 7)) % 1000003
  t = (t + (s % 1000) * 5 + 13 - i % 13) % 65536
  i = i + 1
end
print(num(s)) print(num(t)) print(num(i))
