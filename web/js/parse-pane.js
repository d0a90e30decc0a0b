// Parse: the store log as a stepper.  Step k shows the store before and after
// the k-th expansion, the nonterminal expanded and the lexeme being read,
// which is lit in the editor.
import { t, onLanguage } from "./i18n.js";
import { lines } from "./lines.js";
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
}

function go(to) {
  if (!run || run.steps.length === 0) return;
  k = Math.max(0, Math.min(run.steps.length - 1, to));
  draw();
}

$("step-prev").addEventListener("click", () => go(k - 1));
$("step-next").addEventListener("click", () => go(k + 1));
slider.addEventListener("input", () => go(Number(slider.value) - 1));
stepper.addEventListener("keydown", (event) => {
  if (event.target === slider) return; // the slider moves itself
  const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1 };
  if (event.key in moves) {
    go(k + moves[event.key]);
    event.preventDefault();
  } else if (event.key === "Home") {
    go(0);
    event.preventDefault();
  } else if (event.key === "End") {
    go(Infinity);
    event.preventDefault();
  }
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
  if (run && run.steps.length) count.textContent = t("stepOf", { k: k + 1, n: run.steps.length });
});

export default {
  show(r) {
    run = r;
    // A failed parse opens at its last step, where it stopped.
    k = r.side && r.side.partialStore ? Math.max(0, r.steps.length - 1) : 0;
    showNotes();
    if (view.pane === "parse") draw();
    else stepper.hidden = r.steps.length === 0;
  },
  activate() {
    if (run) draw();
  },
  go,
};
