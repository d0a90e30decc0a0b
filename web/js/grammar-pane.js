// Grammar: the whole translation grammar, the parser's table of productions
// as the engine holds it, grouped by nonterminal: for each production the
// lexemes that select it, how many times this run applied it and links to
// the first step and the next one after the current step; the production of
// the current step is lit, its selecting cell too.
import { derivationOf, selectionText } from "./derivation.js";
import { addTexts, onLanguage, t } from "./i18n.js";
import { step, stepCount, stepKey } from "./step.js";

addTexts({
  ru: {
    grammar: "Грамматика",
    grammarHint:
      "Все продукции транслирующей грамматики из таблицы парсера: какие лексемы выбирают продукцию, сколько раз она применена в этом запуске, ссылки на первый шаг и на следующий после текущего. Продукция текущего шага подсвечена.",
    colProduction: "продукция",
    colSelects: "выбирается по лексеме",
    colApplied: "применена",
    colSteps: "шаги",
    firstStep: "первый: {n}",
    nextStep: "следующий: {n}",
    atStart: "в начале",
    attributesOf: "атрибуты: {names}",
    noAttributes: "без атрибутов",
    grammarNone: "Грамматику показывает запуск на этой странице.",
    expansionsTotal: "раскрытий: {n}",
  },
  en: {
    grammar: "Grammar",
    grammarHint:
      "Every production of the translation grammar, from the parser's table: the lexemes that select it, how many times this run applied it, links to its first step and to its next one after the current step. The production of the current step is lit.",
    colProduction: "production",
    colSelects: "selected by",
    colApplied: "applied",
    colSteps: "steps",
    firstStep: "first: {n}",
    nextStep: "next: {n}",
    atStart: "at the start",
    attributesOf: "attributes: {names}",
    noAttributes: "no attributes",
    grammarNone: "The grammar comes with a run in this page.",
    expansionsTotal: "{n} expansions",
  },
});

const $ = (id) => document.getElementById(id);
const body = document.querySelector("#grammar-table tbody"),
  note = $("grammar-note"),
  tools = $("grammar-tools"),
  count = $("grammar-step-count"),
  total = $("grammar-total");

let run = null;
let d = null;
let uses = []; // per production, the steps that applied it, in order
let litRow = null;

function cell(tag, cls, content) {
  const el = document.createElement(tag);
  if (cls) el.className = cls;
  if (content !== undefined) el.textContent = content;
  return el;
}

function stepLink(key, s) {
  const b = cell("button", "step-link", t(key, { n: s + 1 }));
  b.type = "button";
  b.dataset.step = String(s);
  return b;
}

// The links of production p at step k: its first step and the next after k.
function drawLinks(td, p, at) {
  td.textContent = "";
  const s = uses[p];
  if (!s || s.length === 0) return;
  td.append(stepLink("firstStep", s[0]));
  const next = s.find((x) => x > at);
  if (next !== undefined) td.append(" ", stepLink("nextStep", next));
}

function build() {
  body.textContent = "";
  const g = run.side.grammar;
  uses = g.productions.map(() => []);
  for (let s = 0; s < d.byStep.length; ++s) {
    const id = d.byStep[s];
    if (id >= 0 && d.production(id) >= 0) uses[d.production(id)].push(s);
  }
  const frag = document.createDocumentFragment();
  const groups = [-1, ...g.nonterminals.map((_, i) => i)];
  for (const left of groups) {
    const ps = g.productions.map((row, p) => ({ row, p })).filter(({ row }) => row[0] === left);
    if (ps.length === 0) continue;
    const head = cell("tr", "group");
    const th = cell("td");
    th.append(cell("strong", "", left < 0 ? "start" : g.nonterminals[left][0]));
    th.colSpan = 4;
    if (left >= 0) {
      const names = g.nonterminals[left][1];
      th.append(
        cell(
          "span",
          "attribute-names",
          names.length ? t("attributesOf", { names: names.join(", ") }) : t("noAttributes"),
        ),
      );
    }
    head.append(th);
    frag.append(head);
    for (const { row, p } of ps) {
      const tr = cell("tr");
      tr.id = "production-" + p;
      tr.dataset.production = String(p);
      tr.append(cell("td", "production", row[2]), cell("td", "selects", selectionText(row[1])));
      const applied = cell("td", "applied", left < 0 ? t("atStart") : String(uses[p].length));
      if (left >= 0) applied.dataset.count = String(uses[p].length);
      tr.append(applied, cell("td", "links"));
      frag.append(tr);
    }
  }
  body.append(frag);
}

function draw() {
  if (!d) return;
  const at = step.of(run);
  const n = stepCount(run);
  count.textContent = t("stepOf", { k: at + 1, n });
  $("grammar-prev").disabled = at === 0;
  $("grammar-next").disabled = at >= n - 1;
  total.textContent = t("expansionsTotal", { n: uses.reduce((a, s) => a + s.length, 0) });
  for (const tr of body.querySelectorAll("tr[data-production]"))
    drawLinks(tr.lastChild, Number(tr.dataset.production), at);
  if (litRow) litRow.classList.remove("lit");
  const c = d.current(at);
  const p = c >= 0 ? d.production(c) : -1;
  litRow = p >= 0 ? $("production-" + p) : null;
  if (litRow) litRow.classList.add("lit");
}

body.addEventListener("click", (event) => {
  const b = event.target.closest(".step-link");
  if (b) step.go(run, Number(b.dataset.step));
});
$("grammar-prev").addEventListener("click", () => step.go(run, step.of(run) - 1));
$("grammar-next").addEventListener("click", () => step.go(run, step.of(run) + 1));
tools.addEventListener("keydown", (event) => {
  if (run && event.target.tagName !== "BUTTON") stepKey(event, run, step.of(run));
});
step.onMove((to, moved) => {
  if (moved !== run) return;
  draw();
  if (litRow && !$("pane-grammar").hidden) litRow.scrollIntoView({ block: "nearest" });
});
onLanguage(() => {
  if (!d) return;
  build();
  draw();
});

export default {
  show(r) {
    run = r;
    d = derivationOf(r);
    litRow = null;
    note.hidden = d !== null;
    tools.hidden = d === null;
    $("grammar-box").hidden = d === null;
    body.textContent = "";
    if (d) build();
  },
  activate() {
    draw();
  },
};
