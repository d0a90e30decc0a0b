-- scalar: the same loop on Lua integers.
-- include coefficients.lua

local n = @N@
local s, i = 1, 0
while i < n do
  s = s * 3 + i
  s = s % 1000003
  i = i + 1
end
print(fmt_number(s))
print(fmt_number(i))
