// Run: the recorded run as a stepper over the reverse Polish code.  Step k of
// n shows the stores after the k-th element executed, as the engine's record
// gives them (worker.js, answerRecord): the operand stack top first with what
// the step pushed and popped, the variables by call frame, the calls, the
// console as it stood and the input read so far; the element is lit in the
// Code pane (with how often each element ran, and the breakpoints) and its
// source in the editor.  In predict mode the next state stays hidden until
// the student has said what it will be.
import { consoleText } from "./console-pane.js";
import { editor } from "./editor.js";
import { engine } from "./engine.js";
import { addTexts, onLanguage, t } from "./i18n.js";
import { lines } from "./lines.js";
import { share } from "./share.js";
import { view } from "./view.js";

addTexts({
  ru: {
    runPane: "Прогон",
    runRecording: "Прогон записывается…",
    runNone: "Прогона нет: код не выполнялся (программа не оттранслирована или запуск из файлов).",
    runStepLabel: "Шаг прогона",
    runFirst: "« К началу",
    runLast: "К концу »",
    runOver: "Шаг с обходом вызова",
    runOut: "Выйти из функции",
    runBreakBack: "◀ Точка останова",
    runBreakOn: "Точка останова ▶",
    runPrintBack: "◀ print",
    runPrintOn: "print ▶",
    runInputBack: "◀ input",
    runInputOn: "input ▶",
    runPredict: "Режим «предскажи»",
    runElement: "Элемент:",
    runChange: "Изменилось:",
    runNothing: "—",
    runBefore: "до первого элемента",
    runStack: "Стек операндов (вершина сверху)",
    runStackEmpty: "(стек пуст)",
    runPushed: "положено",
    runPopped: "снято",
    runVariables: "Переменные",
    runGlobal: "main и блоки вне вызовов",
    runFrame: "вызов {f}",
    runParameter: "параметр",
    runShadowed: "скрыта внутренней {name}",
    runBlock: "блок со строки {line}",
    runNoBlock: "вне блоков",
    runChanged: "изменена на этом шаге",
    runNoVariables: "(переменных нет)",
    runCalls: "Вызовы (внутренний сверху)",
    runNoCalls: "(вызовов нет: выполняется main)",
    runMore: "… и ещё {n} ниже, здесь не показаны …",
    runCall: "{f}: вызван элементом {c}, вернётся к элементу {r}; параметров: {p}",
    runConsole: "Консоль на этом шаге",
    runRead: "Прочитано input ({n})",
    runNoRead: "(ничего)",
    runBudget:
      "Записаны первые {n} шагов прогона из {m}: дальше прогон шёл без записи (здесь показан его записанный кусок).",
    runFailed: "Прогон остановился с ошибкой на шаге {n}: он открыт на нём.",
    colRuns: "раз",
    breakpoint: "точка останова у элемента {n}",
    predictTop: "Что окажется на вершине стека после элемента {e} ({name})? Многочлен, например [3x^2 - 1x^0]:",
    predictTopEmpty: "(стек останется пуст — оставьте поле пустым)",
    predictNext: "Какой элемент выполнится следующим (номер)?",
    predictCheck: "Проверить",
    predictRight: "Верно.",
    predictWrong: "Неверно: {answer}.",
    predictScore: "Счёт: {right} из {asked}",
    predictEnd: "Прогон окончен.",
  },
  en: {
    runPane: "Run",
    runRecording: "Recording the run…",
    runNone: "No run: no code was executed (the program did not translate, or the run is from files).",
    runStepLabel: "Step of the run",
    runFirst: "« First",
    runLast: "Last »",
    runOver: "Step over the call",
    runOut: "Step out of the function",
    runBreakBack: "◀ Breakpoint",
    runBreakOn: "Breakpoint ▶",
    runPrintBack: "◀ print",
    runPrintOn: "print ▶",
    runInputBack: "◀ input",
    runInputOn: "input ▶",
    runPredict: "Predict mode",
    runElement: "Element:",
    runChange: "Changed:",
    runNothing: "—",
    runBefore: "before the first element",
    runStack: "Operand stack (top first)",
    runStackEmpty: "(the stack is empty)",
    runPushed: "pushed",
    runPopped: "popped",
    runVariables: "Variables",
    runGlobal: "main and blocks outside calls",
    runFrame: "call of {f}",
    runParameter: "parameter",
    runShadowed: "hidden by an inner {name}",
    runBlock: "block from line {line}",
    runNoBlock: "outside the blocks",
    runChanged: "changed at this step",
    runNoVariables: "(no variables)",
    runCalls: "Calls (innermost first)",
    runNoCalls: "(no calls: main is running)",
    runMore: "… and {n} more below, not shown here …",
    runCall: "{f}: called by element {c}, returns to element {r}; parameters: {p}",
    runConsole: "The console at this step",
    runRead: "Read by input ({n})",
    runNoRead: "(nothing)",
    runBudget: "The first {n} steps of the run's {m} are recorded: the run went on past them unrecorded.",
    runFailed: "The run stopped with an error at step {n}: it opens there.",
    colRuns: "runs",
    breakpoint: "breakpoint at element {n}",
    predictTop: "What will be on top of the stack after element {e} ({name})? A polynomial, such as [3x^2 - 1x^0]:",
    predictTopEmpty: "(if the stack will be empty, leave the field empty)",
    predictNext: "Which element runs next (its number)?",
    predictCheck: "Check",
    predictRight: "Right.",
    predictWrong: "Wrong: {answer}.",
    predictScore: "Score: {right} of {asked}",
    predictEnd: "The run is over.",
  },
});

