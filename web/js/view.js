// What the page shows now: the run that the panes draw, the pane in view, and
// the highlights in the editor, where a failure's span stays lit under
// whatever else is lit.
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

  // The character range of the failure's span in the editor, or null.
  errorRange() {
    const f = shown && !shown.native && shown.side.failure;
    if (!f || f.start < 0) return null;
    // The input statement that waited for input is lit whole.
    const wait = shown.inputWait;
    const start = wait ? shown.lexemes[wait.lexeme].start : f.start;
    return { start: shown.map.char(start), end: Math.max(shown.map.char(f.end), shown.map.char(start) + 1) };
  },

  // Lights ranges [{start, end, kind}] of the editor's text (and the failure's
  // span); reveal scrolls the first into view.
  highlightSource(ranges, reveal) {
    const all = ranges.map((r) => ({ kind: "", ...r }));
    const e = view.errorRange();
    if (e) all.unshift({ ...e, kind: "error" });
    editor.highlight(all);
    if (reveal && ranges.length) editor.reveal(ranges[0].start);
  },
};
