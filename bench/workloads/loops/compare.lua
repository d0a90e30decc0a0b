local n = @N@
local i, s, t = 0, 0, 0
while i * 2 + 1 < n * 2 do
  if s + i % 5 > t * 2 then
    t = t + i % 7
  else
    s = s + 3
  end
  i = i + 1
end
print(num(s)) print(num(t)) print(num(i))