// A run made while the pane is in view is recorded at once; another, when
// the pane first asks for its record.
engine.recordWanted = () => view.pane === "run";

// ---- The markup: a tab after the Code pane's, and the pane.
const tabCode = document.getElementById("tab-code");
const tab = document.createElement("button");
tab.setAttribute("role", "tab");
tab.id = "tab-run";
tab.setAttribute("aria-controls", "pane-run");
tab.dataset.pane = "run";
tab.dataset.i18n = "runPane";
tab.type = "button";
tabCode.after(tab);
const pane = document.createElement("div");
pane.setAttribute("role", "tabpanel");
pane.className = "pane";
pane.id = "pane-run";
pane.setAttribute("aria-labelledby", "tab-run");
pane.hidden = true;
pane.innerHTML = `
<p id="run-none" data-i18n="runNone"></p>
<p id="run-note" class="left-out" hidden></p>
<div class="stepper" id="run-stepper" role="group" tabindex="0" data-i18n-label="runPane" hidden>
  <div class="step-tools">
    <button id="run-first" type="button" data-i18n="runFirst"></button>
    <button id="run-prev" type="button" data-i18n="prev"></button>
    <input id="run-slider" type="range" min="0" max="0" value="0" data-i18n-label="runStepLabel">
    <button id="run-next" type="button" data-i18n="next"></button>
    <button id="run-last" type="button" data-i18n="runLast"></button>
    <span id="run-step" class="step-count" aria-live="polite"></span>
  </div>
  <div class="step-tools run-moves">
    <button id="run-over" type="button" data-i18n="runOver"></button>
    <button id="run-out" type="button" data-i18n="runOut"></button>
    <button id="run-break-back" type="button" data-i18n="runBreakBack"></button>
    <button id="run-break-on" type="button" data-i18n="runBreakOn"></button>
    <button id="run-print-back" type="button" data-i18n="runPrintBack"></button>
    <button id="run-print-on" type="button" data-i18n="runPrintOn"></button>
    <button id="run-input-back" type="button" data-i18n="runInputBack"></button>
    <button id="run-input-on" type="button" data-i18n="runInputOn"></button>
    <label class="run-predict"><input id="run-predict" type="checkbox"> <span data-i18n="runPredict"></span></label>
  </div>
  <form id="predict" class="predict" hidden>
    <label for="predict-answer" id="predict-question"></label>
    <span id="predict-hint" class="hint"></span>
    <input id="predict-answer" type="text" autocomplete="off" spellcheck="false">
    <button id="predict-check" type="submit" data-i18n="predictCheck"></button>
    <span id="predict-verdict" role="status"></span>
    <span id="predict-score"></span>
  </form>
  <dl class="step-facts">
    <dt data-i18n="runElement"></dt><dd id="run-element"></dd>
    <dt data-i18n="runChange"></dt><dd id="run-change"></dd>
  </dl>
  <div class="run-grid">
    <section aria-labelledby="run-stack-title">
      <h3 id="run-stack-title" data-i18n="runStack"></h3>
      <ol id="run-stack" class="run-stack"></ol>
    </section>
    <section aria-labelledby="run-vars-title">
      <h3 id="run-vars-title" data-i18n="runVariables"></h3>
      <div id="run-vars"></div>
    </section>
    <section aria-labelledby="run-calls-title">
      <h3 id="run-calls-title" data-i18n="runCalls"></h3>
      <ol id="run-calls" class="run-calls"></ol>
    </section>
    <section aria-labelledby="run-console-title">
      <h3 id="run-console-title" data-i18n="runConsole"></h3>
      <pre id="run-console" class="console run-console" tabindex="0"></pre>
      <h3 id="run-read-title"></h3>
      <ol id="run-read" class="run-read"></ol>
    </section>
  </div>
</div>`;
document.getElementById("pane-code").after(pane);
// The Code pane's column of runs per element, with the breakpoints.
const codeHead = document.querySelector("#code-table thead tr");
const runsHead = document.createElement("th");
runsHead.dataset.i18n = "colRuns";
// Shown with its cells only: a header over no cells, while the counts are
// on their way or for a run opened from files, tells a reader of the table
// of a column that is not there.
runsHead.hidden = true;
codeHead.append(runsHead);

