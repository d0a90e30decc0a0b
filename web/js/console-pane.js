// Console: standard output exactly as the native build prints it (the middle
// of a very long one left out), and the exit status.
import { t, onLanguage } from "./i18n.js";

const out = document.getElementById("console");
const status = document.getElementById("exit-status");
let last = null;
// Characters shown of a long output: its beginning and its end (where a
// failure's message is); drawing hundreds of megabytes would hold the page.
const kHead = 1 << 20,
  kTail = 1 << 16;

function shown(text) {
  if (text.length <= kHead + kTail) return text;
  return (
    text.slice(0, kHead) +
    "\n" +
    t("leftOut", { n: text.length - kHead - kTail }) +
    "\n" +
    text.slice(text.length - kTail)
  );
}

function showStatus() {
  if (!last || last.native) {
    status.textContent = "–";
    status.className = "";
    return;
  }
  const s = last.side.status;
  status.textContent = s + " (" + t("st" + s) + ")";
  status.className = s === 0 ? "" : "fail";
}
onLanguage(() => {
  showStatus();
  if (last && last.native) out.textContent = t("noConsole");
});

export default {
  show(run) {
    last = run;
    out.textContent = run.native ? t("noConsole") : shown(run.stdout);
    showStatus();
  },
};
