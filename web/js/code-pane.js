// Code: the reverse Polish listing, one element a row; a jump links to its
// target, a call to the first element of the function it enters, and every
// element lights the source it came from.
import { onLanguage, t } from "./i18n.js";
import { lines } from "./lines.js";
import { kMaxRows, leftOut, markEmpty, showNote } from "./tables.js";
import { view } from "./view.js";

const note = document.getElementById("code-note");
const body = document.querySelector("#code-table tbody");
let run = null;
let targetRow = null;

function sourceOf(i) {
  const c = run.side && run.side.code ? run.side.code[i] : null;
  return c ? c[0] : -1;
}

function lightElement(i) {
  const lexeme = sourceOf(i);
  const range = lexeme >= 0 ? run.lexemeRange(lexeme) : null;
  view.highlightSource(range ? [range] : [], true);
}

function jumpTo(target) {
  if (targetRow) targetRow.classList.remove("target");
  targetRow = body.children[target] || null;
  if (!targetRow) return;
  targetRow.classList.add("target");
  targetRow.scrollIntoView({ block: "center" });
  targetRow.focus();
}

// A link to element target: a jump's target, or the first element of the
// function a call enters.
function link(target, arrow, what) {
  const a = document.createElement("a");
  a.href = "#code-" + target;
  a.textContent = arrow + target;
  a.className = what;
  a.title = t(what, { n: target });
  a.addEventListener("click", (event) => {
    event.preventDefault();
    jumpTo(target);
  });
  return a;
}

function drawNote() {
  if (run) showNote(note, leftOut("code", run.dumps.code, run.listing.length));
}
onLanguage(drawNote);

export default {
  show(r) {
    run = r;
    targetRow = null;
    body.textContent = "";
    const frag = document.createDocumentFragment();
    r.listing.slice(0, kMaxRows).forEach((e, i) => {
      const tr = document.createElement("tr");
      tr.tabIndex = 0;
      tr.id = "code-" + i;
      const n = document.createElement("td");
      n.textContent = e.n;
      const name = document.createElement("td");
      name.textContent = e.name;
      const jump = document.createElement("td");
      const c = r.side && r.side.code ? r.side.code[i] : null;
      if (c && c[1] >= 0) jump.append(link(c[1], "→ ", "jumpTo"));
      else if (c && c[2] >= 0) jump.append(link(c[2], "⇒ ", "callOf"));
      const src = document.createElement("td");
      const lexeme = c ? c[0] : -1;
      const l = r.lexemes[lexeme];
      if (l) src.append(l.text + "  (" + t("colLine") + " ", lines.cell(l.line), ")");
      tr.append(n, name, jump, src);
      const on = () => lightElement(i);
      tr.addEventListener("mouseenter", on);
      tr.addEventListener("focus", on);
      frag.append(tr);
    });
    body.append(frag);
    markEmpty(body);
    drawNote();
  },
};
