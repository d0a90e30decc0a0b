// The playground in a real browser, as a person uses it: every example and a
// handful of end-to-end cases typed into the page opened from file://, run,
// and read back from the DOM and the downloads, against the native binary's
// standard output and dumps for the same program and input.
//
//   node tests/web/run.mjs NATIVE_BINARY SITE_DIR
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  closeSync,
  createReadStream,
  fstatSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readSync,
  readFileSync,
  rmSync,
  statSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";
import {
  check,
  axeProblems,
  e2eCase,
  exampleCases,
  expect,
  expectBytes,
  expectEqual,
  finish,
  openPage as openPageAt,
  waitForRun,
} from "./harness.mjs";
import { runNative } from "./native.mjs";
import { consoleView, screen } from "./terminal.mjs";

const [binary, site] = process.argv.slice(2);
if (!binary || !site) {
  console.error("usage: run.mjs NATIVE_BINARY SITE_DIR");
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageUrl = pathToFileURL(resolve(site, "index.html")).href;
const cp1251 = new TextDecoder("windows-1251");
const utf8 = new TextDecoder("utf-8");

// ---- Cases: every example, and end-to-end cases of each stage's failure.
// status: the exit status that the stage which ends the run gives.
const cases = exampleCases(root).map((c) => ({ ...c, name: "example " + c.name, status: 0 }));
for (const [name, status] of [
  ["lex-error-stray-char", 2],
  ["lex-error-cyrillic", 2],
  ["parse-error-undeclared-variable", 3],
  ["parse-error-first-lexeme", 3],
  ["run-divide-by-zero-error", 4],
  ["run-input-ended-error", 4],
  ["run-endless-recursion-error", 4],
  ["parse-switch", 0],
  ["run-statements", 0],
]) {
  cases.push({ ...e2eCase(root, name), name: "e2e " + name, status });
}
const dumpFiles = {
  VAR: "VAR.txt",
  Const: "Const.txt",
  Lexem: "Lexem.txt",
  store: "магазин.txt",
  code: "обратная польская запись.txt",
};

// ---- Page helpers.
const openPage = (context, url = pageUrl) => openPageAt(context, url);
async function runInPage(page, source, input) {
  await page.fill("#editor", utf8.decode(source));
  await page.fill("#input", utf8.decode(input));
  await page.evaluate(() => {
    document.body.dataset.state = "";
  });
  await page.click("#run");
  expectEqual(await waitForRun(page), "done", "run state");
}
// Chromium (seen with 156.0.8078.149) drops the eleventh download that a page
// starts in a row, and then takes ten more: a click that starts no download
// within a few seconds is made once more, and a second miss fails the check.
async function clickToDownload(page, selector) {
  for (let attempt = 1; ; ++attempt) {
    try {
      const [download] = await Promise.all([page.waitForEvent("download", { timeout: 5000 }), page.click(selector)]);
      return download;
    } catch (error) {
      if (attempt === 2) throw error;
    }
  }
}
// The console shows standard output as a terminal shows the native build's,
// and offers its bytes exactly as the native build prints them.
async function expectConsole(page, nativeStdout) {
  await page.click("#tab-console");
  const download = await clickToDownload(page, "#download-stdout");
  expectBytes(readFileSync(await download.path()), nativeStdout, "standard output");
  let message = "";
  if (!(await page.textContent("#exit-status")).startsWith("0 ")) {
    await page.click("#tab-errors");
    message = await page.textContent("#error-message");
  }
  expectEqual(await page.textContent("#console"), consoleView(utf8.decode(nativeStdout), message), "console");
}
async function downloads(page) {
  await page.click("#tab-dumps");
  const got = {};
  for (const key of Object.keys(dumpFiles)) {
    if ((await page.locator("#download-" + key).count()) === 0) continue;
    const download = await clickToDownload(page, "#download-" + key);
    got[key] = { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
  }
  return got;
}
function logSteps(text) {
  const lines = text.split("\n");
  const steps = [];
  for (let i = 0; i < lines.length; ++i) {
    if (!lines[i].startsWith("было | ")) continue;
    const after = lines[i + 1] && lines[i + 1].startsWith("стало| ") ? lines[i + 1].slice(7) : null;
    steps.push({ before: lines[i].slice(7), after });
  }
  return steps;
}
// Sets the editor's text as typing it would (the editor hears its input
// event), faster than typing megabytes.
const setEditor = (page, text) =>
  page.evaluate((value) => {
    const editor = document.getElementById("editor");
    editor.value = value;
    editor.dispatchEvent(new Event("input"));
  }, text);
// A file's first bytes, at most head, up to a line's end, and its last, at
// most tail, from a line's start (all of it when it is no longer than both).
function piecesOf(path, head, tail) {
  const fd = openSync(path, "r");
  try {
    const size = fstatSync(fd).size;
    const read = (at, n) => {
      const b = Buffer.alloc(n);
      return b.subarray(0, readSync(fd, b, 0, n, at));
    };
    if (size <= head + tail) return { head: read(0, size), tail: Buffer.alloc(0) };
    const first = read(0, head + 1);
    const last = read(size - tail - 1, tail + 1);
    return { head: first.subarray(0, first.lastIndexOf(10, head - 1) + 1), tail: last.subarray(last.indexOf(10) + 1) };
  } finally {
    closeSync(fd);
  }
}
function sha256(path) {
  return new Promise((done, fail) => {
    const hash = createHash("sha256");
    createReadStream(path)
      .on("data", (d) => hash.update(d))
      .on("end", () => done(hash.digest("hex")))
      .on("error", fail);
  });
}
const chips = (page, id) => page.$$eval(`#${id} .item`, (items) => items.map((i) => i.textContent));
const words = (line) => line.split(" ").filter((s) => s !== "");

const browser = await launch();
const { context } = browser;
try {
  const page = await openPage(context);

  await check("the page opens in Russian with euclid.txt loaded", async () => {
    expectEqual(await page.getAttribute("html", "lang"), "ru", "language");
    expectEqual(await page.textContent("#run"), "Запустить", "run button");
    expectEqual(await page.inputValue("#examples"), "euclid.txt", "example menu");
    expectEqual(await page.inputValue("#editor"), readFileSync(join(root, "examples", "euclid.txt"), "utf8"), "editor");
  });

  for (const c of cases) {
    const native = runNative(binary, c.source, c.input);
    await check(c.name + ": console, exit status and dumps as the native build", async () => {
      await runInPage(page, c.source, c.input);
      await expectConsole(page, native.stdout);
      const status = await page.textContent("#exit-status");
      expect(status.startsWith(String(c.status) + " "), `exit status ${status}, expected ${c.status}`);
      // Once the native driver gives the statuses too, they must agree.
      expect(native.status === 0 || native.status === c.status, `native exit status ${native.status}`);
      const got = await downloads(page);
      const partial = c.status === 3;
      for (const [key, file] of Object.entries(dumpFiles)) {
        const nativeFile = native.files[file];
        if (nativeFile) {
          expect(got[key], `${file} not offered`);
          expectEqual(got[key].name, file, "download name");
          expectBytes(got[key].bytes, nativeFile, file);
          const shown = await page.textContent("#dump-" + key);
          expectEqual(shown, (key === "store" ? cp1251 : utf8).decode(nativeFile), `decoded ${file}`);
        } else if (!(partial && key === "store")) {
          expect(!got[key], `${file} offered, but the native build wrote none`);
        }
      }
      if (partial) expect(got.store && got.store.bytes.length > 0, "the partial store log is offered");
      expectEqual(page.errors.join("; "), "", "page errors");
    });

    if (c.status === 0) {
      await check(c.name + ": the stepper reaches the last step, the log's last line pair", async () => {
        const steps = logSteps(cp1251.decode(native.files[dumpFiles.store]));
        await page.click("#tab-parse");
        await page.focus("#stepper");
        await page.keyboard.press("End");
        expectEqual(await page.textContent("#step-count"), `Шаг ${steps.length} из ${steps.length}`, "step count");
        const last = steps[steps.length - 1];
        expectEqual((await chips(page, "store-before")).join(" "), words(last.before).join(" "), "store before");
        expectEqual((await chips(page, "store-after")).join(" "), words(last.after).join(" "), "store after");
        // The last expansion is Z0's, at the end-of-text lexeme (the last of Lexem.txt).
        const lexemes = utf8
          .decode(native.files[dumpFiles.Lexem])
          .split("\r\n")
          .filter((l) => l).length;
        expect((await page.textContent("#step-reading")).startsWith(`#${lexemes - 1} `), "reading the end of text");
        await page.keyboard.press("ArrowLeft");
        expectEqual(await page.textContent("#step-count"), `Шаг ${steps.length - 1} из ${steps.length}`, "arrow key");
        const previous = steps[steps.length - 2];
        expectEqual((await chips(page, "store-after")).join(" "), words(previous.after).join(" "), "previous step");
        // The first expansion reads the first lexeme, which the editor lights.
        await page.keyboard.press("Home");
        const first = utf8.decode(native.files[dumpFiles.Lexem]).split("\t")[0];
        expectEqual(await page.textContent("#backdrop mark.strong"), first, "the lexeme being read is lit");
      });
    } else {
      await check(c.name + ": the message and its span in the Errors pane", async () => {
        await page.click("#tab-errors");
        const message = await page.textContent("#error-message");
        expect(message.length > 0 && utf8.decode(native.stdout).endsWith(message), "message is the end of the console");
        expect((await page.locator("#error-source mark").count()) === 1, "the span is marked");
        expect((await page.locator("#backdrop mark.error").count()) === 1, "the span is lit in the editor");
      });
    }
  }

  await check("a failing parse shows the log the parser had built before the error", async () => {
    // The same program but for one identifier: the parse goes the same way up
    // to the undeclared one, so the partial log is a prefix of the full one.
    const good = Buffer.from("void main {\n new x;\n x = [1x^0];\n print x + x;\n}\n");
    const bad = Buffer.from("void main {\n new x;\n x = [1x^0];\n print x + y;\n}\n");
    const full = runNative(binary, good, Buffer.alloc(0)).files[dumpFiles.store];
    await runInPage(page, bad, Buffer.alloc(0));
    const got = await downloads(page);
    expect(got.store.bytes.length > 0 && got.store.bytes.length < full.length, "a partial log");
    expectBytes(got.store.bytes, full.subarray(0, got.store.bytes.length), "partial log is a prefix");
    await page.click("#tab-parse");
    expect(await page.isVisible("#parse-note"), "the note on the partial log");
    const n = logSteps(cp1251.decode(got.store.bytes)).length;
    expectEqual(await page.textContent("#step-count"), `Шаг ${n} из ${n}`, "opens at the failing step");
    expect((await page.locator("#backdrop mark.error").count()) === 1, "the failing lexeme is lit");
    expectEqual(await page.textContent("#backdrop mark.error"), "y", "the failing lexeme");
  });

  await check("lexemes and code link to the source both ways", async () => {
    await page.selectOption("#examples", "euclid.txt");
    await page.evaluate(() => {
      document.body.dataset.state = "";
    });
    await page.click("#run");
    await waitForRun(page);
    await page.click("#tab-lexemes");
    const row = page.locator("#lexeme-table tbody tr").nth(5);
    await row.hover();
    const text = await row.locator("td").nth(1).textContent();
    expectEqual(await page.textContent("#backdrop mark"), text, "hovered lexeme lit");
    // The reverse: the caret inside lexeme 5 selects its row.
    const start = await page.evaluate(() => document.getElementById("editor").value.search(/void\s+main/) + 5);
    await page.evaluate((s) => {
      const a = document.getElementById("editor");
      a.focus();
      a.setSelectionRange(s + 1, s + 1);
    }, start);
    await page.keyboard.press("Shift");
    expectEqual(await page.textContent("#lexeme-table tbody tr.lit td:nth-child(2)"), "main", "caret selects the row");
    // The caret on an identifier or a constant lights its row of VAR.txt or Const.txt too.
    // (The pointer leaves the tables first: rows scrolled under it would light by hovering.)
    await page.mouse.move(0, 0);
    const caretAt = async (needle, offset) => {
      const at = await page.evaluate(
        ([n, o]) => document.getElementById("editor").value.indexOf(n) + o,
        [needle, offset],
      );
      await page.evaluate((s) => {
        const a = document.getElementById("editor");
        a.focus();
        a.setSelectionRange(s, s);
      }, at);
      await page.keyboard.press("Shift");
    };
    const litEntries = () =>
      page.$$eval("#var-table tbody tr.lit, #const-table tbody tr.lit", (rows) =>
        rows.map((r) => r.closest("table").id + " " + r.children[1].textContent),
      );
    for (const [needle, offset, expected] of [
      ["r = a % b", 4, ["var-table a"]], // the a of "r = a % b"
      ["b = r;", 4, ["var-table r"]],
      ["[1x^2 + 4x^1 + 3x^0]", 3, ["const-table [1x^2+4x^1+3x^0]"]], // as Const.txt keeps it
      ["while", 2, []], // a keyword has no entry
    ]) {
      await caretAt(needle, offset);
      expectEqual((await litEntries()).join("; "), expected.join("; "), `entries lit by the caret in ${needle}`);
    }
    await page.click("#tab-code");
    const jump = page.locator("#code-table tbody tr td a").first();
    const target = Number((await jump.textContent()).replace(/\D+/g, ""));
    await jump.click();
    expectEqual(await page.textContent("#code-table tbody tr.target td"), String(target), "jump target row");
    await page.locator("#code-table tbody tr").nth(3).hover();
    expect((await page.locator("#backdrop mark").count()) === 1, "element lights its source");
  });

  await check("a call in the Code listing links to the first element of the function it enters", async () => {
    // Numbered by init (g 0, f 1) but defined f first: the listing's order of
    // function starts is not the functions' numbering.
    const source = Buffer.from(
      "init g(new); init f(new);\nvoid f(a) { print a; }\nvoid g(b) { call f(b); }\n" +
        "void main { new p; p = [1x^1]; call g(p); call f(p); }\n",
    );
    await runInPage(page, source, Buffer.alloc(0));
    await page.click("#tab-code");
    const rows = await page.$$eval("#code-table tbody tr", (trs) =>
      trs.map((tr) => ({
        element: tr.children[1].textContent,
        link: tr.querySelector("a.callOf")?.textContent ?? null,
        source: tr.children[3].textContent,
      })),
    );
    const calls = rows.filter((r) => r.element.startsWith("call_function_"));
    expectEqual(calls.length, 3, "calls in the listing");
    for (const call of calls) {
      expect(call.link !== null, `${call.element} has a link`);
      const start = rows[Number(call.link.replace(/\D+/g, ""))];
      expect(start.element.startsWith("FDO_start_function_"), `${call.element} links to ${start.element}`);
      // f is defined on line 1 (counted from 0, as in Lexem.txt), g on line 2.
      const line = call.element === "call_function_1" ? 1 : 2;
      expect(start.source.endsWith(`${line})`), `${call.element} enters the function of line ${line}: ${start.source}`);
    }
    expectEqual(rows.filter((r) => r.link !== null && !r.element.startsWith("call_function_")).length, 0, "only calls");
    const first = page.locator("#code-table a.callOf").first();
    const target = Number((await first.textContent()).replace(/\D+/g, ""));
    await first.click();
    expectEqual(await page.textContent("#code-table tbody tr.target td"), String(target), "the link goes to the row");
  });

  await check("the share link round-trips a program with Cyrillic comments", async () => {
    const program =
      "rem Квадрат: значение вводится, результат печатается\nvoid main {\n new x; rem переменная\n input x;\n print x * x;\n}\n";
    const input = "[3x^1]\n";
    await page.fill("#editor", program);
    await page.fill("#input", input);
    await page.click("#share");
    const link = await page.inputValue("#share-link");
    expect(link.includes("#program=") && link.includes("&input="), "link " + link);
    const other = await openPage(context, link + "&run=1");
    expectEqual(await waitForRun(other), "done", "run state");
    expectEqual(await other.inputValue("#editor"), program, "program");
    expectEqual(await other.inputValue("#input"), input, "input");
    const native = runNative(binary, Buffer.from(program), Buffer.from(input));
    await expectConsole(other, native.stdout);
    await other.close();
  });

  // Chromium opens no address longer than 2 MiB characters: a longer one is a blank page.
  const kLongestLink = 2 * 1024 * 1024;
  // The program's base64url takes ceil(4n/3) characters for n bytes: the most
  // bytes whose link is the longest that opens (or one shorter, where no n
  // gives that length exactly).
  const sharedBytes = (room) => 3 * Math.floor(room / 4) + [0, 0, 1, 2][room % 4];
  const longProgram = (n) => {
    const head = "void main {\n}\nrem ";
    return head + "q".repeat(n - head.length);
  };
  await check("Share: the longest link a browser opens carries the program", async () => {
    await page.fill("#input", "");
    const base = await page.evaluate(() => location.href.replace(/#.*$/, ""));
    const program = longProgram(sharedBytes(kLongestLink - (base + "#program=").length));
    await setEditor(page, program);
    await page.click("#share");
    const link = await page.inputValue("#share-link");
    expect(link.length <= kLongestLink && link.length >= kLongestLink - 1, `a link of ${link.length} characters`);
    expect(!(await page.isVisible("#share-long")), "no warning");
    const other = await openPage(context, link);
    expectEqual(await other.inputValue("#editor"), program, "the program opened from the link");
    await other.close();
  });

  await check("Share: a program too long for a link is offered as a download, with a warning", async () => {
    await page.fill("#input", "[2x^1]\n");
    const address = page.url();
    const base = address.replace(/#.*$/, "");
    const room = kLongestLink - (base + "#program=").length;
    const program = longProgram(sharedBytes(room) + 1);
    await setEditor(page, program);
    await page.click("#share");
    expect(await page.isVisible("#share-long"), "the warning is shown");
    expect(!(await page.isVisible("#share-box")), "no link is offered");
    expect((await page.textContent("#share-long")).includes(String(kLongestLink)), "the warning names the limit");
    expectEqual(page.url(), address, "the page's address is left as it was");
    const download = await clickToDownload(page, "#share-program");
    expectEqual(download.suggestedFilename(), "program.txt", "the program's file name");
    expectBytes(readFileSync(await download.path()), Buffer.from(program), "the program downloaded");
    const input = await clickToDownload(page, "#share-input");
    expectEqual(input.suggestedFilename(), "program.in", "the input's file name");
    expectBytes(readFileSync(await input.path()), Buffer.from("[2x^1]\n"), "the input downloaded");
    // The limit is the browser's: the link that the page did not make shows a blank page.
    const refused = await context.newPage();
    await refused.goto(base + "#program=" + Buffer.from(program).toString("base64url")).catch(() => {});
    expect((await refused.locator("#editor").count()) === 0, "Chromium opens a longer link");
    await refused.close();
    // A short program gets its link again.
    await page.fill("#editor", "void main {\n}\n");
    await page.click("#share");
    expect(await page.isVisible("#share-box"), "a link again");
    expect(!(await page.isVisible("#share-long")), "no warning again");
  });

  await check("Stop ends a program that loops forever and the page stays responsive", async () => {
    await page.fill("#editor", "void main {\n new x;\n while ([1x^0] > []) { x = x + [1x^0]; }\n}\n");
    await page.evaluate(() => {
      document.body.dataset.state = "";
    });
    await page.click("#run");
    await page.waitForTimeout(1500);
    expectEqual(await page.evaluate(() => document.body.dataset.state), "running", "still running");
    const began = Date.now();
    await page.click("#tab-lexemes");
    expectEqual(await page.getAttribute("#tab-lexemes", "aria-selected"), "true", "a tab answers");
    expect(Date.now() - began < 1000, "the page answered within a second");
    await page.click("#stop");
    expectEqual(await waitForRun(page, 3000), "stopped", "stopped");
    await runInPage(page, readFileSync(join(root, "examples", "euclid.txt")), Buffer.alloc(0));
    const native = runNative(binary, readFileSync(join(root, "examples", "euclid.txt")), Buffer.alloc(0));
    await expectConsole(page, native.stdout);
  });

  await check(
    "a program that takes all the memory ends with the system's message and status, and the page runs on",
    async () => {
      // p gets 2^21 terms in linear time; every call copies it (parameters are
      // passed by value), so the calls take the page's 2 GB within seconds.
      // (Not run natively: there it would take the machine's memory.)
      const source = Buffer.from(
        "init f(new);\nvoid f(n) { call f(n); }\nvoid main {\n new p; new s; new i;\n" +
          " p = [1x^0]; s = [1x^1]; i = [0x^0];\n" +
          " while (i < [21x^0]) { p = p * (s + [1x^0]); s = s * s; i = i + [1x^0]; }\n call f(p);\n}\n",
      );
      await page.fill("#editor", utf8.decode(source));
      await page.fill("#input", "");
      await page.evaluate(() => {
        document.body.dataset.state = "";
      });
      await page.click("#run");
      expectEqual(await waitForRun(page, 60000), "done", "run state");
      const shown = await page.textContent("#console");
      expect(
        shown.endsWith("Debug Start\n\n  не хватает памяти"),
        "ends with the message: " + JSON.stringify(shown.slice(-80)),
      );
      expectEqual(await page.textContent("#exit-status"), "4 (ошибка выполнения)", "exit status");
      await page.click("#tab-errors");
      expectEqual(await page.textContent("#error-message"), "  не хватает памяти", "the Errors pane");
      await runInPage(page, readFileSync(join(root, "examples", "euclid.txt")), Buffer.alloc(0));
      const native = runNative(binary, readFileSync(join(root, "examples", "euclid.txt")), Buffer.alloc(0));
      await expectConsole(page, native.stdout);
    },
  );

  await check("a very long output shows its beginning and its end, as the native build prints them", async () => {
    const source = Buffer.from(
      "void main {\n new x; new i; x = [123456789x^1 + 987654321x^0]; i = [0x^0];\n" +
        " while (i < [40000x^0]) { print x, x, x, x; i = i + [1x^0]; }\n x = x / [];\n}\n",
    );
    // Its last printed line is no progress figure: the terminal shows it all as it is but for the returns.
    const native = screen(utf8.decode(runNative(binary, source, Buffer.alloc(0)).stdout));
    const began = Date.now();
    await page.fill("#editor", utf8.decode(source));
    await page.fill("#input", "");
    await page.evaluate(() => {
      document.body.dataset.state = "";
    });
    await page.click("#run");
    await waitForRun(page);
    expect(Date.now() - began < 10000, `shown within 10 s (${Date.now() - began} ms)`);
    const shown = await page.textContent("#console");
    const head = 1 << 20,
      tail = 1 << 16;
    expect(native.length > head + tail, "the output is long enough");
    expectEqual(shown.slice(0, head), native.slice(0, head), "the beginning");
    expectEqual(shown.slice(-tail), native.slice(-tail), "the end, with the message");
    expect(shown.slice(head, -tail).includes(String(native.length - head - tail)), "says how much is left out");
  });

  await check("a native run's output/ files and source open in the same panes", async () => {
    const source = readFileSync(join(root, "examples", "powers.txt"));
    const native = runNative(binary, source, Buffer.alloc(0));
    const files = [{ name: "powers.txt", mimeType: "text/plain", buffer: source }];
    for (const [name, buffer] of Object.entries(native.files)) files.push({ name, mimeType: "text/plain", buffer });
    await page.setInputFiles("#open-native", files);
    await page.waitForFunction(() => document.getElementById("run-state").textContent.includes("powers.txt"));
    expectEqual(await page.inputValue("#editor"), source.toString("utf8"), "source in the editor");
    await page.click("#tab-lexemes");
    const lexemes = utf8
      .decode(native.files[dumpFiles.Lexem])
      .split("\r\n")
      .filter((l) => l).length;
    expectEqual(await page.locator("#lexeme-table tbody tr").count(), lexemes, "lexeme rows");
    await page.locator("#lexeme-table tbody tr").nth(2).hover();
    expectEqual(
      await page.textContent("#backdrop mark"),
      await page.textContent("#lexeme-table tbody tr:nth-child(3) td:nth-child(2)"),
      "row lights its lexeme",
    );
    await page.click("#tab-dumps");
    expectEqual(await page.textContent("#dump-store"), cp1251.decode(native.files[dumpFiles.store]), "store log shown");
    await page.click("#tab-parse");
    const steps = logSteps(cp1251.decode(native.files[dumpFiles.store])).length;
    expectEqual(await page.textContent("#step-count"), `Шаг 1 из ${steps}`, "stepper over the native log");
  });

  await check("a file's name is shown as it is: no $-pattern of a template expands in it", async () => {
    const source = readFileSync(join(root, "examples", "powers.txt"));
    const name = "$'$&$`$$<b>x.txt";
    await page.setInputFiles("#open-native", [{ name, mimeType: "text/plain", buffer: source }]);
    await page.waitForFunction(() => document.getElementById("run-state").textContent.includes("x.txt"));
    expectEqual(await page.textContent("#run-state"), `Показан запуск из файлов: ${name}.`, "the state line");
  });

  await check(
    "accessibility: no serious or critical axe-core violations on any pane, in both languages and on a phone",
    async () => {
      const axeSource = join(dirname(fileURLToPath(import.meta.url)), "node_modules", "axe-core", "axe.min.js");
      const problems = [];
      const audit = async (where) => {
        const found = await axeProblems(page);
        for (const f of found) problems.push(`${where}: ${f}`);
      };
      await page.addScriptTag({ path: axeSource });
      const runs = [
        ["euclid.txt", readFileSync(join(root, "examples", "euclid.txt"))],
        ["a failing parse", Buffer.from("void main {\n new x;\n print y;\n}\n")],
      ];
      for (const [name, source] of runs) {
        await runInPage(page, source, Buffer.alloc(0));
        for (const pane of ["console", "lexemes", "parse", "tree", "grammar", "code", "run", "errors", "dumps"]) {
          await page.click("#tab-" + pane);
          await audit(`${name}, ${pane}`);
        }
      }
      await page.click('[data-lang="en"]');
      await page.click("#tab-parse");
      await audit("English, parse");
      await page.click('[data-lang="ru"]');
      await page.setViewportSize({ width: 390, height: 844 });
      await page.click("#tab-lexemes");
      await audit("phone, lexemes");
      await page.setViewportSize({ width: 1366, height: 900 });
      expect(problems.length === 0, "violations: " + problems.join("; "));
    },
  );

  await check("the language switch", async () => {
    await page.click('[data-lang="en"]');
    expectEqual(await page.textContent("#run"), "Run", "English");
    expectEqual(await page.getAttribute("html", "lang"), "en", "lang attribute");
    await page.click('[data-lang="ru"]');
    expectEqual(await page.textContent("#run"), "Запустить", "Russian");
  });

  await check("the tab row: one line on a laptop's screen in both languages, within a phone's width", async () => {
    const row = () =>
      page.evaluate(() => {
        const tabs = [...document.querySelectorAll("#tabs [role=tab]")];
        const box = document.getElementById("tabs");
        return {
          lines: new Set(tabs.map((t) => Math.round(t.getBoundingClientRect().top))).size,
          wide: box.scrollWidth - box.clientWidth,
          page: document.documentElement.scrollWidth,
        };
      });
    for (const [lang, width] of [
      ["ru", 1366],
      ["en", 1366],
      ["ru", 390],
      ["en", 390],
    ]) {
      await page.setViewportSize({ width, height: 768 });
      await page.click(`[data-lang="${lang}"]`);
      const { lines, wide, page: pageWidth } = await row();
      if (width > 1000) expectEqual(lines, 1, `${lang} at ${width} px: the tabs' lines`);
      expect(wide <= 0 && pageWidth <= width, `${lang} at ${width} px: the tabs run ${wide} px past their row`);
    }
    await page.setViewportSize({ width: 1366, height: 900 });
    await page.click('[data-lang="ru"]');
  });

  // Long dumps: what the page takes in of one (its first 32 MiB up to a
  // line's end), what the Dumps pane shows (its first 1 MiB and last 64 KiB,
  // whole lines) and what both say is left out, for the page's own runs and a
  // native run's files alike.  output holds the native run's files.
  async function expectTaken(p, output) {
    const path = (key) => join(output, dumpFiles[key]);
    const size = (key) => statSync(path(key)).size;
    const taken = (key) => piecesOf(path(key), 32 << 20, 64 << 10).head;
    await p.click("#tab-lexemes");
    const lexemes = utf8.decode(taken("Lexem")).split("\r\n").length - 1;
    const note = await p.textContent("#lexemes-note");
    expectEqual(await p.locator("#lexeme-table tbody tr").count(), Math.min(lexemes, 20000), "lexeme rows");
    if (lexemes > 20000) expect(note.includes(`20000 строк из ${lexemes}`), "says how many rows are shown: " + note);
    const lexemLeft = size("Lexem") - taken("Lexem").length;
    if (lexemLeft) expect(note.includes(`(${size("Lexem")} байт)`) && note.includes(`${lexemLeft} байт`), note);

    await p.click("#tab-parse");
    const steps = logSteps(cp1251.decode(taken("store"))).length;
    expectEqual(await p.textContent("#step-count"), `Шаг 1 из ${steps}`, "the steps of what the page took in");
    const storeLeft = size("store") - taken("store").length;
    expect(storeLeft > 0, "the store log is longer than the page takes in");
    expect(await p.isVisible("#parse-left-out"), "the Parse pane's note on what was left out");
    expect(
      (await p.textContent("#parse-left-out")).includes(`${storeLeft} байт`),
      "the Parse pane says what was left out",
    );

    await p.click("#tab-dumps");
    for (const key of Object.keys(dumpFiles)) {
      const shown = piecesOf(path(key), 1 << 20, 64 << 10);
      const decoder = key === "store" ? cp1251 : utf8;
      const left = size(key) - shown.head.length - shown.tail.length;
      const expected = left ? `… здесь пропущено байт: ${left} …\n` + decoder.decode(shown.tail) : "";
      expectEqual(
        await p.textContent("#dump-" + key),
        decoder.decode(shown.head) + expected,
        `${dumpFiles[key]} shown`,
      );
    }
    expect((await p.textContent("#dumps")).includes(`${size("store")} байт`), "the store log's size");
    // The download is the whole file, byte for byte.
    const download = await clickToDownload(p, "#download-store");
    expectEqual(await sha256(await download.path()), await sha256(path("store")), "the store log downloaded");
    expectEqual(p.errors.join("; "), "", "page errors");
  }
  // A generated source of about bytes, run natively in a folder of its own, which is removed after.
  async function withLongRun(bytes, body) {
    const work = mkdtempSync(join(tmpdir(), "polytran-long-"));
    try {
      const source = join(work, "input.txt");
      execFileSync("python3", [join(root, "bench", "gen_source.py"), String(bytes), "ours", source, "1"]);
      mkdirSync(join(work, "output"));
      execFileSync(resolve(binary), [], { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
      await body(source, join(work, "output"));
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  }

  await check("the page's own run with a store log longer than the page takes in says what it left out", () =>
    withLongRun(450000, async (source, output) => {
      expect(statSync(join(output, dumpFiles.store)).size > 33 << 20, "a store log of over 33 MiB");
      await setEditor(page, readFileSync(source, "utf8"));
      await page.fill("#input", "");
      await page.evaluate(() => {
        document.body.dataset.state = "";
      });
      await page.click("#run");
      expectEqual(await waitForRun(page, 60000), "done", "run state");
      await expectTaken(page, output);
    }),
  );

  await check("a native run's huge dumps are read in pieces and shown by the same rule, saying what was left out", () =>
    // A 7 MB source: its store log is over 600 MB (more characters than a
    // string holds), Lexem.txt about 80 MB.
    withLongRun(7000000, async (source, output) => {
      const files = Object.values(dumpFiles).map((f) => join(output, f));
      expect(statSync(files[3]).size > 600e6 && statSync(files[2]).size > 70e6, "dumps of hundreds of MB");
      const big = await openPage(context);
      try {
        const began = Date.now();
        await big.setInputFiles("#open-native", [source, ...files]);
        await big.waitForFunction(() => document.getElementById("run-state").textContent.includes("input.txt"), null, {
          timeout: 60000,
        });
        expect(Date.now() - began < 20000, `opened within 20 s (${Date.now() - began} ms)`);
        await expectTaken(big, output);
      } finally {
        await big.close();
      }
    }),
  );
} finally {
  await browser.close();
}
finish("web");
