// The page: tabs, the examples menu, Run and Stop, sharing, the language
// switch; every run's data goes to every pane.
import examples from "site:examples";
import { editor } from "./editor.js";
import { engine } from "./engine.js";
import { applyLanguage, onLanguage, setLanguage, t } from "./i18n.js";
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

// A run's highlights belong to the text it ran; editing drops them.
editor.onChange(() => {
  if (view.run) view.run.stale = true;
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
}
menu.addEventListener("change", () => loadExample(menu.value));

// ---- Showing a run
function show(run) {
  view.run = run;
  draw("console"); // the console and the exit status are always up to date
  draw(view.pane);
  view.highlightSource([], false);
  const failure = view.errorRange();
  if (failure) editor.reveal(failure.start);
}

// ---- Run and Stop
async function run() {
  const source = new TextEncoder().encode(editor.text);
  const typed = new TextEncoder().encode(input.value);
  runButton.disabled = true;
  stopButton.disabled = false;
  state.textContent = t("running");
  document.body.dataset.state = "running";
  try {
    const result = await engine.run(source, typed);
    if (result === null) {
      state.textContent = t("stopped");
      document.body.dataset.state = "stopped";
      return;
    }
    const data = RunData.fromEngine(result, source);
    if (data.side.outOfMemory) engine.retire();
    show(data);
    state.textContent = t("done", { ms: Math.round(result.ms) });
    document.body.dataset.state = "done";
  } catch (error) {
    state.textContent = String(error.message || error);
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
  try {
    await navigator.clipboard.writeText(link);
    state.textContent = t("linkCopied");
  } catch {
    /* the field shows it */
  }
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
  state.textContent = t("nativeLoaded", { files: files.map((f) => f.name).join(", ") });
  event.target.value = "";
});

// ---- Language
for (const b of document.querySelectorAll("[data-lang]"))
  b.addEventListener("click", () => setLanguage(b.dataset.lang));

// ---- Start
applyLanguage();
selectPane("console");
const shared = share.read();
if (shared) {
  editor.text = shared.program;
  input.value = shared.input;
  if (shared.run) run();
} else {
  loadExample(examples.some((e) => e.name === "euclid.txt") ? "euclid.txt" : (examples[0] || {}).name);
}
// The tests wait for this: everything of the page is in place.
document.body.dataset.ready = "true";
