// The page: tabs, the examples menu, Run and Stop, sharing, the language
// switch; every run's data goes to every pane.
import examples from "site:examples";
import { editor } from "./editor.js";
import { engine } from "./engine.js";
import { applyLanguage, onLanguage, setLanguage, t } from "./i18n.js";
import { lines } from "./lines.js";
import { nativeRun } from "./native-run.js";
import { panes } from "./panes.js";
import { RunData } from "./run-data.js";
import { share } from "./share.js";
import { view } from "./view.js";

const $ = (id) => document.getElementById(id);
const input = $("input");
const runButton = $("run"),
  stopButton = $("stop"),
  state = $("run-state");

// The status line in the page's language: the key and values of its text
// are kept, so that it follows the language switch.
let stateText = null;
function setState(key, values) {
  stateText = { key, values };
  state.textContent = key === null ? values : t(key, values);
}
onLanguage(() => {
  if (stateText && stateText.key !== null) state.textContent = t(stateText.key, stateText.values);
});

// A run's highlights belong to the text it ran; editing drops them, and the
// results it left are marked out of date.
function markStale() {
  if (!view.run) return;
  view.run.stale = true;
  $("stale-note").hidden = false;
  document.body.dataset.stale = "true";
}
// A program with an input statement (outside comments) and no input: a hint
// before the run.
function showInputHint() {
  const reads = /(^|[^\w])input([^\w]|$)/.test(editor.text.replace(/(^|[^\w])rem([\s;].*)?$/gm, "$1"));
  $("input-hint").hidden = !(reads && input.value.trim() === "");
}
editor.onChange((typed) => {
  markStale();
  showInputHint();
  // An example changed is no longer that example.
  if (typed && menu.value && editor.text !== (examples.find((e) => e.name === menu.value) || {}).program)
    menu.value = "";
});
input.addEventListener("input", () => {
  markStale();
  showInputHint();
});

// ---- Tabs
const tabs = [...document.querySelectorAll('[role="tab"]')];
function selectPane(name, focus) {
  view.pane = name;
  for (const tab of tabs) {
    const on = tab.dataset.pane === name;
    tab.setAttribute("aria-selected", String(on));
    tab.tabIndex = on ? 0 : -1;
    $("pane-" + tab.dataset.pane).hidden = !on;
    if (on && focus) tab.focus();
  }
  draw(name);
}
// A pane draws the run it was given when it is first seen.
const drawn = {};
function draw(name) {
  const run = view.run;
  if (!run || drawn[name] === run) return;
  drawn[name] = run;
  panes[name].show(run);
  if (panes[name].activate) panes[name].activate();
}
tabs.forEach((tab, i) => {
  tab.addEventListener("click", () => selectPane(tab.dataset.pane));
  tab.addEventListener("keydown", (event) => {
    const d = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    if (!d) return;
    selectPane(tabs[(i + d + tabs.length) % tabs.length].dataset.pane, true);
    event.preventDefault();
  });
});

// ---- Examples
const menu = $("examples");
const blank = document.createElement("option");
blank.value = "";
blank.textContent = "—";
menu.append(blank);
for (const e of examples) {
  const o = document.createElement("option");
  o.value = e.name;
  o.textContent = e.name;
  menu.append(o);
}
function loadExample(name) {
  const e = examples.find((x) => x.name === name);
  if (!e) return;
  editor.text = e.program;
  input.value = e.input;
  menu.value = name;
  showInputHint();
}
menu.addEventListener("change", () => loadExample(menu.value));

// ---- Showing a run
function show(run) {
  view.run = run;
  $("stale-note").hidden = true;
  delete document.body.dataset.stale;
  draw("console"); // the console and the exit status are always up to date
  draw(view.pane);
  view.highlightSource([], false);
  const failure = view.errorRange();
  if (failure) editor.reveal(failure.start);
}

