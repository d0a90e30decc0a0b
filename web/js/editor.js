// The program editor: a textarea over a backdrop that draws the highlights,
// a gutter of line numbers and the caret's place, numbered as the system
// numbers lines (lines.js).
import { t, onLanguage } from "./i18n.js";
import { lines as numbering } from "./lines.js";

const area = document.getElementById("editor");
const backdrop = document.getElementById("backdrop");
const gutter = document.getElementById("gutter");
const caretPlace = document.getElementById("caret-place");
let lines = 0;
let firstLine = -1;
let marks = [];
const caretListeners = [];
const changeListeners = [];

function lineHeight() {
  return parseFloat(getComputedStyle(area).lineHeight) || 21;
}

function renderGutter() {
  const n = area.value.split("\n").length;
  const first = numbering.fromOne ? 1 : 0;
  if (n === lines && first === firstLine) return;
  lines = n;
  firstLine = first;
  let s = "";
  for (let i = 0; i < n; ++i) s += i + first + "\n";
  gutter.textContent = s;
}

// The caret's line and column (numbered as the gutter) and its byte offset
// in the source, as the system's positions count.
const utf8 = new TextEncoder();
function showCaret() {
  const before = area.value.slice(0, area.selectionStart);
  const line = before.split("\n").length - 1;
  const column = before.length - (before.lastIndexOf("\n") + 1);
  caretPlace.textContent = t("caretPlace", {
    line: numbering.label(line),
    column: numbering.label(column),
    byte: utf8.encode(before).length,
  });
}
numbering.onChange(() => {
  renderGutter();
  showCaret();
  showCaret();
});
onLanguage(showCaret);

// Draws the text with the current marks (ranges of character indexes).
function renderBackdrop() {
  const text = area.value;
  const sorted = marks.filter((m) => m.end >= m.start).sort((a, b) => a.start - b.start);
  backdrop.textContent = "";
  let at = 0;
  for (const m of sorted) {
    const start = Math.max(m.start, at);
    if (start > m.end || (start === m.end && m.start < at)) continue;
    backdrop.append(text.slice(at, start));
    const mark = document.createElement("mark");
    // An empty range (the end of the text) is drawn as a thin bar.
    mark.className = (m.kind || "") + (start === m.end ? " empty" : "");
    mark.textContent = text.slice(start, m.end);
    backdrop.append(mark);
    at = m.end;
  }
  backdrop.append(text.slice(at) + "\n ");
  syncScroll();
}

function syncScroll() {
  backdrop.scrollTop = area.scrollTop;
  backdrop.scrollLeft = area.scrollLeft;
  gutter.scrollTop = area.scrollTop;
}

area.addEventListener("scroll", syncScroll);
area.addEventListener("input", () => {
  marks = [];
  renderGutter();
  showCaret();
  renderBackdrop();
  changeListeners.forEach((f) => f(true));
});
const caretMoved = () => {
  showCaret();
  caretListeners.forEach((f) => f(area.selectionStart, area.selectionEnd));
};
area.addEventListener("input", showCaret);
area.addEventListener("keyup", caretMoved);
area.addEventListener("click", caretMoved);
area.addEventListener("select", caretMoved);

export const editor = {
  get text() {
    return area.value;
  },
  set text(value) {
    area.value = value;
    marks = [];
    renderGutter();
    showCaret();
    renderBackdrop();
    showCaret();
    changeListeners.forEach((f) => f(false));
  },
  // Highlights ranges [{start, end, kind}] of character indexes; kind is
  // "" (lit), "strong" or "error".
  highlight(ranges) {
    marks = ranges.slice();
    renderBackdrop();
  },
  // Scrolls so that the character is in view.
  reveal(charIndex) {
    const line = area.value.slice(0, charIndex).split("\n").length - 1;
    const top = line * lineHeight();
    if (top < area.scrollTop || top > area.scrollTop + area.clientHeight - 2 * lineHeight()) {
      area.scrollTop = Math.max(0, top - area.clientHeight / 3);
    }
    syncScroll();
  },
  onCaret(f) {
    caretListeners.push(f);
  },
  // f(byUser) when the text changed, typed in the editor (true) or set.
  onChange(f) {
    changeListeners.push(f);
  },
};
renderGutter();
showCaret();
