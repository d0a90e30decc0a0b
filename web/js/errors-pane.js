// Errors: the failure's message as the system prints it, and the source span it names.
import { editor } from "./editor.js";
import { t, onLanguage } from "./i18n.js";
import { view } from "./view.js";

const $ = (id) => document.getElementById(id);
let run = null;

function draw() {
  const failure = run && !run.native && run.side.failure;
  $("error-none").hidden = Boolean(failure);
  $("error-box").hidden = !failure;
  if (!failure) return;
  $("error-stage").textContent = t("stage_" + run.side.stage);
  $("error-message").textContent = run.message || "";
  const box = $("error-source");
  box.textContent = "";
  const range = view.errorRange();
  if (!range) return;
  const text = editor.text;
  const lineStart = text.lastIndexOf("\n", range.start - 1) + 1;
  let lineEnd = text.indexOf("\n", range.end);
  if (lineEnd < 0) lineEnd = text.length;
  const mark = document.createElement("mark");
  mark.textContent = text.slice(range.start, range.end) || " ";
  box.append(text.slice(lineStart, range.start), mark, text.slice(range.end, lineEnd));
}
onLanguage(draw);

export default {
  show(r) {
    run = r;
    draw();
  },
};
