// The Run pane in a real browser, as a student uses it: every example and the
// end-to-end cases that fail at run time, run in the page opened from
// file://, stepped with the pane's own controls (the keys, the slider, step
// over and out, a breakpoint set in the Code pane, the moves to print and
// input), and at every step reached what the pane shows (the element, the
// stack's depth and top) read back from the DOM against the native build's
// --trace line of that step.  Then predict mode and its shared link, the
// record's budget, and the time a step takes to come.
//
//   node tests/web/runpane.mjs NATIVE_BINARY SITE_DIR
import { existsSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";
import {
  check,
  e2eCase,
  exampleCases,
  expect,
  expectEqual,
  finish,
  nativeTraceLines,
  openPage as openPageAt,
} from "./harness.mjs";

const [binary, site] = process.argv.slice(2);
if (!binary || !site) {
  console.error("usage: runpane.mjs NATIVE_BINARY SITE_DIR");
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageUrl = pathToFileURL(resolve(site, "index.html")).href;
const utf8 = new TextDecoder("utf-8");

const cases = exampleCases(root);
const casesDir = join(root, "tests", "e2e", "cases");
for (const name of readdirSync(casesDir)
  .filter((f) => /^run-.*-error$/.test(f) && existsSync(join(casesDir, f, "input.txt")))
  .sort())
  cases.push(e2eCase(root, name));

// The native trace: its lines split into fields, and whether it is whole.
function nativeTrace(source, input) {
  const lines = nativeTraceLines(binary, source, input);
  const complete = lines.length === 0 || !lines[lines.length - 1].startsWith("#");
  return { steps: (complete ? lines : lines.slice(0, -1)).map((l) => l.split("\t")), complete, last: lines.at(-1) };
}

// ---- The page.
// The page, ready (at the playground unless another url is given).
const openPage = (context, url = pageUrl) => openPageAt(context, url);
async function runInPage(page, c) {
  await page.fill("#editor", utf8.decode(c.source));
  await page.fill("#input", utf8.decode(c.input));
  await page.evaluate(() => {
    document.body.dataset.state = "";
  });
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 60000 });
  await page.click("#tab-run");
}
// Waits until the counter reads "k / n" with n as given; returns k.
async function stepShown(page, n, k) {
  await page.waitForFunction(
    ([n, k]) => {
      const m = /^(\d+) \/ (\d+)$/.exec(document.getElementById("run-step").textContent);
      return m && Number(m[2]) === n && (k === undefined || Number(m[1]) === k) && !document.body.dataset.runBusy;
    },
    [n, k],
    { timeout: 10000 },
  );
  // The rest of the pane is drawn with the counter.
  return Number((await page.textContent("#run-step")).split(" / ")[0]);
}
// What the pane shows of its step: element, stack depth and top.
async function shown(page) {
  return page.evaluate(() => {
    const m = /^#(\d+)/.exec(document.getElementById("run-element").textContent);
    const boxes = [...document.querySelectorAll("#run-stack li")];
    const values = boxes.filter((b) => !b.classList.contains("popped") && !b.classList.contains("empty"));
    const text = (b) => b.firstChild.textContent;
    return { element: m ? Number(m[1]) : -1, depth: values.length, top: values.length ? text(values[0]) : "" };
  });
}
async function expectStep(page, trace, k, what) {
  const got = await shown(page);
  if (k === 0) {
    expectEqual(got.element, -1, `${what}: step 0's element`);
    return;
  }
  const line = trace.steps[k - 1];
  expectEqual(got.element, Number(line[1]), `${what}: step ${k}'s element`);
  expectEqual(got.depth, Number(line[3]), `${what}: step ${k}'s stack depth`);
  expectEqual(got.top, line[4], `${what}: step ${k}'s top`);
}
async function slideTo(page, k) {
  await page.evaluate((k) => {
    const s = document.getElementById("run-slider");
    s.value = String(k);
    s.dispatchEvent(new Event("input"));
  }, k);
}