const $ = (id) => document.getElementById(id);
const stepper = $("run-stepper"),
  slider = $("run-slider"),
  counter = $("run-step"),
  predictBox = $("predict"),
  predictToggle = $("run-predict");

let run = null; // the RunData shown
let n = 0; // its steps kept
let first = null; // the answer at step 0 (steps, stepsRun, ending)
let k = 0;
let state = null; // the answer at step k
let counts = null; // runs per element, once asked
const breakpoints = new Set();
let wanted = null; // the step asked for while another is on its way
let busy = false;
// Predict mode: the state of the next step, held back until answered.
const score = { right: 0, asked: 0 };
let hidden = null;
// A shared link's exercise (&mode=predict&step=N), for the first run.
let exercise = null;

// The record's answer, or null when it is not this run's.
async function ask(question) {
  const r = run;
  if (!r || r.native) return null;
  const answer = await engine.record(question);
  return view.run === r && run === r ? answer : null;
}

function listingName(e) {
  const row = run.listing[e];
  return row ? row.name : "";
}

// ---- Drawing a step.
function box(text, kind) {
  const li = document.createElement("li");
  li.className = "run-value" + (kind ? " " + kind : "");
  li.textContent = text;
  if (kind) {
    const mark = document.createElement("span");
    mark.className = "run-mark";
    mark.textContent = t(kind === "pushed" ? "runPushed" : "runPopped");
    li.append(" ", mark);
  }
  return li;
}

function drawStack() {
  const list = $("run-stack");
  list.textContent = "";
  const stack = state.stack;
  // What the step took off, struck out above what is there now.
  for (const value of state.taken) list.append(box(value, "popped"));
  const lowest = Math.max(0, stack.length - kShownValues);
  for (let i = stack.length - 1; i >= lowest; --i)
    list.append(box(stack[i], stack.length - i <= state.pushed ? "pushed" : ""));
  moreNote(list, lowest, "li");
  if (stack.length === 0) {
    const empty = box(t("runStackEmpty"), "");
    empty.classList.add("empty");
    list.append(empty);
  }
}

// Drawn at most of a deep run (an endless recursion has a million boxes):
// the values nearest the top of the stack, the innermost calls.
const kShownValues = 200,
  kShownCalls = 40;
function moreNote(list, n, tag) {
  if (n <= 0) return;
  const more = document.createElement(tag);
  more.className = "empty run-more";
  more.textContent = t("runMore", { n });
  list.append(more);
}

