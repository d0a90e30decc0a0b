// The Parse pane's production, the Tree pane and the Grammar pane in
// Chromium, against the tree that the native build writes with --tree for
// the same program: every example and failing parses.
//
//   node tests/web/tree.mjs NATIVE_BINARY SITE_DIR
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";
import { axeProblems, check, exampleCases, expect, expectEqual, finish } from "./harness.mjs";

const [binary, site] = process.argv.slice(2);
if (!binary || !site) {
  console.error("usage: tree.mjs NATIVE_BINARY SITE_DIR");
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageUrl = pathToFileURL(resolve(site, "index.html")).href;

const cases = exampleCases(root).map((c) => ({
  name: "example " + c.name,
  source: c.source.toString("utf8"),
  input: c.input.toString("utf8"),
}));
// A handler that refuses (an undeclared name) and a terminal that does not match.
for (const name of ["parse-error-undeclared-variable", "parse-error-first-lexeme", "tree-parse-error"]) {
  const dir = join(root, "tests", "e2e", "cases", name);
  if (!existsSync(dir)) continue;
  cases.push({ name: "e2e " + name, source: readFileSync(join(dir, "input.txt"), "utf8"), input: "", refused: true });
}

// ---- The native tree: polytran --tree in a fresh folder.
function nativeDot(source, input) {
  const work = mkdtempSync(join(tmpdir(), "polytran-tree-"));
  try {
    writeFileSync(join(work, "input.txt"), source);
    const run = spawnSync(realpathSync(binary), ["--tree", "tree.dot", "input.txt"], {
      cwd: work,
      input,
      timeout: 30000,
    });
    if (run.error) throw run.error;
    return readFileSync(join(work, "tree.dot"), "utf8");
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Nodes by id with their attributes (labels unescaped) and children, left to right.
function readDot(dot) {
  const nodes = [];
  let result = "";
  for (const line of dot.split("\n")) {
    const edge = /^ {4}n(\d+) -> n(\d+);$/.exec(line);
    if (edge) {
      nodes[+edge[1]].children.push(+edge[2]);
      continue;
    }
    const r = /result="(\w+)"/.exec(line);
    if (r) result = r[1];
    const node = /^ {4}n(\d+) \[(.*)\];$/.exec(line);
    if (!node) continue;
    const a = { children: [] };
    for (const m of node[2].matchAll(/(\w+)=("(?:[^"\\]|\\.)*"|[^,]+)/g)) {
      a[m[1]] = m[2].startsWith('"') ? m[2].slice(1, -1).replace(/\\(.)/g, "$1") : m[2];
    }
    nodes[+node[1]] = a;
  }
  return { nodes, result };
}
// Node ids in preorder, left to right.
function preorder(nodes) {
  const out = [];
  const stack = [0];
  while (stack.length) {
    const id = stack.pop();
    out.push(id);
    for (let c = nodes[id].children.length - 1; c >= 0; --c) stack.push(nodes[id].children[c]);
  }
  return out;
}

// ---- The page.
async function runInPage(page, source, input) {
  await page.fill("#editor", source);
  await page.fill("#input", input);
  await page.evaluate(() => {
    document.body.dataset.state = "";
  });
  await page.click("#run");
  await page.waitForFunction(() => ["done", "failed"].includes(document.body.dataset.state));
  expectEqual(await page.evaluate(() => document.body.dataset.state), "done", "run state");
}
// Every row of the Tree pane, scrolled through: id -> {label, kind, state}.
async function treeRows(page) {
  return page.evaluate(async () => {
    const box = document.getElementById("tree-view");
    const rows = {};
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    for (box.scrollTop = 0; ; box.scrollTop += box.clientHeight / 2) {
      await frame();
      for (const row of box.querySelectorAll(".tree-row")) {
        const label = row.querySelector(".label, .code-link");
        rows[row.dataset.node] = {
          label: label.textContent,
          kind: ["nt", "t", "em"].find((k) => row.classList.contains(k)),
          state: ["done", "current", "pending", "failed"].find((k) => row.classList.contains(k)),
        };
      }
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) break;
    }
    return rows;
  });
}
async function goToStep(page, k) {
  await page.click("#tab-parse");
  await page.$eval(
    "#step-slider",
    (s, v) => {
      s.value = String(v);
      s.dispatchEvent(new Event("input"));
    },
    k + 1,
  );
}
// A program of n statements of 11 lexemes each, set as typing would set it
// (faster than typing), and run.
async function runLong(page, n) {
  const body = Array.from({ length: n }, (_, i) => `    a = a + [${i + 1}x^1] * (b - a);\n`).join("");
  await page.evaluate((text) => {
    const editor = document.getElementById("editor");
    editor.value = text;
    editor.dispatchEvent(new Event("input"));
    document.body.dataset.state = "";
  }, `void main {\n    new a; new b;\n${body}    print a;\n}\n`);
  await page.fill("#input", "");
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 60000 });
}
const stepOf = (text) => +/(\d+)\D+\d+/.exec(text)[1] - 1;

