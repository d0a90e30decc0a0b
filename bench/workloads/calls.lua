-- calls: the same loop; f returns both of its parameters, which the caller
-- assigns back to its arguments, as the copy-back of the call does.
-- include coefficients.lua

local function f(a, b)
  a = a + b
  return a, b
end

local n = @N@
local i, s, k = 0, 0, 3
while i < n do
  s, k = f(s, k)
  i = i + 1
end
print(fmt_number(s))
print(fmt_number(i))
