local n = @N@
local i, r, s, t, u = 0, 0, 0, 0, 0
while i < n do
  r = i % 3
  if r == 0 then
    s = s + 2
  else
    if r == 1 then
      t = t + s % 5
    else
      u = u + 1
    end
  end
  i = i + 1
end
print(num(s)) print(num(t)) print(num(u)) print(num(i))
