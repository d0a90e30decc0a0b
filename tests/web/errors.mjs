// The Errors pane in a real browser: for a failure of each kind (lexical, each
// translation error, run-time, input) the message as the native build prints
// it, its line and column, the characters lit, the guide's entry for it and
// the link that opens that entry; the character a lexical error found wrong
// named; the lexeme awaited and the hints for the usual slips of a
// translation, pointing where the fix goes.
//
//   node tests/web/errors.mjs NATIVE_BINARY SITE_DIR
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";
import { check, expect, expectEqual, finish } from "./harness.mjs";
import { runNative } from "./native.mjs";

const [binary, site] = process.argv.slice(2);
if (!binary || !site) {
  console.error("usage: errors.mjs NATIVE_BINARY SITE_DIR");
  process.exit(2);
}
const pageUrl = pathToFileURL(resolve(site, "index.html")).href;
const utf8 = new TextDecoder("utf-8");

// The message blocks of a guide page by anchor: the text of each entry's block.
function guideEntries(lang) {
  const html = readFileSync(resolve(site, `guide.${lang}.html`), "utf8");
  const entries = {};
  const block = /<div class="entry" id="(message-\d+)"><pre class="message"><code>([\s\S]*?)<\/code><\/pre><\/div>/g;
  for (let m; (m = block.exec(html));)
    entries[m[1]] = m[2]
      .replace(/&lt;/g, "<")
      .replace(/&gt;/g, ">")
      .replace(/&quot;/g, '"')
      .replace(/&amp;/g, "&");
  return entries;
}
const guide = { ru: guideEntries("ru"), en: guideEntries("en") };

// Cases: the program and input, the stage, the line and column of the place
// (null: the message names none), the characters lit in the editor, the
// beginnings of the guide's message blocks that explain it, in order, and
// for input, the line and column of the input statement that waited.
const cases = [
  {
    name: "lexical: a Cyrillic letter",
    source: "void main { new а; }",
    stage: "лексический анализ",
    where: [0, 16],
    lit: "а",
    entries: ["не верна лексема"],
  },
  {
    name: "lexical: a constant read wrong",
    source: "void main {\n  new a;\n  a = [3-];\n}",
    stage: "лексический анализ",
    where: [2, 6],
    lit: "[3-]",
    entries: ["не верна лексема", " Ошибка ввода или чтения константы, не верный коэфициент"],
  },
  {
    name: "translation error 0: an unexpected terminal",
    source: "void main {\n  new a\n  a = [1x^0];\n}",
    stage: "трансляция",
    where: [2, 2],
    lit: "a",
    entries: [
      "неверная последовательность лексем, после лексемы\n<лексема-до>\nнедолжна идти лексема :\n<лексема>\nскорей всего должна идти :\n<ожидание>",
    ],
  },
  {
    name: "translation error 0: no production",
    source: "void main { break; }",
    stage: "трансляция",
    where: [0, 12],
    lit: "break",
    entries: [
      "неверная последовательность лексем, после лексемы\n<лексема-до>\nнедолжна идти лексема :\n<лексема>\nскорей всего должна идти :\nнет вариантов",
    ],
  },
  {
    name: "translation error 2",
    source: "void main { x = [1x^0]; }",
    stage: "трансляция",
    where: [0, 12],
    lit: "x",
    entries: ["\nне обьявленная переменная :"],
  },
  {
    name: "translation error 3",
    source: "init f(new);\ninit f(new);\nvoid f(a) { }\nvoid main { }",
    stage: "трансляция",
    where: [1, 7],
    lit: "new",
    entries: ["\nдвойная инициализация функции :"],
  },
  {
    name: "translation error 4",
    source: "void main { new a; call f(a); }",
    stage: "трансляция",
    where: [0, 27],
    lit: ")",
    entries: ["\nне обьявленная функция"],
  },
  {
    name: "translation error 5",
    source: "void main { new a; new a; }",
    stage: "трансляция",
    where: [0, 19],
    lit: "new",
    entries: ["\nПовторное обьявление переменной"],
  },
  {
    name: "translation error 6",
    source: "void main { goto nowhere; }",
    stage: "трансляция",
    entries: ["\nОператор GOTO переходит к метке"],
  },
  {
    name: "translation error 100",
    source: "init f(new);\nvoid main { new a; call f(a); }",
    stage: "трансляция",
    entries: ["\nне известная ошибка"],
  },
  {
    name: "translation: main declared",
    source: "init main(new);\nvoid main { }",
    stage: "трансляция",
    where: [0, 0],
    lit: "init",
    entries: ["\nфункцию main не нужно"],
  },
  {
    name: "translation: a second main",
    source: "void main { }\nvoid main { }",
    stage: "трансляция",
    where: [1, 0],
    lit: "void",
    entries: ["\nнаедена более чем одна функция main"],
  },
  {
    name: "translation: no main",
    source: "init f(new);",
    stage: "трансляция",
    entries: ["\nне найдена функция main"],
  },
  {
    name: "run time: division by zero",
    source: "void main {\n    new a; new b;\n    a = [3x^2];\n    print a / b;\n}",
    stage: "выполнение",
    where: [3, 15],
    lit: ";",
    entries: ["\nОшибка при делении"],
  },
  {
    name: "input: a character that a value cannot have",
    source: "void main { new a; input a; }",
    input: "[1x^2+1x^0]\n",
    waited: [0, 19],
    stage: "выполнение",
    where: [0, 26],
    lit: ";",
    entries: ["FDO_input : можно использовать только"],
  },
  {
    name: "input: ended before a value",
    source: "void main { new a; new b; input a, b; }",
    input: "[1x^0]\n",
    waited: [0, 26],
    stage: "выполнение",
    where: [0, 36],
    lit: "input a, b;", // the statement that found no value left, lit whole
    litAt: [0, 26],
    entries: ['FDO_input : ввод закончился раньше "]"'],
  },
  {
    name: "input: a value that does not begin with [",
    source: "void main { new a; input a; }",
    input: "3x^2]\n",
    waited: [0, 19],
    stage: "выполнение",
    where: [0, 26],
    lit: ";",
    entries: ["Ошибка ввода или чтения константы, должен начинаться с '['"],
  },
];

