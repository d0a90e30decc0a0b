// A tiny harness for the page's tests: each check is a named async function
// that throws on failure; finish() prints the count and ends the process; the
// page helpers open the page and wait for a run.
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

// "NAME: N passed, N failed"; the exit status 0 only when some passed and none failed.
export function finish(name) {
  console.log(`${name}: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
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

export function expectBytes(actual, expected, what) {
  expect(
    Buffer.compare(Buffer.from(actual), Buffer.from(expected)) === 0,
    `${what}: ${actual.length} bytes differ from the expected ${expected.length}`,
  );
}

// The page at url, ready; its script errors are collected in page.errors.
export async function openPage(context, url) {
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  return page;
}
// Waits for the run to end; its end: "done", "failed" or "stopped".
export async function waitForRun(page, timeout = 20000) {
  await page.waitForFunction(() => ["done", "failed", "stopped"].includes(document.body.dataset.state), null, {
    timeout,
  });
  return page.evaluate(() => document.body.dataset.state);
}
