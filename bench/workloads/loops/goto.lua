local n = @N@
local i, s = 0, 0
::top::
s = s + i % 7
i = i + 1
if i < n then goto top end
print(num(s)) print(num(i))
