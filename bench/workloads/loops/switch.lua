local n = @N@
local i, a, b, c = 0, 0, 0, 0
while i < n do
  local r = i % 3
  if r == 0 then
    a = a + 1
  elseif r == 1 then
    b = b + 2
  else
    c = c + 3
  end
  i = i + 1
end
print(num(a)) print(num(b)) print(num(c)) print(num(i))
