// A tiny harness for the page's tests: each check is a named async function
// that throws on failure; finish() prints the count and ends the process.
let passed = 0,
  failed = 0;

export async function check(name, body) {
  try {
    await body();
    passed++;
    console.log("ok   " + name);
  } catch (error) {
    failed++;
    console.log(
      "FAIL " + name + ": " + (error && error.stack ? error.stack.split("\n").slice(0, 3).join(" | ") : error),
    );
  }
}

export function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// Strings compared, the first difference shown.
export function expectEqual(actual, expected, what) {
  if (actual === expected) return;
  const a = String(actual),
    e = String(expected);
  let i = 0;
  while (i < a.length && a[i] === e[i]) ++i;
  throw new Error(
    `${what}: differs at ${i}: got ${JSON.stringify(a.slice(i, i + 60))}, expected ${JSON.stringify(e.slice(i, i + 60))}`,
  );
}

// "NAME: N passed, N failed"; the exit status 0 only when some passed and none failed.
export function finish(name) {
  console.log(`${name}: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}
