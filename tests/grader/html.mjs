// The grader's page for the end-to-end class in headless Chromium, opened
// from disk as a teacher opens it: what it shows is read back from the DOM
// against the JSON report of the same grading, nothing may be fetched, and a
// screenshot of it is left to look at.
//
//   node tests/grader/html.mjs GRADER [SCREENSHOT.png]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "../web/browser.mjs";

const [grader, screenshot] = process.argv.slice(2);
if (!grader) { console.error("usage: html.mjs GRADER [SCREENSHOT.png]"); process.exit(2); }
const e2e = join(dirname(fileURLToPath(import.meta.url)), "e2e");
const work = mkdtempSync(join(tmpdir(), "polytran-grade-html-"));
const page_path = join(work, "class.html"), json_path = join(work, "class.json");
const classDir = join(e2e, "class");
const submissions = readdirSync(classDir).sort().map((name) => join("class", name));
execFileSync(resolve(grader), ["--html", page_path, "--json", json_path, "--similar", "tests", ...submissions],
             { cwd: e2e, stdio: ["ignore", "ignore", "inherit"] });
const results = JSON.parse(readFileSync(json_path, "utf-8"));

let failed = 0;
function check(condition, what) {
  console.log((condition ? "ok   " : "FAIL ") + what);
  if (!condition) failed++;
}

const browser = await launch();
try {
  const page = await browser.context.newPage();
  const fetched = [];
  page.on("request", (request) => { if (!request.url().startsWith("file:")) fetched.push(request.url()); });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(pathToFileURL(page_path).href);
  const shown = await page.evaluate(() => {
    const rows = [...document.querySelectorAll("table.matrix tbody tr")];
    return {
      tests: [...document.querySelectorAll("table.matrix th.test")].map((th) => th.textContent),
      rows: rows.map((tr) => ({
        name: tr.querySelector("td.name").textContent,
        marks: [...tr.querySelectorAll("td.cell")].map((td) => td.textContent).join(""),
        passed: [...tr.querySelectorAll("td.cell")].map((td) => td.classList.contains("pass")),
        score: tr.querySelector("td.score").textContent,
      })),
      bars: [...document.querySelectorAll(".bar > span")].map((span) => span.style.width),
      groups: document.querySelectorAll(".group").length,
      exampleSources: document.querySelectorAll(".group details pre").length,
      similar: [...document.querySelectorAll("h2 ~ details summary")].map((s) => s.textContent),
      anchorsResolve: [...document.querySelectorAll("table.matrix a")].every(
        (a) => document.getElementById(a.getAttribute("href").slice(1)) !== null),
      expected: [...document.querySelectorAll("table.diff code")].map((c) => c.textContent),
      scripts: document.scripts.length,
    };
  });
  const names = Object.keys(results);
  check(JSON.stringify(shown.rows.map((r) => r.name)) === JSON.stringify(names), "the matrix lists every submission, by name");
  check(JSON.stringify(shown.tests) === JSON.stringify(results[names[0]].tests.map((t) => t.name)), "its columns are the tests");
  const disagreeing = shown.rows.filter((row) => {
    const result = results[row.name];
    const passed = result.tests.map((t) => t.status === "passed");
    const max = result.tests.reduce((sum, t) => sum + t.max_score, 0);
    return JSON.stringify(row.passed) !== JSON.stringify(passed) || row.score !== `${result.score}/${max}`;
  });
  check(disagreeing.length === 0, "every row's marks and score agree with the JSON report" +
        disagreeing.map((row) => ` (not ${row.name}: ${row.marks} ${row.score})`).join(""));
  const rates = result_rates(results);
  check(JSON.stringify(shown.bars) === JSON.stringify(rates), `each test's bar is its pass rate (${shown.bars.join(" ")})`);
  check(shown.groups > 0 && shown.exampleSources === shown.groups - 1, "each common failure has its example program, but 'no program'");
  check(shown.similar.length === 1 && shown.similar[0].includes("mallory.txt") && shown.similar[0].includes("oscar.txt"),
        "the similar pair is the two near-copies");
  check(shown.anchorsResolve, "every submission's link leads to its section");
  check(shown.expected.includes("[1 x^0]") && shown.expected.includes("[1 x^2 - 1 x^0]"),
        "a wrong output shows the expected and the actual value");
  check(shown.scripts === 0, "the page runs no script");
  check(fetched.length === 0, "nothing is fetched" + (fetched.length ? ": " + fetched.join(" ") : ""));
  check(errors.length === 0, "no page errors" + (errors.length ? ": " + errors.join(" ") : ""));
  if (screenshot) {
    await page.setViewportSize({ width: 1100, height: 900 });
    await page.screenshot({ path: screenshot, fullPage: process.env.FULL_PAGE === "1" });
    console.log("screenshot: " + screenshot);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}

function result_rates(all) {
  const names = Object.keys(all);
  return all[names[0]].tests.map((_, t) => {
    const passed = names.filter((n) => all[n].tests[t].status === "passed").length;
    return Math.round((passed * 100) / names.length) + "%";
  });
}

console.log(failed ? `${failed} check(s) failed` : "grader page: all passed");
process.exit(failed ? 1 : 0);