// The variables by call frame: the places below the first call's are main's
// (and its blocks'), each call's run from its own to the next call's; within
// a frame, by the block that declares them, the innermost first.
function drawVariables() {
  const out = $("run-vars");
  out.textContent = "";
  const vars = state.variables;
  const frames = state.frames;
  const changed = new Set(state.changed);
  const groups = [{ title: t("runGlobal"), from: 0, params: 0 }];
  frames.forEach((f) => groups.push({ title: t("runFrame", { f: f[0] }), from: f[2], params: f[3] }));
  groups.forEach((g, i) => (g.to = i + 1 < groups.length ? groups[i + 1].from : vars.length));
  const left = Math.max(0, groups.length - 1 - kShownCalls);
  for (const g of [groups[0], ...groups.slice(1 + left)]) {
    if (g.to <= g.from && g !== groups[0]) continue;
    const table = document.createElement("table");
    table.className = "grid run-vars";
    const caption = document.createElement("caption");
    caption.textContent = g.title;
    table.append(caption);
    const body = document.createElement("tbody");
    // A name declared again higher up hides the one below (an inner block's).
    const top = new Map();
    for (let p = g.from; p < g.to; ++p) top.set(vars[p][0], p);
    let block = null;
    for (let p = g.to - 1; p >= g.from; --p) {
      const [name, place, value, from, line] = vars[p];
      // The variables of a block under its heading, the inner block above.
      if (p - g.from >= g.params && from !== block) {
        block = from;
        const head = document.createElement("tr");
        head.className = "run-block";
        const th = document.createElement("th");
        th.colSpan = 4;
        th.scope = "rowgroup";
        th.textContent = from >= 0 ? t("runBlock", { line: lines.label(line) }) : t("runNoBlock");
        head.append(th);
        body.append(head);
      }
      const tr = document.createElement("tr");
      const notes = [];
      if (p - g.from < g.params) notes.push(t("runParameter"));
      if (name && top.get(name) !== p) {
        tr.classList.add("shadowed");
        notes.push(t("runShadowed", { name }));
      }
      if (changed.has(place)) {
        tr.classList.add("changed");
        notes.push(t("runChanged"));
      }
      for (const text of [name || "–", "@" + place, value, notes.join(", ")]) {
        const td = document.createElement("td");
        td.textContent = text;
        tr.append(td);
      }
      body.append(tr);
    }
    if (!body.children.length) {
      const tr = document.createElement("tr");
      const td = document.createElement("td");
      td.textContent = t("runNoVariables");
      tr.append(td);
      body.append(tr);
    }
    table.append(body);
    out.append(table);
    if (g === groups[0]) moreNote(out, left, "p");
  }
}

function drawCalls() {
  const list = $("run-calls");
  list.textContent = "";
  const frames = state.frames;
  const outermost = Math.max(0, frames.length - kShownCalls);
  for (let i = frames.length - 1; i >= outermost; --i) {
    const [f, call, below, params] = frames[i];
    const values = state.variables.slice(below, below + params).map((v) => (v[0] || "–") + " = " + v[2]);
    const li = document.createElement("li");
    li.textContent = t("runCall", { f, c: call, r: call + 1, p: values.join(", ") || "0" });
    list.append(li);
  }
  moreNote(list, outermost, "li");
  if (!frames.length) {
    const li = document.createElement("li");
    li.className = "empty";
    li.textContent = t("runNoCalls");
    list.append(li);
  }
}

// The console as it stood: standard output up to the run's start, and then
// as many of its prints and prompts as the steps so far made, shown as the
// console shows it.
function consoleAt(printed, read) {
  const text = run.printed;
  if (k >= n && first.ending !== "running") return consoleText(text, run.message);
  const start = text.indexOf("Debug Start\n");
  let at = start < 0 ? 0 : start + "Debug Start\n".length;
  let events = printed + read;
  const event = /Вывод : [^\n]*\n|Ввод : /g;
  event.lastIndex = at;
  while (events > 0) {
    const m = event.exec(text);
    if (!m) break;
    at = m.index + m[0].length;
    --events;
  }
  return consoleText(text.slice(0, at));
}

