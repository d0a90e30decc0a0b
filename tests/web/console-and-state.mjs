// The playground's console as a terminal, a run followed while it goes on and
// kept when stopped, the one line numbering, input hints, hand-written share
// links, and the page's state following the language and the edits; in
// headless Chromium against the native build.
//
//   node tests/web/console-and-state.mjs NATIVE_BINARY SITE_DIR
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";
import { check, expect, expectEqual, finish, openPage as openPageAt, waitForRun } from "./harness.mjs";
import { runNative } from "./native.mjs";
import { consoleView } from "./terminal.mjs";

const [binary, site] = process.argv.slice(2);
if (!binary || !site) {
  console.error("usage: console-and-state.mjs NATIVE_BINARY SITE_DIR");
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageUrl = pathToFileURL(resolve(site, "index.html")).href;
const utf8 = new TextDecoder("utf-8");
const example = (name) => readFileSync(join(root, "examples", name), "utf8");

const openPage = (context, url = pageUrl) => openPageAt(context, url);
async function startRun(page, program, input = "") {
  await page.fill("#editor", program);
  await page.fill("#input", input);
  await page.evaluate(() => {
    document.body.dataset.state = "";
  });
  await page.click("#run");
}
async function run(page, program, input = "") {
  await startRun(page, program, input);
  expectEqual(await waitForRun(page), "done", "run state");
}
const text = (page, selector) => page.textContent(selector);

const rows = (bytes) =>
  utf8
    .decode(bytes)
    .split("\n")
    .filter((l) => l.replace("\r", "")).length;

// Prints x, x+1, ... forever after one line of its own.
const endless =
  "void main {\n new x;\n x = [1x^0];\n print [7x^0];\n while ([1x^0] > []) {\n  print x;\n  x = x + [1x^0];\n }\n}\n";
// Prints a table of a hundred lines and one more, then loops without printing.
const silent =
  "void main {\n new x; new i;\n i = [1x^0];\n while (i < [101x^0]) { print i; i = i + [1x^0]; }\n" +
  " print [5x^0];\n while ([1x^0] > []) { x = x + [1x^0]; }\n}\n";

const browser = await launch();
const { context } = browser;
try {
  const page = await openPage(context);

  await check("the console applies carriage returns: each progress ends as one line", async () => {
    await run(page, example("euclid.txt"));
    const shown = await text(page, "#console");
    expect(!shown.includes("\r"), "no carriage return is left in the console");
    const lines = shown.split("\n");
    expect(/^\d+% {2}CLexical_Analyzer Accept$/.test(lines[2]), "the lexer's figures end as one line: " + lines[2]);
    expect(/^\d+% {2}CLexeme_Creator Accept$/.test(lines[3]), "the parser's figures end as one line: " + lines[3]);
    const native = runNative(binary, Buffer.from(example("euclid.txt")), Buffer.alloc(0));
    expectEqual(shown, consoleView(utf8.decode(native.stdout), ""), "as a terminal shows the native output");
  });

  await check("a lexical error's message starts its own line, with no progress figure before it", async () => {
    const source = readFileSync(join(root, "tests", "e2e", "cases", "lex-error-stray-char", "input.txt"), "utf8");
    await run(page, source);
    const lines = (await text(page, "#console")).split("\n");
    expectEqual(lines.length >= 3 && lines[2].startsWith("не верна лексема"), true, "the message line: " + lines[2]);
    expect(!lines.some((l) => l.includes("%")), "no progress figure is left");
  });

  await check("output appears while the program runs, Stop keeps it and every finished stage", async () => {
    await startRun(page, endless);
    // The first lines and later ones come while the run goes on.
    await page.waitForFunction(() => document.getElementById("console").textContent.includes("Вывод : [7 x^0]"));
    expectEqual(await page.evaluate(() => document.body.dataset.state), "running", "still running");
    // The last value printed grows as the run goes on.
    const lastValue = () =>
      page.evaluate(() => {
        const all = [...document.getElementById("console").textContent.matchAll(/Вывод : \[(\d+) x\^0\]/g)];
        return all.length ? Number(all[all.length - 1][1]) : 0;
      });
    const early = await lastValue();
    await page.waitForFunction(
      (n) => {
        const all = [...document.getElementById("console").textContent.matchAll(/Вывод : \[(\d+) x\^0\]/g)];
        return all.length && Number(all[all.length - 1][1]) > n + 1000;
      },
      early,
      { timeout: 10000 },
    );
    expectEqual(await page.evaluate(() => document.body.dataset.state), "running", "still running later");
    // A loop printing without end floods nothing: the page still answers.
    // The bound is loose, as the machine running the tests may be busy; a
    // page that the output floods does not answer for as long as it runs.
    await page.waitForTimeout(1500);
    const began = Date.now();
    await page.click("#tab-code", { timeout: 20000 });
    expect(Date.now() - began < 5000, `a tab answered within five seconds (${Date.now() - began} ms)`);
    await page.click("#tab-console");
    await page.click("#stop");
    expectEqual(await waitForRun(page, 3000), "stopped", "stopped");
    const kept = await text(page, "#console");
    expect(
      kept.startsWith("argc : 1\n") && kept.includes("Debug Start\n\nВывод : [7 x^0]\n"),
      "the printed lines kept",
    );
    expect(/Вывод : \[\d+ x\^0\]\n/.test(kept.slice(-200)), "up to the last lines: " + JSON.stringify(kept.slice(-80)));
    expectEqual(await text(page, "#exit-status"), "– (остановлено)", "the status says the run was stopped");
    expect(await page.isVisible("#console-note"), "the console says the run was stopped");
    expect((await text(page, "#console-note")).includes("трансляция"), "it names the stages that ended");
    expect((await text(page, "#run-state")).startsWith("Остановлено через "), "the status line");
    // The stages that had ended: their tables, the stepper and the dumps, as the native build writes them.
    // The native build writes them all before its run begins, which is ended after a while.
    const files = runNative(binary, Buffer.from(endless), Buffer.alloc(0), { stopAfterMs: 2000 }).files;
    await page.click("#tab-lexemes");
    expectEqual(await page.locator("#lexeme-table tbody tr").count(), rows(files["Lexem.txt"]), "lexeme rows");
    await page.click("#tab-code");
    expectEqual(
      await page.locator("#code-table tbody tr").count(),
      rows(files["обратная польская запись.txt"]),
      "code rows",
    );
    await page.click("#tab-parse");
    const steps = new TextDecoder("windows-1251").decode(files["магазин.txt"]).split("было | ").length - 1;
    expectEqual(await text(page, "#step-count"), `Шаг 1 из ${steps}`, "the stepper over the store log");
    await page.click("#tab-dumps");
    for (const [key, file] of [
      ["VAR", "VAR.txt"],
      ["Lexem", "Lexem.txt"],
      ["code", "обратная польская запись.txt"],
    ]) {
      expectEqual(await text(page, "#dump-" + key), utf8.decode(files[file]), file + " shown");
    }
    expect(await page.isVisible("#download-store"), "the store log is offered");
    await page.click("#tab-console");
  });

  await check("the lines printed just before a silent loop show while it loops, and stay after Stop", async () => {
    await startRun(page, silent);
    await page.waitForFunction(() => document.getElementById("console").textContent.includes("Вывод : [5 x^0]"), null, {
      timeout: 5000,
    });
    await page.click("#stop");
    expectEqual(await waitForRun(page, 3000), "stopped", "stopped");
    const kept = await text(page, "#console");
    const table = Array.from({ length: 100 }, (_, i) => `Вывод : [${i + 1} x^0]\n`).join("");
    expect(kept.endsWith("Debug Start\n\n" + table + "Вывод : [5 x^0]\n"), "the lines are kept: " + kept.slice(-60));
  });

  await check("one line numbering: gutter, caret, tables, stepper and the system's messages agree", async () => {
    // The stray character is on the system's line 2 (counted from 0).
    const source = "void main {\n new x;\n x = [1x^0] # x;\n}\n";
    await run(page, source);
    const message = await text(page, "#console");
    const said = Number(/на строке : (\d+)/.exec(message)[1]);
    const gutter = async () => (await text(page, "#gutter")).split("\n");
    // The line the error is lit on, by the gutter's number beside it.
    const litLine = await page.evaluate(() => {
      const area = document.getElementById("editor");
      const mark = document.querySelector("#backdrop mark.error");
      let at = 0;
      for (const node of document.getElementById("backdrop").childNodes) {
        if (node === mark) break;
        at += node.textContent.length;
      }
      return area.value.slice(0, at).split("\n").length - 1;
    });
    expectEqual((await gutter())[litLine], String(said), "the gutter beside the lit error shows the message's line");
    // The Errors pane numbers the place as the rest of the page does, and follows the switch.
    await page.click("#tab-errors");
    const where = /^строка (\d+), столбец (\d+) \(счёт с 0/.exec(await text(page, "#error-where"));
    expect(where && Number(where[1]) === said, "the Errors pane names the message's line: " + (where || [""])[0]);
    await page.check("#lines-from-one");
    expectEqual(
      await text(page, "#error-where"),
      `строка ${said + 1}, столбец ${Number(where[2]) + 1} (счёт с 1; система в сообщениях считает с 0).`,
      "the Errors pane from 1",
    );
    await page.uncheck("#lines-from-one");
    await page.click("#tab-console");
    const caretOn = async (needle) => {
      await page.evaluate((n) => {
        const a = document.getElementById("editor");
        a.focus();
        a.setSelectionRange(a.value.indexOf(n), a.value.indexOf(n));
      }, needle);
      await page.keyboard.press("Shift");
      return text(page, "#caret-place");
    };
    expect((await caretOn("new x")).startsWith("строка 1, столбец 1,"), "caret on the system's line 1");
    await run(page, "void main {\n new x;\n x = [1x^0];\n print x;\n}\n");
    await page.click("#tab-lexemes");
    const lineOf = (row) => text(page, `#lexeme-table tbody tr:nth-child(${row + 1}) td:nth-child(6)`);
    expectEqual(await lineOf(3), "1", "the lexeme new on line 1");
    await page.click("#tab-parse");
    await page.focus("#stepper");
    await page.keyboard.press("Home");
    expect((await text(page, "#step-reading")).endsWith("строка 0)"), "the stepper reads line 0");
    // The switch: editor lines from 1, everywhere at once.
    await page.check("#lines-from-one");
    expectEqual((await gutter())[0], "1", "the gutter from 1");
    expect((await text(page, "#step-reading")).endsWith("строка 1)"), "the stepper from 1");
    await page.click("#tab-lexemes");
    expectEqual(await lineOf(3), "2", "the lexeme table from 1");
    await page.click("#tab-code");
    const sources = await page.$$eval("#code-table tbody tr td:nth-child(4)", (tds) => tds.map((td) => td.textContent));
    expect(
      sources.some((s) => s.endsWith("(строка 4)")),
      "the listing from 1: " + sources.join(" | "),
    );
    expect(!sources.some((s) => s.endsWith("(строка 0)")), "no line 0 is left in the listing");
    expect((await caretOn("new x")).startsWith("строка 2, столбец 2,"), "the caret from 1");
    expect((await text(page, "#console")).includes("CLexeme_Creator Accept"), "the console stays as printed");
    await page.uncheck("#lines-from-one");
    expectEqual((await gutter())[0], "0", "back to the system's numbering");
    await page.click("#tab-console");
  });

  await check("input: a hint before the run, and the input statement that waited after it", async () => {
    await page.selectOption("#examples", "factorial.txt");
    expect(!(await page.isVisible("#input-hint")), "no hint with the example's input");
    await page.fill("#input", "");
    expect(await page.isVisible("#input-hint"), "a hint for an empty input box");
    await page.fill("#editor", "rem no input here\nvoid main {\n print [1x^0];\n}\n");
    expect(!(await page.isVisible("#input-hint")), "no hint for a program that does not read");
    const source = "void main {\n new x; new y;\n input x;\n input y;\n print x;\n}\n";
    await run(page, source, "[2x^0]\n");
    expect(await page.isVisible("#input-wait"), "the note on the input that waited");
    expect(
      (await text(page, "#input-wait")).includes("строке 3"),
      "names line 3: " + (await text(page, "#input-wait")),
    );
    expectEqual(await text(page, "#backdrop mark.error"), "input y;", "the statement lit in the editor");
  });

  await check("plain-text share links open, and a fragment that cannot be read says so", async () => {
    const program = "rem Квадрат\nvoid main {\n new x;\n input x;\n print x * x + x;\n}\n";
    const input = "[3x^1]\n";
    const link = `${pageUrl}#code=${encodeURIComponent(program)}&input=${encodeURIComponent(input)}&run=1`;
    const other = await openPage(context, link);
    expectEqual(await waitForRun(other), "done", "run state");
    expectEqual(await other.inputValue("#editor"), program, "program");
    expectEqual(await other.inputValue("#input"), input, "input");
    const native = runNative(binary, Buffer.from(program), Buffer.from(input));
    expectEqual(await other.textContent("#console"), consoleView(utf8.decode(native.stdout), ""), "console");
    // A link put into the address bar of the open page opens too.
    const second = "void main {\n print [2x^1];\n}\n";
    await other.evaluate(
      (f) => {
        location.hash = f;
      },
      "code=" + encodeURIComponent(second),
    );
    await other.waitForFunction((p) => document.getElementById("editor").value === p, second);
    await other.close();
    for (const [fragment, says] of [
      ["code=%E0%A4%A", "текст программы в ней испорчен"],
      ["program=%%%", "текст программы в ней испорчен"],
      ["program=_w", "текст программы в ней испорчен"], // bytes that are no UTF-8
      ["code=x&input=%ZZ", "ввод в ней испорчен"],
      ["run=1", "нет ни program=, ни code="],
    ]) {
      const bad = await openPage(context, pageUrl + "#" + fragment);
      expect(
        (await bad.textContent("#run-state")).includes(says),
        `#${fragment}: ${await bad.textContent("#run-state")}`,
      );
      expectEqual(await bad.inputValue("#examples"), "euclid.txt", `#${fragment}: the default example`);
      await bad.close();
    }
  });

  await check("the address of a hosted copy makes the share links, and is kept", async () => {
    await page.fill("#editor", "void main {\n}\n");
    await page.click("#share");
    expect(await page.isVisible("#share-local"), "a link from file:// is said to work here only");
    await page.fill("#share-base", "https://example.org/polytran/");
    await page.dispatchEvent("#share-base", "change");
    const link = await page.inputValue("#share-link");
    expect(link.startsWith("https://example.org/polytran/#program="), "the link names the copy: " + link);
    expect(!(await page.isVisible("#share-local")), "no warning with a copy set");
    const again = await openPage(context);
    expectEqual(await again.inputValue("#share-base"), "https://example.org/polytran/", "the setting is kept");
    await again.close();
    await page.fill("#share-base", "");
    await page.dispatchEvent("#share-base", "change");
  });

  await check("the status line follows the language switch", async () => {
    await run(page, example("euclid.txt"));
    expect(/^Готово за \d+ мс\.$/.test(await text(page, "#run-state")), "Russian");
    await page.click('[data-lang="en"]');
    expect(/^Done in \d+ ms\.$/.test(await text(page, "#run-state")), "English: " + (await text(page, "#run-state")));
    await page.click('[data-lang="ru"]');
  });

  await check("results are marked out of date after an edit, until the next run", async () => {
    await run(page, example("euclid.txt"));
    expect(!(await page.isVisible("#stale-note")), "fresh results");
    await page.click("#editor");
    await page.keyboard.press("End");
    await page.keyboard.type(" ");
    expect(await page.isVisible("#stale-note"), "an edit of the program");
    await page.click("#run");
    await waitForRun(page);
    expect(!(await page.isVisible("#stale-note")), "a new run");
    await page.click("#input");
    await page.keyboard.type("[1x^0]");
    expect(await page.isVisible("#stale-note"), "an edit of the input");
  });

  await check("the examples menu drops the example's name once the program is changed", async () => {
    await page.selectOption("#examples", "powers.txt");
    expectEqual(await page.inputValue("#examples"), "powers.txt", "the example chosen");
    await page.click("#editor");
    await page.keyboard.type("rem ");
    expectEqual(await page.inputValue("#examples"), "", "the menu after an edit");
  });

  await check(
    "accessibility of the new states: stopped, out of date, the hints, the share box, on a phone",
    async () => {
      const axeSource = join(dirname(fileURLToPath(import.meta.url)), "node_modules", "axe-core", "axe.min.js");
      await page.addScriptTag({ path: axeSource });
      const problems = [];
      const audit = async (where) => {
        const found = await page.evaluate(async () => {
          const result = await window.axe.run(document);
          return result.violations
            .concat(result.incomplete.filter((v) => v.id !== "color-contrast"))
            .filter((v) => v.impact === "serious" || v.impact === "critical")
            .map((v) => `${v.impact} ${v.id} at ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
        });
        for (const f of found) problems.push(`${where}: ${f}`);
      };
      await startRun(page, endless);
      await page.waitForFunction(() => document.getElementById("console").textContent.includes("Debug Start"));
      await page.click("#stop");
      await waitForRun(page, 3000);
      await page.fill("#editor", "void main {\n new x;\n input x;\n}\n");
      await page.fill("#input", "");
      await page.click("#share");
      await page.check("#lines-from-one");
      expect(await page.isVisible("#stale-note"), "out of date");
      expect(await page.isVisible("#input-hint"), "the input hint");
      expect(await page.isVisible("#console-note"), "the stopped note");
      await audit("desktop");
      await page.click('[data-lang="en"]');
      await page.setViewportSize({ width: 390, height: 844 });
      await audit("English, phone");
      await page.click('[data-lang="ru"]');
      await page.setViewportSize({ width: 1366, height: 900 });
      await page.uncheck("#lines-from-one");
      expect(problems.length === 0, "violations: " + problems.join("; "));
    },
  );

  await check("no script error on the page", async () => {
    expectEqual(page.errors.join("; "), "", "page errors");
  });
} finally {
  await browser.close();
}
finish("console and state");
