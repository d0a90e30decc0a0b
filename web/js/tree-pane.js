// Tree: the derivation tree as it stands at the step of the stepper, as an
// outline, one row a node: a nonterminal labelled with its production (its
// item while it waits on the store), a terminal with its lexeme, a code
// symbol with its element, linked to the Code pane.  The node being expanded
// is lit; a subtree collapses; clicking a node lights its source and moves
// the stepper to the step that expanded it.  Only the rows in view are in
// the page, so that a tree of a hundred thousand nodes scrolls at once.
import { derivationOf, kCode, kNonterminal } from "./derivation.js";
import { addTexts, onLanguage, t } from "./i18n.js";
import { step, stepCount, stepKey, whenShown } from "./step.js";
import { view } from "./view.js";

addTexts({
  ru: {
    tree: "Дерево",
    treeHint:
      "Дерево вывода на текущем шаге разбора: нетерминал подписан применённой продукцией, терминал — лексемой, выдача кода — элементом (ссылка на вкладку «Код»). Щелчок по узлу подсвечивает его текст в программе и переводит разбор на шаг, который его раскрыл; ▸/▾ сворачивает поддерево. Клавиши: ↑↓ по узлам, ←→ свернуть и развернуть, Enter — выбрать узел.",
    treeNodes: "узлов: {n}",
    treeFit: "Вписать",
    treeExpandAll: "Развернуть всё",
    treeNone: "Дерева нет: трансляция не запускалась или запуск открыт из файлов.",
    treeTooLarge: "Дерево из {n} узлов слишком велико, чтобы передать его странице.",
    treeTooLong: "Дерево программы длиннее 150 000 лексем странице не передаётся; его целиком пишет polytran --tree.",
    treeFailedNode: "здесь разбор остановился",
    treePending: "ещё в магазине",
    treeCodeLink: "элемент {n} на вкладке «Код»",
    treeLabel: "Дерево вывода",
    treeLevel: "уровень {n}",
  },
  en: {
    tree: "Tree",
    treeHint:
      "The derivation tree at the parse's current step: a nonterminal is labelled with the production applied, a terminal with its lexeme, a code symbol with its element (linked to the Code pane). Clicking a node lights its text in the program and moves the parse to the step that expanded it; ▸/▾ collapses a subtree. Keys: ↑↓ move between nodes, ←→ collapse and expand, Enter picks the node.",
    treeNodes: "{n} nodes",
    treeFit: "Fit",
    treeExpandAll: "Expand all",
    treeNone: "No tree: the translation did not run, or the run was opened from files.",
    treeTooLarge: "The tree of {n} nodes is too large to hand to the page.",
    treeTooLong:
      "The tree of a program longer than 150,000 lexemes is not handed to the page; polytran --tree writes it whole.",
    treeFailedNode: "the parse stopped here",
    treePending: "still on the store",
    treeCodeLink: "element {n} in the Code pane",
    treeLabel: "Derivation tree",
    treeLevel: "level {n}",
  },
});

const $ = (id) => document.getElementById(id);
const box = $("tree-view"),
  spacer = $("tree-rows"),
  note = $("tree-note"),
  tools = $("tree-tools"),
  count = $("tree-step-count"),
  nodes = $("tree-count");
const kRow = 24; // px, the height of a row (style.css: .tree-row)
const kOverscan = 10; // rows drawn beyond the view on either side

let run = null;
let d = null; // the Derivation
let rows = new Int32Array(0); // the node of each row, in preorder
let collapsed = new Set();
let focused = -1; // the node with the keyboard's focus
let indent = 14; // px a level
let rowsOf = -1; // the step the rows were made for

function k() {
  return step.of(run);
}

// The rows at step k: preorder, leaving out what is not yet in the tree and
// what a collapsed node hides.
function makeRows() {
  const at = k();
  const out = new Int32Array(d.count);
  let n = 0;
  for (let p = 0; p < d.count;) {
    const id = d.order[p];
    out[n++] = id;
    const open = id === 0 || (d.expandedAt(id) >= 0 && d.expandedAt(id) <= at);
    p += open && !collapsed.has(id) ? 1 : d.size[id];
  }
  rows = out.subarray(0, n);
  rowsOf = at;
}

// Nodes in the tree at step k: the root and the children of every node expanded by then.
function nodeCount(at) {
  let n = 1 + d.children(0);
  for (let id = 1; id < d.count; ++id) {
    const s = d.expandedAt(id);
    if (s >= 0 && s <= at) n += d.children(id);
  }
  return n;
}

function rowOf(id) {
  for (let r = 0; r < rows.length; ++r) if (rows[r] === id) return r;
  return -1;
}

