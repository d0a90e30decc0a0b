// Console: standard output as a terminal shows what the native build prints
// (carriage returns applied, the middle of a very long one left out), while
// the program runs and after; the exit status; the bytes as printed, to
// download; and, for a run that was stopped, a note that says so.
import { waitingInput } from "./diagnosis.js";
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

// The output of the run going on, drawn ten times a second at most: the
// beginning is only added to, the note and the end are replaced, so that a
// program printing without end keeps the page responsive.
let live = null;
let decoder = null;
let fed = 0; // bytes of standard output fed to it
let drawPending = false;
const kDrawMs = 100;
const liveNodes = { head: null, note: null, tail: null };
function drawLive() {
  drawPending = false;
  if (!live) return;
  const stuck = out.scrollTop + out.clientHeight >= out.scrollHeight - 4;
  const view = live.parts(leftOut);
  if (view.head.length > liveNodes.head.length) liveNodes.head.appendData(view.head.slice(liveNodes.head.length));
  if (liveNodes.note.data !== view.note) liveNodes.note.data = view.note;
  liveNodes.tail.data = view.tail;
  // As a terminal does, the newest line stays in view (unless scrolled away).
  if (stuck) out.scrollTop = out.scrollHeight;
}

// A run that ended for want of input: which input statement waited.
function showInputWait() {
  const wait = last && waitingInput(last);
  inputWait.hidden = !(wait && wait.ranOut);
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
  if (live) {
    liveNodes.note.data = "";
    drawLive();
  } else if (last && last.native) out.textContent = t("noConsole");
});

function offerBytes(bytes) {
  if (url) URL.revokeObjectURL(url);
  url = null;
  download.hidden = !bytes;
  if (!bytes) return;
  url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  download.href = url;
}

// The text of a screen that has shown what was printed, with a failure's
// message (null when none) after it on a line of its own.
function screenText(screen, message) {
  if (message !== null) {
    screen.clearReturnedLine();
    screen.write(message);
  }
  return screen.text(leftOut);
}

// What the console shows of printed output followed by a failure's message
// (null when none): carriage returns applied, as a terminal does.
export function consoleText(printed, message = null) {
  const screen = new Terminal(kHead, kTail);
  screen.write(printed);
  return screenText(screen, message);
}

export default {
  // A run begins: the console follows its output from here.
  begin() {
    live = new Terminal(kHead, kTail);
    decoder = new TextDecoder("utf-8");
    fed = 0;
    out.textContent = "";
    for (const k of Object.keys(liveNodes)) out.append((liveNodes[k] = document.createTextNode("")));
    note.hidden = true;
    inputWait.hidden = true;
    status.textContent = "–";
    status.className = "";
    offerBytes(null);
  },
  // A piece of standard output (bytes, possibly cut inside a character).
  feed(bytes) {
    if (!live) return;
    fed += bytes.length;
    live.write(decoder.decode(bytes, { stream: true }));
    if (!drawPending) {
      drawPending = true;
      setTimeout(drawLive, kDrawMs);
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
      // What was printed came first in pieces (a beginning of it): the rest
      // goes on from there.
      if (live && run.printedBytes && fed <= run.printedBytes.length) {
        live.write(decoder.decode(run.printedBytes.subarray(fed)));
        out.textContent = screenText(live, run.message);
      } else {
        out.textContent = consoleText(run.printed, run.message);
      }
      live = null;
      offerBytes(run.stdoutBytes);
    }
    showStatus();
    showInputWait();
  },
};
