// Console: standard output as a terminal shows what the native build prints
// (carriage returns applied, the middle of a very long one left out), while
// the program runs and after; the exit status; the bytes as printed, to
// download; and, for a run that was stopped, a note that says so.
import { t, onLanguage } from "./i18n.js";
import { lines } from "./lines.js";
import { Terminal } from "./terminal.js";

const out = document.getElementById("console");
const status = document.getElementById("exit-status");
const note = document.getElementById("console-note");
const download = document.getElementById("download-stdout");
const inputWait = document.getElementById("input-wait");
let last = null;
let url = null;
// Characters shown of a long output: its beginning and its end (where a
// failure's message is); drawing hundreds of megabytes would hold the page.
const kHead = 1 << 20,
  kTail = 1 << 16;
const leftOut = (n) => t("leftOut", { n });

// The output of the run going on, drawn once a frame at most.
let live = null;
let decoder = null;
let drawPending = false;
function drawLive() {
  drawPending = false;
  if (live) out.textContent = live.text(leftOut);
}

// A run that ended for want of input: which input statement waited.
function showInputWait() {
  const wait = last && !last.native && last.side.failure ? last.inputWait : null;
  inputWait.hidden = !wait;
  if (wait) inputWait.textContent = t("inputWaited", { line: lines.label(wait.line) });
}
lines.onChange(showInputWait);

function showStatus() {
  if (!last || last.native) {
    status.textContent = "–";
    status.className = "";
  } else if (last.side.stopped) {
    status.textContent = "– (" + t("stoppedStatus") + ")";
    status.className = "fail";
  } else {
    const s = last.side.status;
    status.textContent = s + " (" + t("st" + s) + ")";
    status.className = s === 0 ? "" : "fail";
  }
  note.hidden = !(last && !last.native && last.side.stopped);
  if (!note.hidden) {
    const stages = last.stages.map((s) => t("stage_" + s)).join(", ");
    note.textContent = t(stages ? "stoppedNote" : "stoppedNoStage", { ms: Math.round(last.ms), stages });
  }
}
onLanguage(() => {
  showStatus();
  showInputWait();
  if (live) drawLive();
  else if (last && last.native) out.textContent = t("noConsole");
});

function offerBytes(bytes) {
  if (url) URL.revokeObjectURL(url);
  url = null;
  download.hidden = !bytes;
  if (!bytes) return;
  url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  download.href = url;
}

export default {
  // A run begins: the console follows its output from here.
  begin() {
    live = new Terminal(kHead, kTail);
    decoder = new TextDecoder("utf-8");
    out.textContent = "";
    note.hidden = true;
    inputWait.hidden = true;
    status.textContent = "–";
    status.className = "";
    offerBytes(null);
  },
  // A piece of standard output (bytes, possibly cut inside a character).
  feed(bytes) {
    if (!live) return;
    live.write(decoder.decode(bytes, { stream: true }));
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(drawLive);
    }
  },
  show(run) {
    last = run;
    if (run.side && run.side.stopped && live) {
      // What the run printed before it was stopped, as it was shown.
      live.write(decoder.decode());
      out.textContent = live.text(leftOut);
      live = null;
      offerBytes(null);
    } else if (run.native) {
      live = null;
      out.textContent = t("noConsole");
      offerBytes(null);
    } else {
      live = null;
      const screen = new Terminal(kHead, kTail);
      screen.write(run.printed);
      if (run.message !== null) {
        screen.clearReturnedLine();
        screen.write(run.message);
      }
      out.textContent = screen.text(leftOut);
      offerBytes(run.stdoutBytes);
    }
    showStatus();
    showInputWait();
  },
};
