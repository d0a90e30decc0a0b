// Translation time of a generated 1 MB source: the page's engine (the time
// the worker spends in the one exported call: lexer, parser with the store
// log, the run, the dumps in memory) against the native build doing the same
// with an output/ folder; and the page's time from the click on Run to the
// panes drawn.  A measurement to read, not a test.
//   node tests/web/bench.mjs NATIVE_BINARY SITE_DIR [BYTES] [RUNS]
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";
import { runNative } from "./native.mjs";
import { consoleView } from "./terminal.mjs";

const [binary, site, bytesArg, runsArg] = process.argv.slice(2);
const size = Number(bytesArg || 1000000),
  runs = Number(runsArg || 3);
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const sourcePath = join(execFileSync("mktemp", ["-d"]).toString().trim(), "source.txt");
execFileSync("python3", [join(root, "bench", "gen_source.py"), String(size), "ours", sourcePath, "1"]);
const source = readFileSync(sourcePath);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const native = [];
let nativeStdout = null;
for (let i = 0; i < runs; ++i) {
  const began = process.hrtime.bigint();
  const r = runNative(binary, source, Buffer.alloc(0));
  native.push(Number(process.hrtime.bigint() - began) / 1e6);
  nativeStdout = r.stdout;
}

const browser = await launch();
const engine = [],
  page = [];
try {
  const p = await browser.context.newPage();
  await p.goto(pathToFileURL(resolve(site, "index.html")).href);
  await p.waitForFunction(() => document.body.dataset.ready === "true");
  // Every example, from the click on Run to the panes drawn.
  for (const name of await p.$$eval("#examples option", (os) => os.map((o) => o.value).filter((v) => v))) {
    await p.selectOption("#examples", name);
    await p.evaluate(() => {
      document.body.dataset.state = "";
    });
    const began = Date.now();
    await p.click("#run");
    await p.waitForFunction(() => document.body.dataset.state === "done");
    console.log(`example ${name}: ${Date.now() - began} ms in the page (${await p.textContent("#run-state")})`);
  }
  // As typing it would: the editor hears of the text through its input event.
  await p.evaluate((text) => {
    const editor = document.getElementById("editor");
    editor.value = text;
    editor.dispatchEvent(new Event("input"));
    document.getElementById("input").value = "";
  }, source.toString("utf8"));
  for (let i = 0; i < runs; ++i) {
    await p.evaluate(() => {
      document.body.dataset.state = "";
    });
    const began = Date.now();
    await p.click("#run");
    await p.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 300000 });
    page.push(Date.now() - began);
    const state = await p.textContent("#run-state");
    engine.push(Number(state.replace(/[^\d]/g, "")));
  }
  const same = (await p.textContent("#console")) === consoleView(new TextDecoder().decode(nativeStdout), "");
  console.log(`source: ${source.length} bytes; console equal to native: ${same}`);
} finally {
  await browser.close();
}
console.log(`native run (process, ${runs} runs, median): ${median(native).toFixed(0)} ms`);
console.log(
  `page engine call (median):             ${median(engine).toFixed(0)} ms  = ${(median(engine) / median(native)).toFixed(2)}x native`,
);
console.log(
  `page, Run click to panes drawn:        ${median(page).toFixed(0)} ms  = ${(median(page) / median(native)).toFixed(2)}x native`,
);