function text(tag, cls, content) {
  const el = document.createElement(tag);
  el.className = cls;
  el.textContent = content;
  return el;
}

function drawRow(id, r, at) {
  const row = document.createElement("div");
  const kind = d.kind(id);
  const state = d.state(id, at);
  row.id = "tree-node-" + id;
  row.dataset.node = String(id);
  row.setAttribute("role", "treeitem");
  row.className = "tree-row " + ["nt", "t", "em"][kind] + " " + state + (id === focused ? " focused" : "");
  row.style.top = r * kRow + "px";
  const width = box.clientWidth || 600;
  row.style.paddingLeft = Math.min(d.depth[id] * indent, width * 0.6) + 4 + "px";
  const open = kind === kNonterminal && (id === 0 || (d.expandedAt(id) >= 0 && d.expandedAt(id) <= at));
  if (open && d.children(id) > 0) {
    row.setAttribute("aria-expanded", String(!collapsed.has(id)));
    row.append(text("span", "toggle", collapsed.has(id) ? "▸" : "▾"));
  } else {
    row.append(text("span", "toggle leaf", ""));
  }
  row.querySelector(".toggle").setAttribute("aria-hidden", "true");
  const label = d.label(id, at);
  if (kind === kCode && d.done(id) >= 0) {
    const a = text("a", "code-link", label);
    a.href = "#code-" + d.done(id);
    a.tabIndex = -1;
    a.dataset.element = String(d.done(id));
    a.title = t("treeCodeLink", { n: d.done(id) });
    row.append(a);
  } else {
    row.append(text("span", "label", label));
  }
  if (kind === kNonterminal && open && id !== 0) {
    const l = run.lexemes[d.lexeme(id)];
    if (l) row.append(text("span", "chosen", "#" + d.lexeme(id) + " " + l.text));
  }
  if (state === "failed") row.append(text("span", "flag", "✗ " + t("treeFailedNode")));
  else if (state === "pending") row.append(text("span", "visually-hidden", ", " + t("treePending")));
  // The depth in words: screen readers take aria-level only up to 6.
  row.append(text("span", "visually-hidden", ", " + t("treeLevel", { n: d.depth[id] + 1 })));
  row.title = label;
  row.setAttribute("aria-selected", String(id === focused));
  return row;
}

function draw() {
  if (!d) return;
  const at = k();
  if (rowsOf !== at) makeRows();
  spacer.style.height = rows.length * kRow + "px";
  const first = Math.max(0, Math.floor(box.scrollTop / kRow) - kOverscan);
  const last = Math.min(rows.length, Math.ceil((box.scrollTop + box.clientHeight) / kRow) + kOverscan);
  const frag = document.createDocumentFragment();
  for (let r = first; r < last; ++r) frag.append(drawRow(rows[r], r, at));
  spacer.replaceChildren(frag);
  if (focused >= 0 && $("tree-node-" + focused)) box.setAttribute("aria-activedescendant", "tree-node-" + focused);
  else box.removeAttribute("aria-activedescendant");
  const n = stepCount(run);
  count.textContent = t("stepOf", { k: at + 1, n });
  $("tree-prev").disabled = at === 0;
  $("tree-next").disabled = at >= n - 1;
  nodes.textContent = t("treeNodes", { n: nodeCount(at) });
}

// Scrolls row r into the middle of the view when it is not well inside it
// (with a few rows of what follows it in view).
function reveal(r) {
  if (r < 0) return;
  const top = r * kRow;
  if (top < box.scrollTop + kRow || top + 4 * kRow > box.scrollTop + box.clientHeight)
    box.scrollTop = Math.max(0, top - box.clientHeight / 2);
}

// The node with the focus, its ancestors opened so that it has a row.
function focusNode(id, scroll) {
  focused = id;
  for (let p = d.parent[id]; p >= 0; p = d.parent[p]) collapsed.delete(p);
  makeRows();
  if (scroll) reveal(rowOf(id));
  draw();
}

// A node picked: its source lit, the stepper at the step that expanded it
// (a leaf's: its parent's).
let picking = false; // the step moves because a node was picked
function pick(id) {
  const s = d.kind(id) === kNonterminal && id !== 0 ? d.expandedAt(id) : d.expandedAt(d.parent[id]);
  picking = true;
  if (s >= 0) step.go(run, s);
  picking = false;
  focusNode(id, false);
  const span = d.lexemeSpan(id);
  const first = span && run.lexemeRange(span.first),
    last = span && run.lexemeRange(span.last);
  view.highlightSource(first && last ? [{ start: first.start, end: last.end, kind: "strong" }] : [], true);
}

function openCode(element) {
  $("tab-code").click();
  const row = $("code-" + element);
  if (!row) return;
  row.scrollIntoView({ block: "center" });
  row.focus();
}

