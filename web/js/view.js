// What the page shows now: the run that the panes draw, the pane in view, and
// the highlights in the editor, where a failure's span stays lit under
// whatever else is lit.
import { litRange, hint } from "./diagnosis.js";
import { editor } from "./editor.js";

let shown = null; // the RunData shown
let pane = "console";

export const view = {
  get run() {
    return shown;
  },
  set run(run) {
    shown = run;
  },
  get pane() {
    return pane;
  },
  set pane(name) {
    pane = name;
  },

  // The character range in the editor that the failure names, or null.
  errorRange() {
    return litRange(shown);
  },

  // Lights ranges [{start, end, kind}] of the editor's text (and the failure's
  // span); reveal scrolls the first into view.
  highlightSource(ranges, reveal) {
    const all = ranges.map((r) => ({ kind: "", ...r }));
    const e = view.errorRange();
    if (e) all.unshift({ ...e, kind: "error" });
    // Where a hint puts the fix: a bar at the end of the lexeme before (first,
    // so that it is drawn when the failing lexeme follows without a blank).
    const h = shown && hint(shown);
    if (h && h.at !== null) all.unshift({ start: shown.map.char(h.at), end: shown.map.char(h.at), kind: "hint" });
    editor.highlight(all);
    if (reveal && ranges.length) editor.reveal(ranges[0].start);
  },
};
