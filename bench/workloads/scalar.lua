-- scalar: the same loop on Lua integers.
local function fmt(c)
  if c == 0 then return "[]" end
  if c < 0 then return "[ - " .. (-c) .. " x^0]" end
  return "[" .. c .. " x^0]"
end

local n = @N@
local s, i = 1, 0
while i < n do
  s = s * 3 + i
  s = s % 1000003
  i = i + 1
end
print(fmt(s))
print(fmt(i))
