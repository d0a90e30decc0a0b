local function f(a, b)
  a = (a + b) % 1000003
  b = b + 1
  return a, b
end
local n = @N@
local i, s, k = 0, 0, 0
while i < n do
  s, k = f(s, k)
  i = i + 1
end
print(num(s)) print(num(k)) print(num(i))