// Most steps print and read nothing: the console drawn before stays, and
// so does the page's layout (the console's scrolling would force it).
let consoleShown = null; // what the console was drawn for
function drawConsole() {
  const title = t("runRead", { n: state.read });
  const key = [state.printed, state.read, k >= n, title, t("runNoRead")].join("\n");
  if (key === consoleShown) return;
  consoleShown = key;
  const out = $("run-console");
  out.textContent = consoleAt(state.printed, state.read);
  out.scrollTop = out.scrollHeight;
  $("run-read-title").textContent = title;
  const list = $("run-read");
  list.textContent = "";
  const values = state.input || [];
  values.forEach((v, i) => {
    const li = document.createElement("li");
    li.value = state.read - values.length + i + 1;
    li.textContent = v;
    list.append(li);
  });
  if (!values.length) {
    const li = document.createElement("li");
    li.className = "empty";
    li.textContent = t("runNoRead");
    list.append(li);
  }
}

// The element in the Code pane and its source in the editor.
let litRow = null;
function lightCode(reveal) {
  if (litRow) litRow.classList.remove("current");
  litRow = state && state.element >= 0 ? document.getElementById("code-" + state.element) : null;
  if (!litRow) return;
  litRow.classList.add("current");
  if (reveal && view.pane === "code") litRow.scrollIntoView({ block: "nearest" });
}
// The Code pane coming into view shows the lit element.
new MutationObserver(() => {
  if (litRow && !document.getElementById("pane-code").hidden) litRow.scrollIntoView({ block: "nearest" });
}).observe(document.getElementById("pane-code"), { attributes: true, attributeFilter: ["hidden"] });
function lightSource() {
  const c = state.element >= 0 && run.side.code ? run.side.code[state.element] : null;
  const range = c && c[0] >= 0 ? run.lexemeRange(c[0]) : null;
  view.highlightSource(range ? [{ ...range, kind: "strong" }] : [], true);
}

function drawCounter() {
  counter.textContent = k + " / " + n;
}

function draw() {
  if (!state) return;
  drawCounter();
  slider.max = String(n);
  slider.value = String(k);
  slider.setAttribute("aria-valuetext", k + " / " + n);
  $("run-first").disabled = $("run-prev").disabled = k === 0;
  $("run-next").disabled = $("run-last").disabled = k === n;
  const fields = state.line.split("\t");
  $("run-element").textContent =
    state.element >= 0 ? "#" + state.element + "  " + listingName(state.element) : t("runBefore");
  $("run-change").textContent = (fields.length > 6 && fields[6]) || t("runNothing");
  drawStack();
  drawVariables();
  drawCalls();
  drawConsole();
  lightCode(true);
  if (view.pane === "run") lightSource();
  drawPredict();
}

// ---- Moving.

// Goes to step to; while a step is on its way, the last one asked wins (the
// promise is settled when the pane shows it).
let moving = Promise.resolve();
let target = 0; // the step last asked for: a key held down moves from there
function go(to) {
  if (!first) return moving;
  wanted = target = Math.max(0, Math.min(n, to));
  if (busy) return moving;
  busy = true;
  document.body.dataset.runBusy = "true"; // for the tests: a step is on its way
  moving = (async () => {
    // What the move took, the engine's answers and the drawing apart, for
    // the page's tests and the browser's tools (the last move's only).
    for (const name of ["run-answer", "run-drawn"]) performance.clearMeasures(name);
    const since = (name, began) => performance.measure(name, { start: began, end: performance.now() });
    try {
      while (wanted !== null) {
        const at = wanted;
        wanted = null;
        const asked = performance.now();
        const got = await ask({ step: at });
        since("run-answer", asked);
        if (!got) return;
        k = at;
        state = got;
        hidden = null;
      }
      const drawing = performance.now();
      draw();
      since("run-drawn", drawing);
    } finally {
      busy = false;
      delete document.body.dataset.runBusy;
    }
  })();
  return moving;
}