box.addEventListener("scroll", () => draw());
new ResizeObserver(() => draw()).observe(box);
box.addEventListener("click", (event) => {
  const row = event.target.closest(".tree-row");
  if (!row) return;
  const id = Number(row.dataset.node);
  const link = event.target.closest(".code-link");
  if (link) {
    event.preventDefault();
    openCode(Number(link.dataset.element));
    return;
  }
  if (event.target.closest(".toggle") && row.hasAttribute("aria-expanded")) {
    toggle(id);
    return;
  }
  pick(id);
});

function toggle(id) {
  if (collapsed.has(id)) collapsed.delete(id);
  else collapsed.add(id);
  focused = id;
  makeRows();
  draw();
}

box.addEventListener("keydown", (event) => {
  if (!d || rows.length === 0) return;
  const r = Math.max(0, rowOf(focused));
  const id = rows[r];
  const row = $("tree-node-" + id);
  const expandable = row && row.hasAttribute("aria-expanded");
  let to = -1;
  switch (event.key) {
    case "ArrowDown":
      to = Math.min(rows.length - 1, r + (focused < 0 ? 0 : 1));
      break;
    case "ArrowUp":
      to = Math.max(0, r - 1);
      break;
    case "PageDown":
      to = Math.min(rows.length - 1, r + Math.floor(box.clientHeight / kRow));
      break;
    case "PageUp":
      to = Math.max(0, r - Math.floor(box.clientHeight / kRow));
      break;
    case "Home":
      to = 0;
      break;
    case "End":
      to = rows.length - 1;
      break;
    case "ArrowRight":
      if (expandable && collapsed.has(id)) toggle(id);
      else if (expandable) to = r + 1;
      break;
    case "ArrowLeft":
      if (expandable && !collapsed.has(id)) toggle(id);
      else if (d.parent[id] >= 0) to = rowOf(d.parent[id]);
      break;
    case "Enter":
    case " ":
      if (d.kind(id) === kCode && d.done(id) >= 0) openCode(d.done(id));
      else pick(id);
      break;
    default:
      return;
  }
  event.preventDefault();
  if (to >= 0) {
    focused = rows[to];
    reveal(to);
    draw();
  }
});

// Fit: the levels narrowed until the deepest row in the tree fits half the
// width, and the node being expanded in view.
$("tree-fit").addEventListener("click", () => {
  if (!d) return;
  let deepest = 1;
  for (const id of rows) deepest = Math.max(deepest, d.depth[id]);
  indent = Math.max(2, Math.min(14, Math.floor((box.clientWidth * 0.5) / deepest)));
  followCurrent();
});
$("tree-expand-all").addEventListener("click", () => {
  collapsed = new Set();
  rowsOf = -1;
  draw();
});
$("tree-prev").addEventListener("click", () => step.go(run, k() - 1));
$("tree-next").addEventListener("click", () => step.go(run, k() + 1));
tools.addEventListener("keydown", (event) => {
  if (run && event.target.tagName !== "BUTTON") stepKey(event, run, k());
});

// The node being expanded in view (its ancestors opened).
function followCurrent() {
  const c = d.current(k());
  if (c >= 0) {
    for (let p = d.parent[c]; p >= 0; p = d.parent[p]) collapsed.delete(p);
    makeRows();
    reveal(rowOf(c));
  }
  draw();
}

step.onMove((to, moved) => {
  if (!d || moved !== run) return;
  rowsOf = -1;
  if (view.pane !== "tree" || picking) return;
  followCurrent();
  // Stepping here lights the lexeme being read, as the Parse pane does.
  const c = d.current(k());
  const range = c >= 0 ? run.lexemeRange(d.lexeme(c)) : null;
  view.highlightSource(range ? [{ ...range, kind: "strong" }] : [], true);
});
whenShown($("pane-tree"), () => {
  if (d) followCurrent();
});

function showNote() {
  const side = run && run.side;
  const tooLarge = side && !side.tree && side.treeNodes > 0;
  const tooLong = side && !side.tree && side.treeNodes < 0;
  note.textContent = tooLong ? t("treeTooLong") : tooLarge ? t("treeTooLarge", { n: side.treeNodes }) : t("treeNone");
  note.hidden = d !== null;
  tools.hidden = d === null;
  box.hidden = d === null;
}
onLanguage(() => {
  if (!run) return;
  showNote();
  draw();
});

export default {
  show(r) {
    run = r;
    d = derivationOf(r);
    collapsed = new Set();
    focused = -1;
    indent = 14;
    rowsOf = -1;
    box.scrollTop = 0;
    showNote();
  },
  activate() {
    if (d) followCurrent();
  },
};