async function run(page, source, input = "") {
  await page.fill("#editor", source);
  await page.fill("#input", input);
  await page.evaluate(() => {
    document.body.dataset.state = "";
  });
  await page.click("#run");
  await page.waitForFunction(() => ["done", "failed", "stopped"].includes(document.body.dataset.state));
  await page.click("#tab-errors");
}
// The editor's lit characters: [{kind, text, before}] with before the text in front of the mark.
const marks = (page) =>
  page.$$eval("#backdrop mark", (all) =>
    all.map((m) => {
      let before = "";
      for (let n = m.previousSibling; n; n = n.previousSibling) before = n.textContent + before;
      return { kind: m.className, text: m.textContent, before };
    }),
  );
const links = (page) => page.$$eval("#error-explain a.guide-link", (all) => all.map((a) => a.getAttribute("href")));

const browser = await launch();
try {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.body.dataset.ready === "true");

  for (const c of cases) {
    await check(c.name, async () => {
      const native = utf8.decode(runNative(binary, Buffer.from(c.source), Buffer.from(c.input || "")).stdout);
      await run(page, c.source, c.input);
      expectEqual(await page.textContent("#error-stage"), c.stage, "stage");
      const message = await page.textContent("#error-message");
      expect(message.trim().length > 0 && native.endsWith(message), "the message as the native build ends with it");
      if (c.where) {
        expectEqual(
          await page.textContent("#error-where"),
          `строка ${c.where[0]}, столбец ${c.where[1]} (счёт с 0, как в сообщениях системы).`,
          "line and column",
        );
        const lit = (await marks(page)).filter((m) => m.kind === "error");
        expectEqual(lit.length, 1, "one lit stretch");
        expectEqual(lit[0].text, c.lit, "the characters lit");
        const lines = lit[0].before.split("\n");
        const at = c.litAt || c.where;
        expectEqual(`${lines.length - 1}:${lines.pop().length}`, `${at[0]}:${at[1]}`, "lit at");
        expectEqual(await page.textContent("#error-source mark"), c.lit, "the pane's excerpt");
      } else {
        expectEqual(await page.textContent("#error-where"), "Сообщение не называет места в программе.", "no place");
        expectEqual((await marks(page)).filter((m) => m.kind === "error").length, 0, "nothing lit");
      }
      const waited = await page.$$eval("#error-input", (all) => all.map((p) => p.textContent));
      expectEqual(
        waited.join(),
        c.waited
          ? `Значение ждал оператор input на строке ${c.waited[0]} (столбец ${c.waited[1]}); значения берутся из поля ввода.`
          : "",
        "the input that waited",
      );
      const hrefs = await links(page);
      expectEqual(hrefs.length, c.entries.length, "entries of the guide: " + hrefs.join(" "));
      hrefs.forEach((href, i) => {
        const [file, anchor] = href.split("#");
        expectEqual(file, "guide.ru.html", "the Russian guide");
        expect(
          (guide.ru[anchor] || "").startsWith(c.entries[i]),
          `${anchor} is the entry of ${JSON.stringify(c.entries[i])}: ${JSON.stringify(guide.ru[anchor])}`,
        );
      });
      const texts = await page.$$eval("#error-explain .guide-entry", (all) => all.map((s) => s.textContent));
      expect(
        texts.every((t) => t.length > 60),
        "every entry has the guide's text",
      );
      expectEqual(errors.join("; "), "", "page errors");
    });
  }

  await check("the character a lexical error found wrong: named, its look-alike said, lit", async () => {
    for (const [source, name, like] of [
      ["void main { new а; }", "U+0430 CYRILLIC SMALL LETTER A", "«a»"],
      ["void main { new aО; }", "U+041E CYRILLIC CAPITAL LETTER O", "«O»"],
      ["void main { new a; a = [Зx^0]; }", "U+0417 CYRILLIC CAPITAL LETTER ZE", "цифру «3»"],
      ["void main { new a; a = [1x^0] — a; }", "U+2014 EM DASH", null],
      ["void main { new a; a = a # a; }", "U+0023 NUMBER SIGN", null],
      ["void main { new ο; }", "U+03BF GREEK SMALL LETTER OMICRON", "«o»"],
      ["void main { new a; a = a 😀 a; }", "U+1F600", null], // no name known, two UTF-16 units
    ]) {
      await run(page, source);
      const text = await page.textContent("#error-character");
      expect(text.startsWith(`Символ: ${name}.`), `${source}: ${text}`);
      if (like) expect(text.includes(like), `${source}: says it looks like ${like}: ${text}`);
      else expect(!text.includes("похож"), `${source}: no look-alike: ${text}`);
      const lit = (await marks(page)).filter((m) => m.kind === "error");
      const wrong = String.fromCodePoint(parseInt(name.slice(2), 16));
      expectEqual(lit.map((m) => m.text).join(), wrong, `${source}: the character lit`);
    }
    // A text that ends inside a constant: the end is lit as a bar.
    await run(page, "void main { print [1x^0");
    expectEqual(await page.textContent("#error-character"), "Текст кончился посреди лексемы.", "end of text");
    const lit = (await marks(page)).filter((m) => m.kind.startsWith("error"));
    expectEqual(lit.length === 1 && lit[0].text === "" && lit[0].before, "void main { print [1x^0", "the end lit");
  });

  await check("the lexeme awaited and the hints, pointing to where the fix goes", async () => {
    const hints = [
      // source, the lexeme awaited (or null), the hint, the text before the hint's bar (null: no bar)
      ["void main {\n  new a\n  a = [1x^0];\n}", ";", "hintSemicolon", "void main {\n  new a"],
      ["void main {\n  new a;\n  print a\n}", ";", "hintSemicolon", "void main {\n  new a;\n  print a"],
      ["void main { new a; print a", ";", "hintSemicolon", "void main { new a; print a"],
      ["void main { new a, b; }", ";", "hintNewComma", "void main { new a"],
      [
        "void main {\n  new a;\n  if (a > a) { } else if (a < a) { }\n}",
        "{",
        "hintElseIf",
        "void main {\n  new a;\n  if (a > a) { } else",
      ],
      [
        "void main {\n  new a;\n  if (a > a) { print a; }\n",
        null,
        "hintUnclosed",
        "void main {\n  new a;\n  if (a > a) { print a; }",
      ],
      [
        "init f(new);\nvoid main {\n  new a;\nvoid f(p) { }",
        null,
        "hintUnclosedFunction",
        "init f(new);\nvoid main {\n  new a;",
      ],
      ["void main {\n  new a; new b;\n  a = a * -b;\n}", null, "hintUnaryMinus", null],
    ];
    for (const [source, expected, key, before] of hints) {
      await run(page, source);
      const awaited = await page.$$eval("#error-expected", (all) => all.map((p) => p.textContent));
      expectEqual(awaited.join(), expected === null ? "" : "Ожидалась лексема: " + expected, source + ": awaited");
      expectEqual(await page.getAttribute("#error-hint", "data-hint"), key, source + ": hint");
      const bar = (await marks(page)).filter((m) => m.kind.startsWith("hint"));
      if (before === null) {
        expectEqual(bar.length, 0, source + ": no bar");
        continue;
      }
      expectEqual(bar.length, 1, source + ": one bar");
      expectEqual(bar[0].before, before, source + ": the bar at the end of the lexeme before");
      const lines = before.split("\n");
      const at = `строка ${lines.length - 1}, столбец ${lines.pop().length}`;
      const text = await page.textContent("#error-hint");
      expect(text.includes(at), `${source}: the hint says ${at}: ${text}`);
    }
    // No hint where none of the usual slips is seen.
    await run(page, "void main { x = [1x^0]; }");
    expectEqual(await page.locator("#error-hint").count(), 0, "no hint for error 2");
  });

  await check("the guide's table row of the lexeme awaited is marked", async () => {
    await run(page, "void main {\n  new a\n  a = [1x^0];\n}");
    const rows = await page.$$eval("#error-explain tr.this", (all) => all.map((r) => r.cells[0].textContent));
    expectEqual(rows.join("|"), '";"', 'the row of ";"');
    await run(page, "void main { break; }");
    const k = await page.$$eval("#error-explain tr.this", (all) => all.map((r) => r.cells[0].textContent));
    expectEqual(k.join("|"), "K:[…]", "the row of K");
  });

  await check("the guide's link opens its entry, in the page's language", async () => {
    for (const lang of ["ru", "en"]) {
      await page.click(`[data-lang="${lang}"]`);
      await run(page, "void main {\n  new a\n  a = [1x^0];\n}");
      const link = page.locator("#error-explain a.guide-link").first();
      expectEqual(
        await link.textContent(),
        lang === "ru" ? "Открыть эту статью руководства" : "Open this entry of the guide",
        "link text",
      );
      const [guidePage] = await Promise.all([page.context().waitForEvent("page"), link.click()]);
      await guidePage.waitForLoadState();
      const url = new URL(guidePage.url());
      expect(url.pathname.endsWith(`/guide.${lang}.html`), "the guide of the language: " + url.pathname);
      const target = await guidePage.evaluate(() => {
        const t = document.querySelector(":target");
        const r = t && t.getBoundingClientRect();
        return t && { text: t.textContent, top: r.top, lang: document.documentElement.lang };
      });
      expect(target, "an entry is the target");
      expect(target.text.startsWith("неверная последовательность лексем"), "the entry of the message: " + target.text);
      expect(
        target.text.includes("скорей всего должна идти :\n<") && !target.text.includes("нет вариантов"),
        "error 0 with a terminal",
      );
      expect(target.top >= 0 && target.top < 200, "scrolled to the entry: " + target.top);
      expectEqual(target.lang, lang, "the page's language");
      await guidePage.close();
      const entry = (await page.textContent("#error-explain .guide-entry")).replace(/\s+/g, " ");
      expect(entry.includes(lang === "ru" ? "Анализатор ждал другую лексему" : "The parser expected"), lang + " text");
      expect(
        (await page.textContent("#error-hint")).startsWith(lang === "ru" ? "Скорее всего" : "Most likely"),
        lang + " hint",
      );
    }
    await page.click('[data-lang="ru"]');
  });

  await check("every entry of the guide pages has its message block, the same in both languages", async () => {
    const ru = Object.keys(guide.ru),
      en = Object.keys(guide.en);
    expect(ru.length > 40, "entries: " + ru.length);
    expectEqual(en.join(), ru.join(), "the same anchors");
    for (const a of ru) expectEqual(guide.en[a].replace(/<[^>]+>/g, "<>"), guide.ru[a].replace(/<[^>]+>/g, "<>"), a);
  });

  await check("the guide pages pass the accessibility audit", async () => {
    const axe = resolve(dirname(fileURLToPath(import.meta.url)), "node_modules", "axe-core", "axe.min.js");
    for (const lang of ["ru", "en"]) {
      const guidePage = await browser.context.newPage();
      await guidePage.goto(pathToFileURL(resolve(site, `guide.${lang}.html`)).href);
      await guidePage.addScriptTag({ path: axe });
      const found = await guidePage.evaluate(async () =>
        (await window.axe.run(document)).violations.map((v) => `${v.id} at ${v.nodes[0].target.join(" ")}`),
      );
      await guidePage.close();
      expectEqual(found.join("; "), "", `guide.${lang}.html`);
    }
  });
} finally {
  await browser.close();
}
finish("errors pane");