// A move the engine finds (step over, step out, breakpoints, print, input).
async function move(find, direction) {
  if (!first) return;
  const s = await ask({ find, from: k, direction, breakpoints: [...breakpoints] });
  if (s) await go(s.step);
}

// Next in predict mode asks first.
function next() {
  if (predictToggle.checked && k < n) askPrediction();
  else go(target + 1);
}

$("run-first").addEventListener("click", () => go(0));
$("run-prev").addEventListener("click", () => go(target - 1));
$("run-next").addEventListener("click", next);
$("run-last").addEventListener("click", () => go(n));
slider.addEventListener("input", () => go(Number(slider.value)));
$("run-over").addEventListener("click", () => move("over"));
$("run-out").addEventListener("click", () => move("out"));
$("run-break-back").addEventListener("click", () => move("breakpoint", -1));
$("run-break-on").addEventListener("click", () => move("breakpoint", 1));
$("run-print-back").addEventListener("click", () => move("print", -1));
$("run-print-on").addEventListener("click", () => move("print", 1));
$("run-input-back").addEventListener("click", () => move("input", -1));
$("run-input-on").addEventListener("click", () => move("input", 1));
stepper.addEventListener("keydown", (event) => {
  if (event.target === slider || event.target.tagName === "INPUT") return;
  const keys = {
    ArrowLeft: () => go(target - 1),
    ArrowUp: () => go(target - 1),
    ArrowRight: next,
    ArrowDown: next,
    Home: () => go(0),
    End: () => go(n),
  };
  if (!(event.key in keys)) return;
  keys[event.key]();
  event.preventDefault();
});

// ---- Predict mode.
// A polynomial as typed ([3x^2 - 1x^0], 3x^2-x^0, 5, []) or as print writes
// it, as a map of exponent to coefficient without zeros; null when unreadable.
export function readPolynomial(text) {
  let s = text.replace(/\s+/g, "");
  if (s.startsWith("[") && s.endsWith("]")) s = s.slice(1, -1);
  const terms = new Map();
  if (s === "" || s === "0") return terms;
  const term = /([+-]?)(\d*)(?:(x)(?:\^(\d+))?)?/y;
  let at = 0;
  while (at < s.length) {
    term.lastIndex = at;
    const m = term.exec(s);
    if (!m || m[0] === "" || (m[2] === "" && !m[3]) || (at > 0 && !m[1])) return null;
    const coefficient = (m[1] === "-" ? -1 : 1) * (m[2] === "" ? 1 : Number(m[2]));
    const exponent = m[3] ? (m[4] === undefined ? 1 : Number(m[4])) : 0;
    terms.set(exponent, (terms.get(exponent) || 0) + coefficient);
    at = term.lastIndex;
  }
  for (const [e, c] of terms) if (c === 0) terms.delete(e);
  return terms;
}
function samePolynomial(a, b) {
  if (!a || !b || a.size !== b.size) return false;
  for (const [e, c] of a) if (b.get(e) !== c) return false;
  return true;
}

// What is asked of the next step: the element that runs when the code does
// not go on in order (a jump, a call, a return), the top of the stack
// otherwise.
function questionOf(nextState) {
  return state.element < 0 || nextState.element === state.element + 1 ? "top" : "element";
}

async function askPrediction() {
  if (hidden) return;
  const at = k;
  const s = await ask({ step: k + 1 });
  if (!s || k !== at || busy || !predictToggle.checked) return;
  hidden = { state: s, what: questionOf(s) };
  $("predict-answer").value = "";
  $("predict-verdict").textContent = "";
  drawPredict();
  $("predict-answer").focus();
}

function drawPredict() {
  const on = predictToggle.checked;
  predictBox.hidden = !on;
  if (!on) return;
  $("predict-score").textContent = t("predictScore", score);
  const question = $("predict-question"),
    hint = $("predict-hint");
  $("predict-answer").disabled = $("predict-check").disabled = !hidden;
  if (!hidden) {
    question.textContent = k >= n ? t("predictEnd") : "";
    hint.textContent = "";
    return;
  }
  const e = hidden.state.element;
  if (hidden.what === "top") {
    question.textContent = t("predictTop", { e, name: listingName(e) });
    hint.textContent = t("predictTopEmpty");
  } else {
    question.textContent = t("predictNext");
    hint.textContent = "";
  }
}

