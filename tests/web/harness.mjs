// A tiny harness for the page's tests: each check is a named async function
// that throws on failure; finish() prints the count and ends the process; the
// page helpers open the page and wait for a run.
import { spawnSync } from "node:child_process";
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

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
// The serious and critical accessibility problems axe-core finds on the
// page (axe-core's script already added), a line each.  What it leaves for
// review counts too, but for contrast: there it means a cell it could not
// measure (under the sticky table header, the editor's transparent backdrop,
// a one-character mark), while every cell it could measure is among the
// violations.
export async function axeProblems(page) {
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    const review = result.incomplete.filter((v) => v.id !== "color-contrast");
    return result.violations
      .concat(review)
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map(
        (v) =>
          `${v.impact} ${v.id} at ${v.nodes
            .slice(0, 3)
            .map((n) => n.target.join(" ") + " [" + (n.failureSummary || "").replace(/\s+/g, " ") + "]")
            .join(", ")}`,
      );
  });
}
// Waits for the run to end; its end: "done", "failed" or "stopped".
export async function waitForRun(page, timeout = 20000) {
  await page.waitForFunction(() => ["done", "failed", "stopped"].includes(document.body.dataset.state), null, {
    timeout,
  });
  return page.evaluate(() => document.body.dataset.state);
}

// ---- The programs the tests run, and the native build's trace of one.

// {name, source, input} of each program of examples/ (its .in file the
// input), by file name, the bytes as read.
export function exampleCases(root) {
  const folder = join(root, "examples");
  return readdirSync(folder)
    .filter((f) => f.endsWith(".txt"))
    .sort()
    .map((name) => {
      const inPath = join(folder, name.replace(/\.txt$/, ".in"));
      return {
        name,
        source: readFileSync(join(folder, name)),
        input: existsSync(inPath) ? readFileSync(inPath) : Buffer.alloc(0),
      };
    });
}

// {name, source, input} of the end-to-end case name (its stdin the input).
export function e2eCase(root, name) {
  const dir = join(root, "tests", "e2e", "cases", name);
  const stdin = join(dir, "stdin");
  return {
    name,
    source: readFileSync(join(dir, "input.txt")),
    input: existsSync(stdin) ? readFileSync(stdin) : Buffer.alloc(0),
  };
}

// The lines of `polytran --trace` for the program, run as ./polytran in a
// fresh folder.
export function nativeTraceLines(binary, source, input) {
  const work = mkdtempSync(join(tmpdir(), "polytran-trace-"));
  try {
    writeFileSync(join(work, "input.txt"), source);
    symlinkSync(realpathSync(binary), join(work, "polytran"));
    const run = spawnSync("./polytran", ["--trace", "trace.txt", "input.txt"], { cwd: work, input, timeout: 60000 });
    if (run.error) throw run.error;
    return readFileSync(join(work, "trace.txt"), "utf8").split("\n").slice(0, -1);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