// Moves the slider to step k and times, in the page, how long the pane takes
// to show it (until the counter reads k and no step is on its way), and of
// that the engine's answer and the drawing (the pane's own measures).
async function slideTimed(page, k) {
  return page.evaluate(
    (k) =>
      new Promise((done) => {
        performance.clearMeasures();
        const began = performance.now();
        const shownNow = () =>
          !document.body.dataset.runBusy && document.getElementById("run-step").textContent.startsWith(k + " /");
        const watch = new MutationObserver(() => {
          if (!shownNow()) return;
          watch.disconnect();
          const shown = performance.now() - began;
          const sum = (name) => performance.getEntriesByName(name).reduce((a, e) => a + e.duration, 0);
          done({ shown, answer: sum("run-answer"), drawn: sum("run-drawn") });
        });
        watch.observe(document.body, { attributes: true, childList: true, subtree: true, characterData: true });
        // A step that never comes is found by the wait after this.
        setTimeout(() => {
          watch.disconnect();
          done({ shown: NaN, answer: NaN, drawn: NaN });
        }, 10000);
        const s = document.getElementById("run-slider");
        s.value = String(k);
        s.dispatchEvent(new Event("input"));
      }),
    k,
  );
}

// The calls active after each step, from the trace's calls and returns.
function depths(trace) {
  let d = 0;
  return [0].concat(
    trace.steps.map((f) => {
      const change = f[6] || "";
      if (/(^| )call \S+ from \d+/.test(change)) d++;
      if (/(^| )return from /.test(change)) d--;
      return d;
    }),
  );
}