predictBox.addEventListener("submit", async (event) => {
  event.preventDefault();
  if (!hidden) return;
  const typed = $("predict-answer").value.trim();
  const s = hidden.state;
  let right, answer;
  if (hidden.what === "top") {
    const top = s.stack.length ? s.stack[s.stack.length - 1] : "";
    right = top === "" ? typed === "" : samePolynomial(readPolynomial(typed), readPolynomial(top));
    answer = top === "" ? t("runStackEmpty") : top;
  } else {
    right = /^#?\d+$/.test(typed) && Number(typed.replace("#", "")) === s.element;
    answer = "#" + s.element + " " + listingName(s.element);
  }
  score.asked++;
  if (right) score.right++;
  const verdict = right ? t("predictRight") : t("predictWrong", { answer });
  await go(k + 1);
  $("predict-verdict").textContent = verdict;
  predictBox.dataset.verdict = right ? "right" : "wrong";
  if (k < n) askPrediction();
});
predictToggle.addEventListener("change", () => {
  hidden = null;
  score.right = score.asked = 0;
  delete predictBox.dataset.verdict;
  $("predict-verdict").textContent = "";
  if (predictToggle.checked && k < n) askPrediction();
  else drawPredict();
});
// A shared link opens the exercise at the step shown, in predict mode.
share.addFields(() => (predictToggle.checked && first ? "mode=predict&step=" + k : ""));

// ---- The Code pane's rows: how often each ran, and the breakpoints.
async function drawCounts() {
  adopt(view.run);
  if (!run || run.native) {
    runsHead.hidden = true;
    return;
  }
  if (!counts) {
    runsHead.hidden = true;
    const r = run;
    counts = await ask({ counts: true });
    if (!counts || run !== r) return;
  }
  const rows = document.querySelectorAll("#code-table tbody tr[id^='code-']");
  for (const tr of rows) {
    const i = Number(tr.id.slice(5));
    let td = tr.querySelector("td.runs");
    if (!td) {
      td = document.createElement("td");
      td.className = "runs";
      const b = document.createElement("button");
      b.type = "button";
      b.className = "breakpoint";
      const dot = document.createElement("span");
      dot.setAttribute("aria-hidden", "true");
      dot.textContent = "●";
      const label = document.createElement("span");
      label.className = "run-sr";
      b.append(dot, label);
      b.addEventListener("click", (event) => {
        event.stopPropagation();
        toggleBreakpoint(i);
      });
      td.append(b, document.createElement("span"));
      tr.append(td);
      // A click on the row (but on its links) sets the breakpoint too.
      tr.addEventListener("click", (event) => {
        if (!event.target.closest("a, button")) toggleBreakpoint(i);
      });
    }
    const b = td.firstChild;
    b.lastChild.textContent = t("breakpoint", { n: i });
    b.setAttribute("aria-pressed", String(breakpoints.has(i)));
    td.lastChild.textContent = counts[i] !== undefined ? String(counts[i]) : "";
  }
  runsHead.hidden = rows.length === 0;
  lightCode(true);
}
function toggleBreakpoint(i) {
  if (breakpoints.has(i)) breakpoints.delete(i);
  else breakpoints.add(i);
  const b = document.querySelector(`#code-${i} button.breakpoint`);
  if (b) b.setAttribute("aria-pressed", String(breakpoints.has(i)));
  drawGutterMarks();
}

