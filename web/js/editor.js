// The program editor: a textarea over a backdrop that draws the highlights,
// and a gutter of line numbers.

const area = document.getElementById("editor");
const backdrop = document.getElementById("backdrop");
const gutter = document.getElementById("gutter");
let lines = 0;
let marks = [];
const caretListeners = [];
const changeListeners = [];

function lineHeight() {
  return parseFloat(getComputedStyle(area).lineHeight) || 21;
}

function renderGutter() {
  const n = area.value.split("\n").length;
  if (n === lines) return;
  lines = n;
  let s = "";
  for (let i = 1; i <= n; ++i) s += i + "\n";
  gutter.textContent = s;
}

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
  renderBackdrop();
  changeListeners.forEach((f) => f());
});
const caretMoved = () => caretListeners.forEach((f) => f(area.selectionStart, area.selectionEnd));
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
    renderBackdrop();
    changeListeners.forEach((f) => f());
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
  onChange(f) {
    changeListeners.push(f);
  },
};
renderGutter();