const { context, close } = await launch();
try {
  const page = await openPage(context);

  for (const c of cases) {
    const trace = nativeTrace(c.source, c.input);
    const n = trace.steps.length;
    await check(`${c.name}: first, middle and last steps, and back from the end, as --trace has them`, async () => {
      await runInPage(page, c);
      // A failed run opens at its failing step (the last kept, when the
      // record ends before it), another at step 0.
      const failed = /failed/.test(trace.complete ? trace.steps[n - 1][6] || "" : trace.last);
      const at = await stepShown(page, n);
      expectEqual(at, failed ? n : 0, "the step the pane opens at");
      await page.focus("#run-stepper");
      await page.keyboard.press("Home");
      await stepShown(page, n, 0);
      await expectStep(page, trace, 0, c.name);
      await page.keyboard.press("ArrowRight");
      await stepShown(page, n, 1);
      await expectStep(page, trace, 1, c.name);
      const middle = n >> 1;
      await slideTo(page, middle);
      await stepShown(page, n, middle);
      await expectStep(page, trace, middle, c.name);
      await page.keyboard.press("End");
      await stepShown(page, n, n);
      await expectStep(page, trace, n, c.name);
      if (trace.complete) {
        expectEqual(
          await page.textContent("#run-console"),
          await page.textContent("#console"),
          "the console at the last step, as the page's console shows it",
        );
      }
      for (let k = n - 1; k >= Math.max(0, n - 6); --k) {
        await page.click("#run-prev");
        await stepShown(page, n, k);
        await expectStep(page, trace, k, c.name + " backwards");
      }
    });
  }

  // ---- The moves the engine finds, on a program with calls and recursion.
  const factorial = cases.find((c) => c.name === "factorial.txt");
  const trace = nativeTrace(factorial.source, factorial.input);
  const n = trace.steps.length;
  const depth = depths(trace);
  await check("step over a call and step out of a function land where --trace says", async () => {
    await runInPage(page, factorial);
    await stepShown(page, n);
    // The first step whose next step is a call.
    const before = trace.steps.findIndex((f) => /^call /.test(f[6] || ""));
    expect(before > 0, "factorial calls");
    await slideTo(page, before);
    await stepShown(page, n, before);
    await page.click("#run-over");
    const overAt = depth.findIndex((d, j) => j > before && d <= depth[before]);
    await stepShown(page, n, overAt);
    await expectStep(page, trace, overAt, "after step over");
    expect(overAt > before + 10, "step over ran the whole recursion");
    // Into the calls three deep, then out of the innermost.
    const inner = depth.findIndex((d) => d === 3);
    await slideTo(page, inner + 2);
    await stepShown(page, n, inner + 2);
    await page.click("#run-out");
    const outAt = depth.findIndex((d, j) => j > inner + 2 && d < 3);
    await stepShown(page, n, outAt);
    await expectStep(page, trace, outAt, "after step out");
    expect(/return from fact/.test(trace.steps[outAt - 1][6]), "step out stops at the return");
  });

  await check("a breakpoint set in the Code pane, forwards and back; the runs per element", async () => {
    await page.click("#tab-code");
    const element = Number(trace.steps[n >> 1][1]);
    await page.waitForSelector("#code-table td.runs");
    const hits = trace.steps.map((f, i) => (Number(f[1]) === element ? i + 1 : 0)).filter((i) => i);
    const runs = await page.textContent(`#code-${element} td.runs > span`);
    expectEqual(runs, String(hits.length), "the runs shown for the element");
    const total = await page.evaluate(() =>
      [...document.querySelectorAll("#code-table td.runs > span")].reduce((s, e) => s + Number(e.textContent), 0),
    );
    expectEqual(total, n, "the runs of all elements add up to the steps");
    // A click on a row sets one, another clears it; the row's dot does the same.
    const other = Number(trace.steps[0][1]);
    for (const pressed of ["true", "false"]) {
      await page.click(`#code-${other} td:first-child`);
      expectEqual(await page.getAttribute(`#code-${other} button.breakpoint`, "aria-pressed"), pressed, "a row click");
    }
    await page.click(`#code-${element} button.breakpoint`);
    expectEqual(await page.getAttribute(`#code-${element} button.breakpoint`, "aria-pressed"), "true", "set");
    await page.click("#tab-run");
    await page.focus("#run-stepper");
    await page.keyboard.press("Home");
    await stepShown(page, n, 0);
    await page.click("#run-break-on");
    await stepShown(page, n, hits[0]);
    await expectStep(page, trace, hits[0], "at the breakpoint");
    await page.click("#run-break-on");
    await stepShown(page, n, hits[1] ?? n);
    await page.keyboard.press("End");
    await stepShown(page, n, n);
    await page.click("#run-break-back");
    await stepShown(page, n, hits.at(-1) === n ? hits.at(-2) : hits.at(-1));
    expect(
      (await page.getAttribute(`#code-${element}`, "class")).includes("current"),
      "the element is lit in the Code pane",
    );
    // The Code pane opened again shows the lit element.
    await page.keyboard.press("End");
    await stepShown(page, n, n);
    await page.click("#tab-code");
    const last = Number(trace.steps[n - 1][1]);
    expect(await page.$eval(`#code-${last}`, (tr) => tr.classList.contains("current")), "the last element lit");
    const inView = await page.$eval(`#code-${last}`, (tr) => {
      const box = tr.closest(".table-box").getBoundingClientRect(),
        row = tr.getBoundingClientRect();
      return row.top >= box.top && row.bottom <= box.bottom;
    });
    expect(inView, "the lit element is scrolled into view");
    await page.click("#tab-run");
  });

  await check("a click in the editor's gutter sets a breakpoint at its line's first element", async () => {
    await runInPage(page, factorial);
    await stepShown(page, n);
    await page.click("#tab-code");
    await page.waitForSelector("#code-table td.runs");
    const element = Number(trace.steps[n >> 1][1]);
    // The Code pane gives the line as Lexem.txt does, counted from 0.
    const dumpLine = Number(/\(строка (\d+)\)/.exec(await page.textContent(`#code-${element} td:nth-child(4)`))[1]);
    const line = dumpLine + 1;
    const firstOfLine = await page.evaluate((dumpLine) => {
      const rows = [...document.querySelectorAll("#code-table tbody tr")];
      return rows.findIndex((tr) => tr.children[3].textContent.endsWith(`(строка ${dumpLine})`));
    }, dumpLine);
    // The line scrolled to the top of the editor, and its number clicked.
    const y = await page.evaluate((line) => {
      const area = document.getElementById("editor"),
        gutter = document.getElementById("gutter");
      const h = parseFloat(getComputedStyle(area).lineHeight);
      area.scrollTop = (line - 1) * h;
      area.dispatchEvent(new Event("scroll"));
      const top = gutter.getBoundingClientRect().top + parseFloat(getComputedStyle(gutter).paddingTop);
      return top + (line - 1) * h - area.scrollTop + h / 2;
    }, line);
    const box = await page.locator("#gutter").boundingBox();
    await page.mouse.click(box.x + box.width / 2, y);
    const pressed = await page.$$eval('#code-table button.breakpoint[aria-pressed="true"]', (bs) =>
      bs.map((b) => Number(b.closest("tr").id.slice(5))),
    );
    expectEqual(pressed.join(","), String(firstOfLine), "the breakpoint set");
    expectEqual(await page.locator(".run-gutter-marks span").count(), 1, "the dot in the gutter");
    const dot = await page.locator(".run-gutter-marks span").boundingBox();
    expect(dot.y <= y && y <= dot.y + dot.height, `the dot beside the line clicked (${dot.y}, ${y})`);
    await page.click("#tab-run");
    await page.focus("#run-stepper");
    await page.keyboard.press("Home");
    await stepShown(page, n, 0);
    await page.click("#run-break-on");
    const hit = trace.steps.findIndex((f) => Number(f[1]) === firstOfLine) + 1;
    expect(hit > 0, "the line's first element runs");
    await stepShown(page, n, hit);
    await expectStep(page, trace, hit, "at the gutter's breakpoint");
  });

  await check("the moves to print and input, and the console and input read as they stood", async () => {
    const print = trace.steps.findIndex((f) => /(^| )print \[/.test(f[6] || "")) + 1;
    const input = trace.steps.findIndex((f) => /(^| )input \[/.test(f[6] || "")) + 1;
    expect(print > 0 && input > 0, "factorial prints and reads");
    await page.focus("#run-stepper");
    await page.keyboard.press("Home");
    await stepShown(page, n, 0);
    await page.click("#run-input-on");
    await stepShown(page, n, input);
    await expectStep(page, trace, input, "at the input");
    expectEqual((await page.textContent("#run-read")).trim(), "[5 x^0]", "the input read");
    const before = await page.textContent("#run-console");
    expect(!before.includes("Вывод"), "nothing printed yet");
    // The progress figures as a terminal leaves them: the last one, on the
    // line of the stage's banner.
    expect(!before.includes("\r"), "no carriage return left on the console");
    expect(/^100% {2}CLexical_Analyzer Accept$/m.test(before), `the lexer's last figure and banner:\n${before}`);
    expect(
      (await page.textContent("#console")).startsWith(before),
      "the console as it stood, a beginning of the whole",
    );
    await page.click("#run-print-on");
    await stepShown(page, n, print);
    await expectStep(page, trace, print, "at the print");
    expect((await page.textContent("#run-console")).endsWith("Вывод : [120 x^0]\n"), "the print on the console");
    await page.keyboard.press("End");
    await page.click("#run-print-back");
    await stepShown(page, n, print);
  });

  await check("predict mode accepts the right answer and refuses a wrong one, and keeps the score", async () => {
    const euclid = cases.find((c) => c.name === "euclid.txt");
    const et = nativeTrace(euclid.source, euclid.input);
    const en = et.steps.length;
    await runInPage(page, euclid);
    await stepShown(page, en, 0);
    await page.check("#run-predict");
    // Step 6 pushes a constant; its top is asked after step 5.
    await slideTo(page, 5);
    await stepShown(page, en, 5);
    await page.click("#run-next");
    await page.waitForFunction(() => !document.getElementById("predict-answer").disabled);
    expect((await page.textContent("#predict-question")).includes("6"), "asks about element 6");
    expectEqual((await shown(page)).element, 5, "the next state stays hidden");
    await page.fill("#predict-answer", "[x^2 + 3x + 2]");
    await page.click("#predict-check");
    await stepShown(page, en, 6);
    await page.waitForFunction(() => document.getElementById("predict").dataset.verdict === "right");
    await expectStep(page, et, 6, "after the right answer");
    // Step 7 stores: the stack is left empty; a value is wrong.
    await page.waitForFunction(() => !document.getElementById("predict-answer").disabled);
    await page.fill("#predict-answer", "[1x^2]");
    await page.click("#predict-check");
    await stepShown(page, en, 7);
    await page.waitForFunction(() => document.getElementById("predict").dataset.verdict === "wrong");
    expectEqual(await page.textContent("#predict-score"), "Счёт: 1 из 2", "the score");
    // A jump: the element that runs next is asked (step 18's ij_20 goes to 20).
    await slideTo(page, 18);
    await stepShown(page, en, 18);
    await page.click("#run-next");
    await page.waitForFunction(() => !document.getElementById("predict-answer").disabled);
    await page.fill("#predict-answer", "20");
    await page.click("#predict-check");
    await stepShown(page, en, 19);
    await page.waitForFunction(() => document.getElementById("predict").dataset.verdict === "right");
    // The link opens the exercise at the step shown, in predict mode.
    await page.click("#share");
    const link = await page.inputValue("#share-link");
    expect(link.includes("&mode=predict&step=19"), "the link names the mode and the step: " + link.slice(-40));
    await page.uncheck("#run-predict");
    const other = await openPage(context, link);
    await stepShown(other, en, 19);
    expectEqual(await other.getAttribute("#tab-run", "aria-selected"), "true", "the Run pane opens");
    expect(await other.isVisible("#predict"), "in predict mode");
    await other.close();
    // So does a plain link written by hand.
    const plain =
      link.replace(/#.*$/, "") +
      "#code=" +
      encodeURIComponent(utf8.decode(euclid.source)) +
      "&input=" +
      encodeURIComponent(utf8.decode(euclid.input)) +
      "&mode=predict&step=19";
    const third = await openPage(context, plain);
    await stepShown(third, en, 19);
    expectEqual(await third.getAttribute("#tab-run", "aria-selected"), "true", "a plain link: the Run pane opens");
    expect(await third.isVisible("#predict"), "a plain link: in predict mode");
    await third.close();
  });

  await check("the variables by block: an inner a over the outer one, which is marked hidden", async () => {
    const source = [
      "void main {",
      "    new a; new k;",
      "    a = [1x^0];",
      "    while (k < [1x^0]) {",
      "        new a;",
      "        a = [2x^0];",
      "        print a;",
      "        k = k + [1x^0];",
      "    }",
      "    print a;",
      "}",
      "",
    ].join("\n");
    const c = { name: "shadowing", source: new TextEncoder().encode(source), input: new Uint8Array() };
    const st = nativeTrace(c.source, c.input);
    const inner = st.steps.findIndex((f) => /(^| )print \[2 x\^0\]/.test(f[6] || "")) + 1;
    expect(inner > 0, "the inner a is printed");
    await runInPage(page, c);
    await stepShown(page, st.steps.length);
    await slideTo(page, inner);
    await stepShown(page, st.steps.length, inner);
    await expectStep(page, st, inner, "shadowing");
    // Rows top first: the while's block (line 3, as the page counts lines
    // unless told to count them from 1) with the inner a, then main's
    // (line 0) with k and the outer a, hidden.
    const rows = await page.$$eval("#run-vars tr", (trs) =>
      trs.map((tr) => ({
        head: tr.classList.contains("run-block"),
        shadowed: tr.classList.contains("shadowed"),
        cells: [...tr.children].map((td) => td.textContent),
      })),
    );
    const heads = rows.filter((r) => r.head).map((r) => r.cells[0]);
    expectEqual(heads.join(" | "), "блок со строки 3 | блок со строки 0", "the blocks, the inner first");
    const names = rows.filter((r) => !r.head).map((r) => r.cells.slice(0, 3).join(" "));
    expectEqual(names.join(" | "), "a @2 [2 x^0] | k @1 [] | a @0 [1 x^0]", "the variables under their blocks");
    const hidden = rows.filter((r) => r.shadowed).map((r) => r.cells[1]);
    expectEqual(hidden.join(" "), "@0", "only the outer a is hidden");
    expect(
      rows.indexOf(rows.find((r) => r.cells[1] === "@2")) <
        rows.indexOf(rows.find((r) => r.cells[0] === "блок со строки 0")),
      "the inner a above the outer block",
    );
  });

  await check(
    "a run past the budget says how many steps the record holds; any step comes in under 100 ms",
    async () => {
      const c = e2eCase(root, "trace-budget-loop");
      const bt = nativeTrace(c.source, c.input);
      expect(!bt.complete, "the native trace is cut too");
      await runInPage(page, c);
      const bn = bt.steps.length;
      await stepShown(page, bn);
      const note = await page.textContent("#run-note");
      const ran = /of (\d+):/.exec(bt.last)[1];
      expect(note.includes(String(bn)) && note.includes(ran), "the note: " + note);
      const times = [];
      for (const k of [bn, 1, 777777, 4097, bn - 1, 123456]) {
        times.push(await slideTimed(page, k));
        await stepShown(page, bn, k);
        await expectStep(page, bt, k, "budget loop");
      }
      const ms = (key) => times.map((t) => t[key].toFixed(1)).join(", ");
      console.log(`     steps of a ${bn}-step record shown in ${ms("shown")} ms`);
      console.log(`     of which the engine's answer ${ms("answer")} ms, the drawing ${ms("drawn")} ms`);
    },
  );

  await check(
    "the run once more, recorded, leaves the console and the stages of the run shown as they were",
    async () => {
      const c = cases.find((x) => x.name === "euclid.txt");
      const trace = nativeTrace(c.source, c.input);
      const other = await openPage(context);
      await other.fill("#editor", utf8.decode(c.source));
      await other.fill("#input", utf8.decode(c.input));
      await other.click("#tab-console");
      await other.click("#run");
      await other.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 60000 });
      await other.click("#tab-lexemes");
      const before = await other.evaluate(() => ({
        console: document.getElementById("console").textContent,
        lexemes: document.getElementById("pane-lexemes").textContent,
      }));
      expect(before.console.length > 0 && before.lexemes.length > 0, "the run shows its console and lexemes");
      await other.click("#tab-run");
      await stepShown(other, trace.steps.length);
      await slideTo(other, trace.steps.length);
      await stepShown(other, trace.steps.length, trace.steps.length);
      await other.click("#tab-lexemes");
      const after = await other.evaluate(() => ({
        console: document.getElementById("console").textContent,
        lexemes: document.getElementById("pane-lexemes").textContent,
      }));
      expectEqual(after.console, before.console, "the console");
      expectEqual(after.lexemes, before.lexemes, "the Lexemes pane");
      expectEqual(other.errors.join("; "), "", "errors on the page");
      await other.close();
    },
  );

  await check("the pane in English, on a phone, without errors on the page", async () => {
    await page.click('[data-lang="en"]');
    expectEqual(await page.textContent("#tab-run"), "Run", "the tab");
    await page.click('[data-lang="ru"]');
    await page.setViewportSize({ width: 390, height: 844 });
    const wide = await page.evaluate(() => document.getElementById("pane-run").scrollWidth);
    const room = await page.evaluate(() => document.getElementById("pane-run").clientWidth);
    expect(wide <= room + 1, `the pane fits the phone (${wide} > ${room})`);
    await page.setViewportSize({ width: 1366, height: 900 });
    expectEqual(page.errors.join("; "), "", "errors on the page");
  });
} finally {
  await close();
}
finish("runpane");
