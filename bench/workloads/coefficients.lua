-- Shared by the Lua programs: arrays of coefficients (the coefficient of x^e
-- at index e + 1), printed the way our system prints polynomials.  Lua
-- integers wrap around 64 bits, which agrees with 32-bit wrapping modulo
-- 2^32, so coefficients are cut to 32 bits only when printed.
local function wrap(c)
  c = c & 0xFFFFFFFF
  if c >= 0x80000000 then c = c - 0x100000000 end
  return c
end

local function fmt(p)
  local out = {}
  for e = #p - 1, 0, -1 do
    local c = wrap(p[e + 1])
    if c ~= 0 then
      local sign = c < 0 and " - " or (#out > 0 and " + " or "")
      out[#out + 1] = sign .. (c < 0 and -c or c) .. " x^" .. e
    end
  end
  return "[" .. table.concat(out) .. "]"
end

local function fmt_number(c)
  return fmt({c})
end

local function dense(p)
  local a = {}
  for i = 1, #p, 2 do
    local e = p[i]
    for k = #a + 1, e + 1 do a[k] = 0 end
    a[e + 1] = p[i + 1]
  end
  return a
end
