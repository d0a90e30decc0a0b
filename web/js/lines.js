// Line numbers as the page shows them.  The system counts lines from 0 (its
// messages and dumps say so), and so does every line number of the page, the
// editor's gutter and caret included; the switch shows editor lines, from 1,
// everywhere at once.  A number drawn with cell() follows the switch.
let fromOne = false;
try {
  fromOne = localStorage.getItem("polytran-lines-from-one") === "1";
} catch {
  /* storage may be off */
}
const listeners = [];

export const lines = {
  get fromOne() {
    return fromOne;
  },
  set fromOne(on) {
    fromOne = Boolean(on);
    try {
      localStorage.setItem("polytran-lines-from-one", fromOne ? "1" : "0");
    } catch {
      /* storage may be off */
    }
    for (const el of document.querySelectorAll("[data-line]")) el.textContent = lines.label(+el.dataset.line);
    listeners.forEach((f) => f());
  },
  // The number shown for the system's line n (counted from 0).
  label(n) {
    return String(n + (fromOne ? 1 : 0));
  },
  // An element that shows the system's line n and follows the switch.
  cell(n) {
    const span = document.createElement("span");
    span.dataset.line = String(n);
    span.textContent = lines.label(n);
    return span;
  },
  onChange(f) {
    listeners.push(f);
  },
};
