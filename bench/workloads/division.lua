-- division: the same loop on arrays of coefficients (x^e at index e + 1), with
-- the term-by-term division that truncates each quotient coefficient toward zero.
-- include coefficients.lua

local function tdiv(a, b)
  local q = a // b
  if q < 0 and q * b ~= a then q = q + 1 end
  return q
end

-- Quotient and remainder of a by d (d without leading zeros).
local function divmod(a, d)
  local dd = #d - 1
  local dc = d[dd + 1]
  local r = {}
  for k = 1, #a do r[k] = a[k] end
  local q = {}
  for k = 1, #a - dd do q[k] = 0 end
  for e = #a - 1, dd, -1 do
    local c = r[e + 1]
    if c ~= 0 then
      local t = tdiv(c, dc)
      if t ~= 0 then
        local base = e - dd
        for j = 1, dd + 1 do r[base + j] = r[base + j] - t * d[j] end
        q[base + 1] = t
      end
    end
  end
  return q, r
end

local function add(a, b)
  local r = {}
  for k = 1, math.max(#a, #b) do r[k] = (a[k] or 0) + (b[k] or 0) end
  return r
end

local b = dense(@B@)
local g = dense(@G@)
local a2 = dense(@A2@)
local g2 = dense(@G2@)
local q, r, q2 = {}, {}, {}
local s = {}
local n = @N@
local i = 0
while i < n do
  q = divmod(b, g)
  local _
  _, r = divmod(b, g)
  q2 = divmod(a2, g2)
  s = add(s, r)
  b[1] = b[1] + 1
  i = i + 1
end
print(fmt(q))
print(fmt(r))
print(fmt(q2))
print(fmt(s))