// ---- Run and Stop
async function run() {
  // One run at a time (Ctrl+Enter while one goes on does nothing; Stop ends it).
  if (engine.busy()) return;
  const source = new TextEncoder().encode(editor.text);
  const typed = new TextEncoder().encode(input.value);
  runButton.disabled = true;
  stopButton.disabled = false;
  setState("running");
  document.body.dataset.state = "running";
  // The console follows the run as it prints: it is out of date no more.
  panes.console.begin();
  $("stale-note").hidden = true;
  delete document.body.dataset.stale;
  try {
    const result = await engine.run(source, typed, { onOutput: (bytes) => panes.console.feed(bytes) });
    const data = RunData.fromEngine(result, source);
    if (data.side.outOfMemory) engine.retire();
    show(data);
    setState(result.stopped ? "stoppedAfter" : "done", { ms: Math.round(result.ms) });
    document.body.dataset.state = result.stopped ? "stopped" : "done";
  } catch (error) {
    setState(null, String(error.message || error));
    document.body.dataset.state = "failed";
  } finally {
    runButton.disabled = false;
    stopButton.disabled = true;
  }
}
runButton.addEventListener("click", run);
stopButton.addEventListener("click", () => engine.stop());
document.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    run();
    event.preventDefault();
  }
});

// ---- Share: the link, or for a program too long for one, the program (and
// the input) as files, which "Open a run's output/" opens again.
let sharedFiles = [];
let tooLong = 0; // the length of the link not made, for the warning
function offerFile(a, text) {
  const url = URL.createObjectURL(new Blob([new TextEncoder().encode(text)], { type: "text/plain" }));
  sharedFiles.push(url);
  a.href = url;
  a.hidden = text === "";
}
function showTooLong() {
  $("share-long-text").textContent = t("shareTooLong", { n: tooLong, max: share.kLongestLink });
}
onLanguage(() => {
  if (tooLong) showTooLong();
});
$("share").addEventListener("click", async () => {
  const link = share.link(editor.text, input.value);
  const box = $("share-box"),
    field = $("share-link"),
    long = $("share-long");
  sharedFiles.forEach((url) => URL.revokeObjectURL(url));
  sharedFiles = [];
  if (link.length > share.kLongestLink) {
    tooLong = link.length;
    showTooLong();
    offerFile($("share-program"), editor.text);
    offerFile($("share-input"), input.value);
    box.hidden = true;
    long.hidden = false;
    return;
  }
  tooLong = 0;
  long.hidden = true;
  field.value = link;
  box.hidden = false;
  field.focus();
  field.select();
  history.replaceState(null, "", link);
  $("share-local").hidden = !share.localOnly();
  try {
    await navigator.clipboard.writeText(link);
    setState("linkCopied");
  } catch {
    /* the field shows it */
  }
});

// The address of a hosted copy: links made from here on name it.
const baseField = $("share-base");
baseField.value = share.base;
baseField.addEventListener("change", () => {
  share.base = baseField.value;
  $("share-local").hidden = !share.localOnly();
  $("share-link").value = share.link(editor.text, input.value);
});

// ---- A native run's files
$("open-native").addEventListener("change", async (event) => {
  const files = [...event.target.files];
  if (!files.length) return;
  const { run: r, input: typed } = await nativeRun.fromFiles(files);
  editor.text = r.map.text;
  if (typed !== null) input.value = typed;
  menu.value = "";
  show(r);
  setState("nativeLoaded", { files: files.map((f) => f.name).join(", ") });
  event.target.value = "";
});

// ---- Language
for (const b of document.querySelectorAll("[data-lang]"))
  b.addEventListener("click", () => setLanguage(b.dataset.lang));

// ---- Line numbers: the system's (from 0), or the editor's (from 1) everywhere.
const linesSwitch = $("lines-from-one");
linesSwitch.checked = lines.fromOne;
linesSwitch.addEventListener("change", () => {
  lines.fromOne = linesSwitch.checked;
});

// ---- Start
// A shared link's program and input; a link that cannot be read says so
// (and leaves the page's program as it is).  True when one was loaded.
function openShared() {
  const shared = share.read();
  if (shared && shared.error) setState(shared.error);
  if (!shared || shared.error) return false;
  editor.text = shared.program;
  input.value = shared.input;
  menu.value = "";
  showInputHint();
  if (shared.run) run();
  return true;
}
// A link put into the address bar of the open page.
window.addEventListener("hashchange", openShared);
applyLanguage();
selectPane("console");
if (!openShared()) {
  loadExample(examples.some((e) => e.name === "euclid.txt") ? "euclid.txt" : (examples[0] || {}).name);
}
// The tests wait for this: everything of the page is in place.
document.body.dataset.ready = "true";
