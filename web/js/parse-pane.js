// Parse: the store log as a stepper.  Step k shows the store before and after
// the k-th expansion, the nonterminal expanded and the lexeme being read,
// which is lit in the editor; beside the store, the production applied,
// written as grammar, with the symbol the lexeme selected lit, and the
// attributes of the item expanded by name.  The step is shared with the Tree
// and Grammar panes (step.js).
import { derivationOf, selectionText, symbolsOf } from "./derivation.js";
import { addTexts, t, onLanguage } from "./i18n.js";
import { lines } from "./lines.js";
import { step, stepKey, whenShown } from "./step.js";
import { leftOut, showNote } from "./tables.js";
import { view } from "./view.js";

const $ = (id) => document.getElementById(id);
const stepper = $("stepper"),
  slider = $("step-slider"),
  count = $("step-count");
const before = $("store-before"),
  after = $("store-after"),
  note = $("parse-note"),
  leftOutNote = $("parse-left-out");
let run = null;
let k = 0;

addTexts({
  ru: {
    production: "Продукция:",
    selectedBy: "Выбрана по:",
    noProduction: "— нет: обработчик отказал, разбор остановился —",
    attributesByName: "Атрибуты раскрываемого элемента по именам",
    colAttribute: "атрибут",
    colParent: "у родителя",
    attributeChanged: "изменён",
    attributeNew: "новый",
  },
  en: {
    production: "Production:",
    selectedBy: "Selected by:",
    noProduction: "— none: the handler refused, the parse stopped —",
    attributesByName: "The attributes of the item expanded, by name",
    colAttribute: "attribute",
    colParent: "parent's",
    attributeChanged: "changed",
    attributeNew: "new",
  },
});

// The symbol of a production's right side that the lexeme selected: its
// terminal, or ID or CONST for a name or a constant; -1 when none shows it.
function selectedSymbol(symbols, l) {
  const want = l.code === -1 ? "ID" : l.code === -2 ? "CONST" : '"' + l.text + '"';
  return symbols.findIndex((s) => s === want);
}

// The production of the step, as its text, the selected symbol in a mark.
function drawProduction(d, node, l) {
  const box = $("parse-production");
  const selects = $("parse-selects");
  box.textContent = "";
  selects.textContent = "";
  const p = node >= 0 ? d.production(node) : -1;
  if (p < 0) {
    box.textContent = t("noProduction");
    return;
  }
  const [, chooses, text] = d.grammar.productions[p];
  const { right } = symbolsOf(text);
  const lit = l ? selectedSymbol(right, l) : -1;
  // The text as the table writes it, each symbol of the right side a span.
  let at = text.indexOf(" -> ") + 4;
  box.append(text.slice(0, at));
  right.forEach((symbol, i) => {
    const start = text.indexOf(symbol, at);
    box.append(text.slice(at, start));
    const span = document.createElement(i === lit ? "mark" : "span");
    span.className = "symbol" + (i === lit ? " selected" : "");
    span.textContent = symbol;
    box.append(span);
    at = start + symbol.length;
  });
  box.append(text.slice(at));
  const mark = document.createElement(lit < 0 ? "mark" : "span");
  mark.className = lit < 0 ? "selected" : "";
  mark.textContent = selectionText(chooses);
  selects.append(mark);
}

// The attributes of the item expanded by name, against its parent's of the same name.
function drawAttributes(d, node) {
  const body = document.querySelector("#parse-attributes tbody");
  body.textContent = "";
  if (node < 0) return;
  const parent = d.parent[node];
  const theirs = new Map(parent > 0 ? d.attributesOf(parent).map((a) => [a.name, a.value]) : []);
  for (const { name, value } of d.attributesOf(node)) {
    const tr = document.createElement("tr");
    const was = theirs.get(name);
    const changed = parent > 0 && was !== undefined && was !== value;
    const fresh = theirs.size > 0 && was === undefined; // a parent without attributes marks none
    tr.className = (value !== 0 ? "nonzero" : "") + (changed || fresh ? " changed" : "");
    const cells = [name, String(value), was === undefined ? "–" : String(was)];
    for (const c of cells) {
      const td = document.createElement("td");
      td.textContent = c;
      tr.append(td);
    }
    const flag = document.createElement("td");
    flag.textContent = changed ? t("attributeChanged") : fresh ? t("attributeNew") : "";
    tr.append(flag);
    body.append(tr);
  }
}

