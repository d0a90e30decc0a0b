// Errors: the failure's message as the system prints it, the source span it
// names with its line and column, the character a lexical error found wrong,
// the lexeme the parser awaited, a hint for the usual slips, and what the
// guide says about the message, with a link to its entry.
import { editor } from "./editor.js";
import { failedNonterminal, hint, position, waitingInput, wrongCharacter } from "./diagnosis.js";
import { addTexts, t, onLanguage } from "./i18n.js";
import { lines } from "./lines.js";
import { explain } from "./messages.js";
import { view } from "./view.js";

addTexts({
  ru: {
    errorWhere: "строка {line}, столбец {column} (счёт с 0, как в сообщениях системы).",
    errorWhereFromOne: "строка {line}, столбец {column} (счёт с 1; система в сообщениях считает с 0).",
    errorNoPlace: "Сообщение не называет места в программе.",
    errorCharacter: "Символ: {name}.",
    errorLooksLetter:
      "Это не латиница, хотя символ похож на латинскую букву «{like}»: наберите её в латинской раскладке.",
    errorLooksDigit: "Это не цифра, хотя символ похож на цифру «{like}»: наберите её в латинской раскладке.",
    errorEndOfText: "Текст кончился посреди лексемы.",
    errorExpected: "Ожидалась лексема: {lexeme}",
    hintSemicolon: "Скорее всего, пропущена «;»: поставьте её после «{before}» (строка {line}, столбец {column}).",
    hintNewComma:
      "В «new» — одно имя: после «{before}» (строка {line}, столбец {column}) вместо «,» пишите «; new», как в «new a; new b;».",
    hintElseIf:
      "После «else» нужен блок: поставьте «{» после «else» (строка {line}, столбец {column}), «}» — после всего «if»: «else { if (…) { … } }».",
    hintUnclosed:
      "Текст кончился внутри блока: не хватает «}» — закройте блок после «{before}» (строка {line}, столбец {column}).",
    hintUnclosedFunction:
      "Перед «{current}» не закрыт блок: не хватает «}» после «{before}» (строка {line}, столбец {column}).",
    hintUnaryMinus: "Унарный минус стоит только в начале выражения или сразу после «(»: пишите «a * (-b)».",
    errorInput: "Значение ждал оператор input на строке {line} (столбец {column}); значения берутся из поля ввода.",
    guideFrom: "Из руководства",
    guideLink: "Открыть эту статью руководства",
  },
  en: {
    errorWhere: "line {line}, column {column} (counted from 0, as the system's messages count).",
    errorWhereFromOne: "line {line}, column {column} (counted from 1; the system's messages count from 0).",
    errorNoPlace: "The message names no place in the program.",
    errorCharacter: "The character: {name}.",
    errorLooksLetter:
      "It is not Latin, though it looks like the Latin letter “{like}”: type that with the Latin layout.",
    errorLooksDigit: "It is not a digit, though it looks like the digit “{like}”: type that with the Latin layout.",
    errorEndOfText: "The text ended in the middle of a lexeme.",
    errorExpected: "Expected lexeme: {lexeme}",
    hintSemicolon: "Most likely a “;” is missing: put it after “{before}” (line {line}, column {column}).",
    hintNewComma:
      "“new” takes one name: after “{before}” (line {line}, column {column}) write “; new” instead of “,”, as in “new a; new b;”.",
    hintElseIf:
      "“else” takes a block: put “{” after “else” (line {line}, column {column}) and “}” after the whole “if”: “else { if (…) { … } }”.",
    hintUnclosed:
      "The text ended inside a block: a “}” is missing; close the block after “{before}” (line {line}, column {column}).",
    hintUnclosedFunction:
      "A block is not closed before “{current}”: a “}” is missing after “{before}” (line {line}, column {column}).",
    hintUnaryMinus: "A unary minus stands only at the start of an expression or right after “(”: write “a * (-b)”.",
    errorInput: "The value was awaited by the input on line {line} (column {column}); values come from the input box.",
    guideFrom: "From the guide",
    guideLink: "Open this entry of the guide",
  },
});

const $ = (id) => document.getElementById(id);
let run = null;

// A line and column (from 0) as the page numbers them (lines.js).
const place = (at) => ({ line: lines.label(at.line), column: lines.label(at.column) });

