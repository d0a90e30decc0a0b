// Lexemes: Lexem.txt, VAR.txt and Const.txt as tables; a row and its
// characters in the editor light up together.  The caret in the editor lights
// the lexeme's row and, for an identifier or a constant, its row in VAR.txt or
// Const.txt.
import { editor } from "./editor.js";
import { onLanguage } from "./i18n.js";
import { lines } from "./lines.js";
import { kMaxRows, leftOut, markEmpty, showNote } from "./tables.js";
import { view } from "./view.js";

const note = document.getElementById("lexemes-note");
const lexemeBody = document.querySelector("#lexeme-table tbody");
const varBody = document.querySelector("#var-table tbody");
const constBody = document.querySelector("#const-table tbody");
let run = null;
let lit = null;
let litEntry = null; // the lit row of the identifier or constant table

function cells(tr, values) {
  for (const v of values) {
    const td = document.createElement("td");
    td.textContent = v;
    tr.append(td);
  }
}

// The row of the identifier (code -1) or constant (code -2) table that
// lexeme i names, lit with it; null for any other lexeme.
function lightEntry(i) {
  if (litEntry) litEntry.classList.remove("lit");
  const l = run && run.lexemes[i];
  const body = !l ? null : l.code === -1 ? varBody : l.code === -2 ? constBody : null;
  litEntry = body ? body.children[l.index] || null : null;
  if (litEntry) litEntry.classList.add("lit");
  return litEntry;
}

function light(i, reveal) {
  if (lit) lit.classList.remove("lit");
  lit = lexemeBody.children[i] || null;
  if (lit) lit.classList.add("lit");
  lightEntry(i);
  const range = run && run.lexemeRange(i);
  view.highlightSource(range ? [range] : [], reveal);
}

// Rows of the identifier or constant table: a row lights the lexemes that use it.
function lightUses(code, index) {
  const ranges = [];
  run.lexemes.forEach((l, i) => {
    if (l.code === code && l.index === index) ranges.push(run.lexemeRange(i));
  });
  view.highlightSource(ranges.filter(Boolean), true);
}

function fillNumbered(body, rows, code) {
  body.textContent = "";
  rows.slice(0, kMaxRows).forEach((r, k) => {
    const tr = document.createElement("tr");
    tr.tabIndex = 0;
    cells(tr, code === -1 ? [r.n, r.text] : [r.n, r.text, r.value]);
    const on = () => lightUses(code, k);
    tr.addEventListener("mouseenter", on);
    tr.addEventListener("focus", on);
    body.append(tr);
  });
  markEmpty(body);
}

function drawNote() {
  if (!run) return;
  showNote(note, [
    ...leftOut("Lexem", run.dumps.Lexem, run.lexemes.length),
    ...leftOut("VAR", run.dumps.VAR, run.identifiers.length),
    ...leftOut("Const", run.dumps.Const, run.constants.length),
  ]);
}
onLanguage(drawNote);

editor.onCaret((start) => {
  if (!run || view.pane !== "lexemes") return;
  const i = run.lexemeAt(start);
  if (i < 0) return;
  light(i, false);
  if (lit) lit.scrollIntoView({ block: "nearest" });
  if (litEntry) litEntry.scrollIntoView({ block: "nearest" });
});

export default {
  show(r) {
    run = r;
    lit = null;
    litEntry = null;
    lexemeBody.textContent = "";
    const frag = document.createDocumentFragment();
    r.lexemes.slice(0, kMaxRows).forEach((l, i) => {
      const tr = document.createElement("tr");
      tr.tabIndex = 0;
      const index = l.kind === "is-1=" ? l.index : l.kind ? l.kind.replace(/ +=$/, "") + " " + l.index : "";
      cells(tr, [i, l.text, l.code, index + (l.value ? " = " + l.value : ""), l.start + "–" + l.end, ""]);
      if (l.line !== "") tr.lastChild.append(lines.cell(l.line));
      const on = () => light(i, true);
      tr.addEventListener("mouseenter", on);
      tr.addEventListener("focus", on);
      frag.append(tr);
    });
    lexemeBody.append(frag);
    markEmpty(lexemeBody);
    fillNumbered(varBody, r.identifiers, -1);
    fillNumbered(constBody, r.constants, -2);
    drawNote();
  },
};
