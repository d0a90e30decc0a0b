local function g(a, b, c, d)
  a = (a + b) % 1000003
  b = b + c % 7
  c = c + d
  return a, b, c, d
end
local n = @N@
local i, w, x, y, z = 0, 0, 0, 0, 1
while i < n do
  w, x, y, z = g(w, x, y, z)
  i = i + 1
end
print(num(w)) print(num(x)) print(num(y)) print(num(z)) print(num(i))