// A paragraph of the text of key; the values named in shown (a name to a
// tag) stand out as that element.
function paragraph(id, key, values = {}, shown = {}) {
  const p = document.createElement("p");
  p.id = id;
  const marked = { ...values };
  for (const k of Object.keys(shown)) marked[k] = "\u0000" + k + "\u0000";
  t(key, marked)
    .split("\u0000")
    .forEach((part, i) => {
      if (i % 2 === 0) return p.append(part);
      const e = document.createElement(shown[part]);
      e.textContent = String(values[part]);
      p.append(e);
    });
  return p;
}

// The rows of the guide's tables that name what this failure awaited: the
// terminal (";") or the nonterminal (K:[…]) in their first cell.
function markRows(section, expected, nonterminal) {
  for (const row of section.querySelectorAll("tbody tr")) {
    const first = row.cells[0]?.textContent || "";
    const names = first.split(/\s*,\s*|\s+/);
    const hit =
      (expected !== null && names.includes(`"${expected}"`)) ||
      (nonterminal !== null && names.some((n) => n.startsWith(nonterminal + ":[")));
    if (hit) row.classList.add("this");
  }
}

function drawSource() {
  const box = $("error-source");
  box.textContent = "";
  const range = view.errorRange();
  $("error-where").textContent = "";
  if (!range) {
    box.hidden = true;
    $("error-where").textContent = t("errorNoPlace");
    return;
  }
  box.hidden = false;
  const f = run.side.failure;
  const at = position(run, run.side.stage === "lexical" && f.character >= 0 ? f.character : f.start);
  $("error-where").textContent = t(lines.fromOne ? "errorWhereFromOne" : "errorWhere", place(at));
  const text = editor.text;
  const lineStart = text.lastIndexOf("\n", range.start - 1) + 1;
  let lineEnd = text.indexOf("\n", range.end);
  if (lineEnd < 0) lineEnd = text.length;
  const mark = document.createElement("mark");
  mark.textContent = text.slice(range.start, range.end) || " ";
  box.append(text.slice(lineStart, range.start), mark, text.slice(range.end, lineEnd));
}

function drawExplanation() {
  const box = $("error-explain");
  box.textContent = "";
  const f = run.side.failure;
  const c = wrongCharacter(run);
  if (c && c.end) box.append(paragraph("error-character", "errorEndOfText"));
  else if (c) {
    const p = paragraph("error-character", "errorCharacter", { name: c.name }, { name: "strong" });
    if (c.like) {
      const like = paragraph("", /\d/.test(c.like) ? "errorLooksDigit" : "errorLooksLetter", { like: c.like });
      p.append(" ", ...like.childNodes);
    }
    box.append(p);
  }
  if (run.side.stage === "translation" && typeof f.expected === "string")
    box.append(paragraph("error-expected", "errorExpected", { lexeme: f.expected }, { lexeme: "code" }));
  const input = waitingInput(run);
  if (input !== null) box.append(paragraph("error-input", "errorInput", place(position(run, input.start))));
  const h = hint(run);
  if (h) {
    const before = run.lexemes[f.lexeme - 1];
    const at = h.at === null ? { line: "", column: "" } : place(position(run, h.at));
    const values = { ...at, before: before.text, current: run.lexemes[f.lexeme].text };
    const p = paragraph("error-hint", h.key, values);
    p.className = "note";
    p.dataset.hint = h.key;
    box.append(p);
  }
  const expected = typeof f.expected === "string" ? f.expected : null;
  for (const entry of explain(run.message || "", document.documentElement.lang)) {
    const section = document.createElement("section");
    section.className = "guide-entry";
    const title = document.createElement("h3");
    title.textContent = t("guideFrom");
    const body = document.createElement("div");
    body.innerHTML = entry.html; // made at build time from the guide
    markRows(body, expected, failedNonterminal(run));
    const link = document.createElement("a");
    link.href = entry.href;
    link.target = "_blank";
    link.rel = "noopener";
    link.textContent = t("guideLink");
    link.className = "guide-link";
    section.append(title, body, link);
    box.append(section);
  }
}

function draw() {
  const failure = run && !run.native && run.side.failure;
  $("error-none").hidden = Boolean(failure);
  $("error-box").hidden = !failure;
  if (!failure) return;
  $("error-stage").textContent = t("stage_" + run.side.stage);
  $("error-message").textContent = run.message || "";
  drawSource();
  drawExplanation();
}
onLanguage(draw);
lines.onChange(draw);

export default {
  show(r) {
    run = r;
    draw();
  },
};