function kindOf(item) {
  if (item.startsWith("{")) return "em";
  if (item.startsWith('"')) return "t";
  return "nt";
}

// The printed store, top first, as one chip per item.
function drawStore(box, items, head) {
  box.textContent = "";
  items.forEach((item, i) => {
    const span = document.createElement("span");
    span.className = "item " + kindOf(item) + (i === 0 && head ? " head" : i === (head ? 1 : 0) ? " top" : "");
    span.textContent = item;
    box.append(span);
  });
}

function items(line) {
  return line.split(" ").filter((s) => s !== "");
}

function draw() {
  const steps = run ? run.steps : [];
  const n = steps.length;
  stepper.hidden = n === 0;
  if (n === 0) return;
  const step = steps[k];
  count.textContent = t("stepOf", { k: k + 1, n });
  slider.max = String(n);
  slider.value = String(k + 1);
  $("step-prev").disabled = k === 0;
  $("step-next").disabled = k === n - 1;
  const was = items(step.before);
  drawStore(before, was, true);
  $("step-expanded").textContent = was[0] || "";
  if (step.after === null) {
    after.textContent = t("noAfter");
  } else {
    drawStore(after, items(step.after), false);
  }
  const lexeme = run.side && run.side.expansions ? run.side.expansions[k] : undefined;
  const l = lexeme !== undefined ? run.lexemes[lexeme] : undefined;
  const reading = $("step-reading");
  reading.textContent = l
    ? "#" + lexeme + "  " + l.text + "   (" + l.start + "–" + l.end + ", " + t("colLine") + " "
    : "–";
  if (l) reading.append(lines.cell(l.line), ")");
  const range = lexeme !== undefined ? run.lexemeRange(lexeme) : null;
  view.highlightSource(range ? [{ ...range, kind: "strong" }] : [], true);
  const d = derivationOf(run);
  $("parse-grammar").hidden = d === null;
  $("parse-attributes-box").hidden = d === null;
  if (d) {
    drawProduction(d, d.current(k), l);
    drawAttributes(d, d.current(k));
  }
}

function go(to) {
  if (!run || run.steps.length === 0) return;
  step.go(run, Math.max(0, Math.min(run.steps.length - 1, to)));
}
step.onMove((to, moved) => {
  if (moved !== run || run.steps.length === 0) return;
  k = Math.min(run.steps.length - 1, to);
  if (view.pane === "parse") draw();
});
whenShown($("pane-parse"), () => {
  if (!run || run.steps.length === 0) return;
  k = Math.min(run.steps.length - 1, step.of(run));
  draw();
});

$("step-prev").addEventListener("click", () => go(k - 1));
$("step-next").addEventListener("click", () => go(k + 1));
slider.addEventListener("input", () => go(Number(slider.value) - 1));
stepper.addEventListener("keydown", (event) => {
  if (event.target === slider || event.target.closest("details")) return; // the slider moves itself
  if (run && run.steps.length) stepKey(event, run, k);
});

function showNotes() {
  note.hidden = true;
  if (!run) return;
  showNote(leftOutNote, leftOut("store", run.dumps.store, 0));
  if (run.side && run.side.partialStore) {
    note.textContent = t("partialLog", { n: run.steps.length });
    note.hidden = false;
  } else if (run.steps.length === 0) {
    note.textContent = t("noLog");
    note.hidden = false;
  }
}
onLanguage(() => {
  showNotes();
  if (!run || !run.steps.length) return;
  // The step's texts (the production's selection among them) in the new language.
  if (view.pane === "parse") draw();
  else count.textContent = t("stepOf", { k: k + 1, n: run.steps.length });
});

export default {
  show(r) {
    run = r;
    // A failed parse opens at its last step, where it stopped.
    k = Math.min(Math.max(0, r.steps.length - 1), step.of(r));
    showNotes();
    if (view.pane === "parse") draw();
    else stepper.hidden = r.steps.length === 0;
  },
  activate() {
    if (run) {
      k = Math.min(Math.max(0, run.steps.length - 1), step.of(run));
      draw();
    }
  },
  go,
};
