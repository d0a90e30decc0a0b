// The page: tabs, the examples menu, Run and Stop, sharing, the language
// switch; every run's data goes to every pane.
(function () {
  "use strict";
  const PT = window.PT;
  const $ = (id) => document.getElementById(id);
  const examples = window.POLYTRAN_EXAMPLES || [];
  const input = $("input");
  const runButton = $("run"), stopButton = $("stop"), state = $("run-state");
  let current = null; // the RunData shown
  let pane = "console";

  // ---- Highlights: the error span stays lit under whatever else is lit.
  PT.errorRange = function () {
    const f = current && !current.native && current.side.failure;
    if (!f || f.start < 0) return null;
    return { start: current.map.char(f.start), end: Math.max(current.map.char(f.end), current.map.char(f.start) + 1) };
  };
  PT.highlightSource = function (ranges, reveal) {
    const all = ranges.map((r) => ({ kind: "", ...r }));
    const e = PT.errorRange();
    if (e) all.unshift({ ...e, kind: "error" });
    PT.editor.highlight(all);
    if (reveal && ranges.length) PT.editor.reveal(ranges[0].start);
  };
  // A run's highlights belong to the text it ran; editing drops them.
  PT.editor.onChange(() => { if (current) current.stale = true; });

  // ---- Tabs
  const tabs = [...document.querySelectorAll('[role="tab"]')];
  PT.currentPane = () => pane;
  function selectPane(name, focus) {
    pane = name;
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
    if (!current || drawn[name] === current) return;
    drawn[name] = current;
    PT.panes[name].show(current);
    if (PT.panes[name].activate) PT.panes[name].activate();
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
    PT.editor.text = e.program;
    input.value = e.input;
    menu.value = name;
  }
  menu.addEventListener("change", () => loadExample(menu.value));

  // ---- Showing a run
  function show(run) {
    current = run;
    draw("console"); // the console and the exit status are always up to date
    draw(pane);
    PT.highlightSource([], false);
    if (PT.errorRange()) PT.editor.reveal(PT.errorRange().start);
  }

  // ---- Run and Stop
  async function run() {
    const source = new TextEncoder().encode(PT.editor.text);
    const typed = new TextEncoder().encode(input.value);
    runButton.disabled = true;
    stopButton.disabled = false;
    state.textContent = PT.t("running");
    document.body.dataset.state = "running";
    try {
      const result = await PT.engine.run(source, typed);
      if (result === null) {
        state.textContent = PT.t("stopped");
        document.body.dataset.state = "stopped";
        return;
      }
      const data = PT.RunData.fromEngine(result, source);
      if (data.side.outOfMemory) PT.engine.retire();
      show(data);
      state.textContent = PT.t("done", { ms: Math.round(result.ms) });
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
  stopButton.addEventListener("click", () => PT.engine.stop());
  document.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) { run(); event.preventDefault(); }
  });

  // ---- Share
  $("share").addEventListener("click", async () => {
    const link = PT.share.link(PT.editor.text, input.value);
    const box = $("share-box"), field = $("share-link");
    field.value = link;
    box.hidden = false;
    field.focus();
    field.select();
    history.replaceState(null, "", link);
    try { await navigator.clipboard.writeText(link); state.textContent = PT.t("linkCopied"); } catch (e) { /* the field shows it */ }
  });

  // ---- A native run's files
  $("open-native").addEventListener("change", async (event) => {
    const files = [...event.target.files];
    if (!files.length) return;
    const { run: r, input: typed } = await PT.nativeRun.fromFiles(files);
    PT.editor.text = r.map.text;
    if (typed !== null) input.value = typed;
    menu.value = "";
    show(r);
    state.textContent = PT.t("nativeLoaded", { files: files.map((f) => f.name).join(", ") });
    event.target.value = "";
  });

  // ---- Language
  for (const b of document.querySelectorAll("[data-lang]")) b.addEventListener("click", () => PT.setLanguage(b.dataset.lang));

  // ---- Start
  PT.applyLanguage();
  selectPane("console");
  const shared = PT.share.read();
  if (shared) {
    PT.editor.text = shared.program;
    input.value = shared.input;
    if (shared.run) run();
  } else {
    loadExample(examples.some((e) => e.name === "euclid.txt") ? "euclid.txt" : (examples[0] || {}).name);
  }
  PT.run = run;
  PT.show = show;
})();
