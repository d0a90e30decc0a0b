local n, m = @N100@, 100
local i, s = 0, 0
while i < n do
  local j = 0
  while j < m do
    s = (s + i * j) % 1000003
    j = j + 1
  end
  i = i + 1
end
print(num(s)) print(num(i))
