-- dense: the same loop on arrays of coefficients (the coefficient of x^e at
-- index e + 1). Lua integers wrap around 64 bits, which agrees with 32-bit
-- wrapping modulo 2^32, so the coefficients are cut to 32 bits only at the end.
-- include coefficients.lua

local function multiply(a, b)
  local r = {}
  local na, nb = #a, #b
  for k = 1, na + nb - 1 do r[k] = 0 end
  for i = 1, na do
    local c = a[i]
    if c ~= 0 then
      for j = 1, nb do
        local k = i + j - 1
        r[k] = r[k] + c * b[j]
      end
    end
  end
  return r
end

-- Remainder by the monic m of degree d: subtract c * x^(e - d) * m from the
-- top down, then drop everything from x^d up (it is zero).
local function remainder(r, m)
  local d = #m - 1
  for e = #r - 1, d, -1 do
    local c = r[e + 1]
    if c ~= 0 then
      local base = e - d
      for j = 1, d + 1 do
        r[base + j] = r[base + j] - c * m[j]
      end
    end
  end
  for k = #r, d + 1, -1 do r[k] = nil end
  return r
end

local q = dense(@Q@)
local m = dense(@M@)
local p = q
local n = @N@
local i = 0
while i < n do
  p = remainder(multiply(p, q), m)
  i = i + 1
end
print(fmt(p))
