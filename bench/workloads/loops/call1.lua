local function step(a)
  a = (a * 3 + 1) % 1000003
  return a
end
local n = @N@
local i, s = 0, 0
while i < n do
  s = step(s)
  i = i + 1
end
print(num(s)) print(num(i))
