-- A value of degree at most 1 kept as its two coefficients (x^1, x^0); a
-- division or remainder by a number works on each coefficient, a comparison
-- looks at the highest term.
local function poly(c1, c0)
  if c1 == 0 then return num(c0) end
  local text = "[" .. string.format("%d", c1) .. " x^1"
  if c0 ~= 0 then text = text .. " + " .. string.format("%d", c0) .. " x^0" end
  return text .. "]"
end
local n = @N@
local i, a1, a0, s1, s0 = 0, 0, 0, 0, 0
while i < n do
  a1, a0 = 0, i % 7
  if i % 1000 == 0 then a1 = a1 + 1 end
  s1 = s1 + a1 * 3 - IDIV(a1, 2)
  s0 = s0 + a0 * 3 - IDIV(a0, 2)
  if s1 > 0 or (s1 == 0 and s0 > 100000) then
    s1, s0 = s1 % 1000, s0 % 1000
  end
  i = i + 1
end
print(poly(s1, s0)) print(num(i))