// ---- The editor's gutter: a click on a line's number sets a breakpoint at
// the first element of the line; a dot beside the number shows it.
const gutter = document.getElementById("gutter");
const area = document.getElementById("editor");
const marks = document.createElement("div");
marks.className = "run-gutter-marks";
marks.setAttribute("aria-hidden", "true");
gutter.before(marks);
function lineHeight() {
  return parseFloat(getComputedStyle(area).lineHeight) || 21;
}
// The editor's line (from 1) of element i's lexeme, or -1.
let lineStarts = null; // per line of the run's text, where it starts
function lineOf(i) {
  const c = run && run.side.code ? run.side.code[i] : null;
  const range = c && c[0] >= 0 ? run.lexemeRange(c[0]) : null;
  if (!range) return -1;
  if (!lineStarts || lineStarts.run !== run) {
    lineStarts = [0];
    const text = run.map.text;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) lineStarts.push(at + 1);
    lineStarts.run = run;
  }
  let lo = 0,
    hi = lineStarts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (lineStarts[mid] <= range.start) lo = mid;
    else hi = mid - 1;
  }
  return lo + 1;
}
function drawGutterMarks() {
  marks.textContent = "";
  const top = parseFloat(getComputedStyle(gutter).paddingTop) || 0;
  for (const i of breakpoints) {
    const line = lineOf(i);
    if (line < 1) continue;
    const dot = document.createElement("span");
    dot.textContent = "●";
    dot.style.top = top + (line - 1) * lineHeight() - area.scrollTop + "px";
    marks.append(dot);
  }
}
area.addEventListener("scroll", drawGutterMarks);
gutter.addEventListener("click", (event) => {
  adopt(view.run);
  if (!run || run.native || !run.side.code) return;
  const top = gutter.getBoundingClientRect().top + (parseFloat(getComputedStyle(gutter).paddingTop) || 0);
  const line = Math.floor((event.clientY - top + area.scrollTop) / lineHeight()) + 1;
  const element = run.side.code.findIndex((c, i) => lineOf(i) === line);
  if (element >= 0) toggleBreakpoint(element);
});
// The Code pane draws its rows when it first shows a run; they follow here.
new MutationObserver(() => drawCounts()).observe(document.querySelector("#code-table tbody"), { childList: true });

function drawNotes() {
  const note = $("run-note");
  note.hidden = true;
  if (!first) return;
  if (first.stepsRun > first.steps) {
    note.textContent = t("runBudget", { n: first.steps, m: first.stepsRun });
    note.hidden = false;
  } else if (first.ending === "failed") {
    note.textContent = t("runFailed", { n: first.steps });
    note.hidden = false;
  }
}
onLanguage(() => {
  drawNotes();
  if (state) draw();
  else if (first) drawCounter();
  if (counts) drawCounts();
});
// The blocks' lines follow the switch of line numbers.
lines.onChange(() => {
  if (state) drawVariables();
});

// ---- The run.
// A new run shown: nothing of the last one's record holds.
function adopt(r) {
  if (run === r) return;
  run = r;
  first = state = counts = hidden = consoleShown = null;
  breakpoints.clear();
  drawGutterMarks();
  score.right = score.asked = 0;
  n = k = target = 0;
}
async function load(r) {
  adopt(r);
  const note = $("run-note");
  note.textContent = t("runRecording");
  note.hidden = r.native;
  const answer = await ask({ step: 0 });
  if (run !== r) return;
  const ran = answer && answer.ending !== "running";
  $("run-none").hidden = !!ran;
  stepper.hidden = !ran;
  if (!ran) {
    drawNotes();
    return;
  }
  first = answer;
  n = answer.steps;
  drawNotes();
  let at = answer.ending === "failed" ? n : 0;
  if (exercise) {
    at = exercise.step;
    predictToggle.checked = true;
    exercise = null;
  }
  await go(at);
  if (predictToggle.checked && k < n) askPrediction();
  drawCounts();
}

const shared = share.read();
if (shared && shared.fields && shared.fields.mode === "predict") {
  exercise = { step: Math.max(0, Number(shared.fields.step) || 0) };
  // After the page has put the program in: run it (unless the link does), and open the pane.
  setTimeout(() => {
    if (!shared.run) $("run").click();
    tab.click();
  }, 0);
}

export default {
  show(r) {
    load(r);
  },
  activate() {
    if (state) lightSource();
  },
};

// The editor's text changed: the lit element no longer matches it.
editor.onChange(() => {
  if (litRow) litRow.classList.remove("current");
});