const browser = await launch();
try {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.body.dataset.ready === "true");

  for (const c of cases) {
    const { nodes, result } = readDot(nativeDot(c.source, c.input));
    const order = preorder(nodes);
    const expansions = nodes.filter((n) => n.step !== undefined);
    const byStep = [];
    for (const n of expansions) byStep[+n.step] = n;
    await runInPage(page, c.source, c.input);

    await check(c.name + ": the tree at the last step is the native --tree, node for node", async () => {
      expectEqual(result, c.refused ? "refused" : "accepted", "the native result");
      await page.click("#tab-tree");
      await page.focus("#tree-tools");
      await page.keyboard.press("End");
      expectEqual(await page.textContent("#tree-count"), `узлов: ${nodes.length}`, "the node count");
      const rows = await treeRows(page);
      expectEqual(Object.keys(rows).length, nodes.length, "the rows, every node open");
      for (const id of order) {
        const row = rows[id];
        expect(row, `node ${id} has a row`);
        expectEqual(row.label, nodes[id].label, `node ${id}'s label`);
        expectEqual(row.kind, { nonterminal: "nt", terminal: "t", code: "em" }[nodes[id].kind], `node ${id}'s kind`);
        if (nodes[id].state === "failed") expectEqual(row.state, "failed", `node ${id} marked failed`);
        else if (nodes[id].state === "pending") expectEqual(row.state, "pending", `node ${id} pending`);
      }
      expectEqual(
        Object.values(rows).filter((r) => r.state === "failed").length,
        c.refused ? 1 : 0,
        "the failing node marked",
      );
      // The leaves read left to right: the page's, the native tree's, and the lexemes matched in order.
      const matched = order.filter((id) => nodes[id].kind === "terminal" && nodes[id].lexeme !== undefined);
      expectEqual(
        matched.map((id) => rows[id].label).join(" "),
        matched.map((id) => nodes[id].label).join(" "),
        "the leaves",
      );
      expectEqual(
        matched.map((id) => nodes[id].lexeme).join(","),
        matched.map((_, i) => i).join(","),
        "lexemes 0, 1, …",
      );
      await page.click("#tab-lexemes");
      const lexemes = await page.$$eval("#lexeme-table tbody tr td:nth-child(2)", (tds) =>
        tds.map((td) => td.textContent),
      );
      expectEqual(
        matched.map((id) => rows[id].label).join(" "),
        lexemes.slice(0, matched.length).join(" "),
        "the leaves against the Lexemes pane",
      );
    });

    await check(c.name + ": the production shown at chosen steps", async () => {
      await page.click("#tab-parse");
      const n = +(await page.evaluate(() => document.getElementById("step-slider").max));
      const chosen = [0, Math.floor(n / 3), Math.floor((2 * n) / 3), n - 1];
      for (const k of chosen) {
        await goToStep(page, k);
        const shown = await page.textContent("#parse-production");
        if (byStep[k]) expectEqual(shown, byStep[k].label, `step ${k + 1}`);
        else expect(c.refused && k === n - 1 && !shown.includes("->"), `step ${k + 1}: a refusal shows no production`);
      }
      // A production whose first symbol is the lexeme that selected it has that symbol lit.
      const keyword = expansions.find((e) => /^K -> "(while|print|if|input)"/.test(e.label));
      if (keyword) {
        await goToStep(page, +keyword.step);
        const word = /^K -> ("\w+")/.exec(keyword.label)[1];
        expectEqual(await page.textContent("#parse-production mark.selected"), word, "the selected symbol");
      }
      // The attributes by name, as the native tree names them.
      const named = expansions.find((e) => e.attributes);
      if (named) {
        await goToStep(page, +named.step);
        const pairs = await page.$$eval("#parse-attributes tbody tr", (trs) =>
          trs.map((tr) => tr.children[0].textContent + "=" + tr.children[1].textContent),
        );
        expectEqual(pairs.join(" "), named.attributes, "the attributes by name");
      }
    });

    await check(c.name + ": the grammar's counts sum to the expansions, each as the native tree has it", async () => {
      await page.click("#tab-grammar");
      const counts = await page.$$eval("#grammar-table tr[data-production]", (trs) =>
        trs.map((tr) => ({ text: tr.children[0].textContent, count: tr.querySelector("[data-count]")?.dataset.count })),
      );
      const sum = counts.reduce((a, r) => a + (r.count === undefined ? 0 : +r.count), 0);
      expectEqual(sum, expansions.length, "the sum of the counts");
      await page.click("#tab-parse");
      const steps = +(await page.evaluate(() => document.getElementById("step-slider").max));
      expectEqual(sum, c.refused && !byStep[steps - 1] ? steps - 1 : steps, "the stepper's expansions");
      for (const r of counts.filter((x) => x.count !== undefined)) {
        expectEqual(+r.count, expansions.filter((e) => e.label === r.text).length, r.text);
      }
    });
  }

  await check("clicking a node moves the stepper to the step that expanded it, and lights its source", async () => {
    const c = cases.find((x) => x.name === "example euclid.txt");
    const { nodes } = readDot(nativeDot(c.source, c.input));
    await runInPage(page, c.source, c.input);
    await page.click("#tab-tree");
    await page.focus("#tree-tools");
    await page.keyboard.press("End");
    const id = nodes.findIndex((n) => n.label && n.label.startsWith('K -> "while"'));
    const target = nodes[id];
    await page.evaluate((id) => {
      const box = document.getElementById("tree-view");
      box.scrollTop = 0;
      return new Promise((done) => {
        const seek = () => {
          if (document.getElementById("tree-node-" + id) || box.scrollTop + box.clientHeight >= box.scrollHeight)
            return done();
          box.scrollTop += box.clientHeight / 2;
          requestAnimationFrame(seek);
        };
        seek();
      });
    }, id);
    await page.click(`#tree-node-${id} .label`);
    expectEqual(stepOf(await page.textContent("#tree-step-count")), +target.step, "the Tree pane's step");
    expect(await page.$eval(`#tree-node-${id}`, (r) => r.classList.contains("current")), "the node lit");
    const lit = await page.$$eval("#backdrop mark.strong", (ms) => ms.map((m) => m.textContent).join(""));
    expect(lit.startsWith("while") && lit.endsWith("}"), `the while statement lit in the editor: ${lit}`);
    await page.click("#tab-parse");
    expectEqual(stepOf(await page.textContent("#step-count")), +target.step, "the Parse pane's step");
    expectEqual(await page.textContent("#parse-production"), target.label, "the Parse pane's production");
    // Its code marker leads to the element in the Code pane.
    await page.click("#tab-tree");
    const element = nodes[target.children.find((ch) => nodes[ch].kind === "code")].element;
    await page.click(`#tree-node-${id} ~ .tree-row .code-link[data-element="${element}"]`);
    expect(!(await page.isHidden("#pane-code")), "the Code pane shown");
    expectEqual(await page.evaluate(() => document.activeElement.id), "code-" + element, "the element's row");
  });

  await check("the tree grows with the stepper and keeps to the keyboard", async () => {
    await page.click("#tab-tree");
    await page.focus("#tree-tools");
    await page.keyboard.press("Home");
    const first = await page.textContent("#tree-count");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    const later = await page.textContent("#tree-count");
    expect(+/\d+/.exec(later)[0] > +/\d+/.exec(first)[0], `${first} then ${later}`);
    expectEqual(await page.locator(".tree-row.current").count(), 1, "one node lit");
    // Collapse the root's first open child from the keyboard, then open it again.
    await page.focus("#tree-view");
    await page.keyboard.press("Home");
    const open = await page.$$eval(".tree-row", (rows) =>
      rows.findIndex((r, i) => i > 0 && r.getAttribute("aria-expanded") === "true"),
    );
    expect(open > 0, "an open node below the root");
    for (let i = 0; i < open; ++i) await page.keyboard.press("ArrowDown");
    const before = await page.locator(".tree-row").count();
    await page.keyboard.press("ArrowLeft");
    const collapsed = await page.locator(".tree-row").count();
    await page.keyboard.press("ArrowRight");
    expect(collapsed < before, `collapsing hides rows: ${before} then ${collapsed}`);
    expectEqual(await page.locator(".tree-row").count(), before, "expanding shows them again");
    await page.click("#tree-fit");
    expect(await page.locator(".tree-row.current").isVisible(), "Fit shows the node being expanded");
  });

  await check("a tree of more than 100,000 nodes draws only what is in view and steps at once", async () => {
    await runLong(page, 9000); // about 100,000 lexemes
    await page.click("#tab-tree");
    await page.focus("#tree-tools");
    const began = Date.now();
    await page.keyboard.press("End");
    const text = await page.textContent("#tree-count");
    const took = Date.now() - began;
    expect(+/\d+/.exec(text)[0] > 100000, text);
    expect(took < 3000, `the last step took ${took} ms`);
    const drawn = await page.locator(".tree-row").count();
    expect(drawn > 0 && drawn < 200, `${drawn} rows in the page`);
    await page.keyboard.press("Home");
    await page.$eval("#tree-view", (box) => {
      box.scrollTop = box.scrollHeight / 2;
    });
    await page.waitForTimeout(50);
    expect((await page.locator(".tree-row").count()) > 0, "rows in the middle");
  });

  await check("a program longer than the page's tree says so, and its other panes stay", async () => {
    await runLong(page, 14000); // about 154,000 lexemes
    await page.click("#tab-tree");
    expect((await page.textContent("#tree-note")).includes("150 000"), await page.textContent("#tree-note"));
    expect(await page.isHidden("#tree-view"), "no tree drawn");
    await page.click("#tab-parse");
    expect(await page.isHidden("#parse-production"), "no production without the tree");
    expectEqual(
      await page.textContent("#step-count"),
      "Шаг 1 из " + (await page.getAttribute("#step-slider", "max")),
      "the stepper",
    );
  });

  await check("the panes in English", async () => {
    const c = cases.find((x) => x.name === "example euclid.txt");
    await runInPage(page, c.source, c.input);
    await page.click('[data-lang="en"]');
    await page.click("#tab-tree");
    expect(/^\d+ nodes$/.test(await page.textContent("#tree-count")), "the node count in English");
    expectEqual(await page.textContent("#tab-grammar"), "Grammar", "the Grammar tab");
    await page.click('[data-lang="ru"]');
  });

  await check("what selects a production reads in the page's language, in the Grammar and the Parse pane", async () => {
    const c = cases.find((x) => x.name === "example euclid.txt");
    const { nodes } = readDot(nativeDot(c.source, c.input));
    await runInPage(page, c.source, c.input);
    const selections = async () => {
      await page.click("#tab-grammar");
      return page.$$eval("#grammar-table td.selects", (tds) => tds.map((td) => td.textContent));
    };
    const ru = await selections();
    await page.click('[data-lang="en"]');
    const en = await selections();
    await page.click('[data-lang="ru"]');
    // The quoted terminals, ID and CONST are the language's own; every other word is the page's.
    const symbols = /"[^"]*"|\b(?:ID|CONST)\b/g;
    const terminals = (s) => (s.match(symbols) || []).join(" ");
    const words = (s) => s.replace(symbols, "");
    const latin = ru.filter((s) => /[A-Za-z]/.test(words(s)));
    expect(latin.length === 0, "left in English: " + latin.join(" | "));
    const cyrillic = en.filter((s) => !/^[\x20-\x7e]*$/.test(s) || s.includes("selection:"));
    expect(cyrillic.length === 0, "not the table's English: " + cyrillic.join(" | "));
    expectEqual(ru.map(terminals).join(" | "), en.map(terminals).join(" | "), "the terminals in both languages");
    for (const [english, russian] of [
      ["the start of every parse", "начало каждого разбора"],
      ["end of text", "конец текста"],
    ]) {
      expectEqual(ru[en.indexOf(english)], russian, `"${english}" in Russian`);
    }
    // The Parse pane at the expansion of main, and again after the language changes.
    const main = nodes.find(
      (n) => n.step !== undefined && /^S -> \{start_function L1\} \{label a1\} "void" "main"/.test(n.label),
    );
    expect(main, "main is expanded");
    await goToStep(page, +main.step);
    expectEqual(await page.textContent("#parse-selects"), '"void", следом "main"', "the Parse pane in Russian");
    await page.click('[data-lang="en"]');
    expectEqual(await page.textContent("#parse-selects"), '"void", next "main"', "the Parse pane in English");
    await page.click('[data-lang="ru"]');
  });

  await check("accessibility: the three panes in both languages and on a phone, the attributes open", async () => {
    await page.addScriptTag({
      path: join(dirname(fileURLToPath(import.meta.url)), "node_modules", "axe-core", "axe.min.js"),
    });
    const c = cases.find((x) => x.name === "example euclid.txt");
    await runInPage(page, c.source, c.input);
    const problems = [];
    const audit = async (where) => {
      const found = await axeProblems(page);
      for (const f of found) problems.push(`${where}: ${f}`);
    };
    for (const [lang, width] of [
      ["ru", 1366],
      ["en", 1366],
      ["ru", 390],
    ]) {
      await page.setViewportSize({ width, height: 844 });
      await page.click(`[data-lang="${lang}"]`);
      await goToStep(page, 20);
      await page.click("#parse-attributes-box summary");
      await audit(`${lang} ${width}, parse`);
      await page.click("#parse-attributes-box summary");
      for (const pane of ["tree", "grammar"]) {
        await page.click("#tab-" + pane);
        await audit(`${lang} ${width}, ${pane}`);
      }
      // On a phone nothing of the panes runs off the page's width.
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      expect(wide <= width, `${lang} ${width}: the page is ${wide} px wide`);
    }
    await page.setViewportSize({ width: 1366, height: 900 });
    await page.click('[data-lang="ru"]');
    expect(problems.length === 0, "violations: " + problems.join("; "));
  });

  await check("no page errors", () => expectEqual(errors.join("; "), "", "page errors"));
} finally {
  await browser.close();
}
finish("tree");
