-- sparse: the same products; a polynomial is a pair of arrays (exponents,
-- coefficients) and the product is summed in a table keyed by exponent.
local function fmt(p)
  local keys = {}
  for e, c in pairs(p) do if c ~= 0 then keys[#keys + 1] = e end end
  table.sort(keys, function(x, y) return x > y end)
  local out = {}
  for k, e in ipairs(keys) do
    local c = p[e]
    local sign = c < 0 and " - " or (k > 1 and " + " or "")
    out[#out + 1] = sign .. (c < 0 and -c or c) .. " x^" .. e
  end
  return "[" .. table.concat(out) .. "]"
end

local function terms(p)
  local es, cs = {}, {}
  for i = 1, #p, 2 do es[#es + 1] = p[i]; cs[#cs + 1] = p[i + 1] end
  return es, cs
end

local function multiply(ae, ac, be, bc)
  local r = {}
  for i = 1, #ae do
    local e, c = ae[i], ac[i]
    for j = 1, #be do
      local k = e + be[j]
      r[k] = (r[k] or 0) + c * bc[j]
    end
  end
  return r
end

local ae, ac = terms(@A@)
local be, bc = terms(@B@)
local n = @N@
local r = {}
local i = 0
while i < n do
  r = multiply(ae, ac, be, bc)
  i = i + 1
end
print(fmt(r))
