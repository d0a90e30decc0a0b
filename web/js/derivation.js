// The derivation tree of a run as the engine built it (side.tree, from
// CDerivation_Tree, which also writes `polytran --tree`), and the table of
// productions (side.grammar): the page only reads them.  Node ids are the
// engine's; the children of a node are consecutive ids, left to right.
// Processing order is preorder: when the node expanded at step k is taken,
// every node before it in preorder has been matched, emitted or expanded.
import { addTexts, t } from "./i18n.js";

export const kNonterminal = 0,
  kTerminal = 1,
  kCode = 2;
const F = 9; // numbers a node (CDerivation_Tree::kNodeFields)

export class Derivation {
  constructor(side) {
    const tree = side.tree;
    this.grammar = side.grammar;
    this.result = tree.result;
    this.failed = tree.failed;
    this.raw = tree.nodes;
    this.attributes = tree.attributes;
    this.labels = tree.labels;
    const n = tree.nodes.length / F;
    this.count = n;
    this.parent = new Int32Array(n).fill(-1);
    this.depth = new Int32Array(n);
    this.pre = new Int32Array(n); // preorder position of a node
    this.order = new Int32Array(n); // the node at a preorder position
    this.size = new Int32Array(n); // nodes in its subtree, itself included
    this.byStep = new Int32Array(side.expansions ? side.expansions.length : 0).fill(-1);
    // Preorder without recursion: the tree may be deep.
    const stack = [0];
    let at = 0;
    while (stack.length) {
      const id = stack.pop();
      this.pre[id] = at;
      this.order[at++] = id;
      const first = this.first(id);
      for (let c = first + this.children(id) - 1; c >= first; --c) {
        this.parent[c] = id;
        this.depth[c] = this.depth[id] + 1;
        stack.push(c);
      }
    }
    for (let p = n - 1; p >= 0; --p) {
      const id = this.order[p];
      this.size[id] += 1;
      if (this.parent[id] >= 0) this.size[this.parent[id]] += this.size[id];
    }
    for (let id = 0; id < n; ++id) {
      const s = this.expandedAt(id);
      if (s >= 0 && s < this.byStep.length) this.byStep[s] = id;
    }
    // The failing expansion is taken but never done: its node is the failed one.
    const last = this.byStep.length - 1;
    if (last >= 0 && this.byStep[last] < 0 && this.failed >= 0) this.byStep[last] = this.failed;
  }
  kind(id) {
    return this.raw[id * F];
  }
  symbol(id) {
    return this.raw[id * F + 1];
  }
  first(id) {
    return this.raw[id * F + 2];
  }
  children(id) {
    return this.raw[id * F + 3];
  }
  done(id) {
    return this.raw[id * F + 4];
  }
  // The lexeme that chose a nonterminal's production.
  lexeme(id) {
    return this.raw[id * F + 5];
  }
  production(id) {
    return this.raw[id * F + 6];
  }
  // The step that expanded a nonterminal, or -1 (the root: the start, before step 0).
  expandedAt(id) {
    return this.kind(id) === kNonterminal && id !== 0 ? this.done(id) : -1;
  }
  // The values of a nonterminal's attributes and their names.
  attributesOf(id) {
    const at = this.raw[id * F + 7],
      count = this.raw[id * F + 8];
    const names = this.kind(id) === kNonterminal && id !== 0 ? this.grammar.nonterminals[this.symbol(id)][1] : [];
    const values = Array.from(this.attributes.slice(at, at + count));
    return values.map((v, i) => ({ name: names[i] ?? "a" + i, value: v }));
  }
  nonterminalName(id) {
    return id === 0 ? "start" : this.grammar.nonterminals[this.symbol(id)][0];
  }
  // A node's label: a nonterminal's production (its item while unexpanded),
  // a terminal's lexeme (the terminal awaited while unmatched), a code
  // symbol's element (its index and listing name).
  // At step k, a nonterminal that waits for a later step shows its item as
  // the store prints it ("O:[0,0,0,0,3,-3,0,0]").
  label(id, k = Infinity) {
    const p = this.production(id);
    if (this.kind(id) !== kNonterminal || p < 0) return this.labels[id];
    if (id !== 0 && this.expandedAt(id) > k)
      return (
        this.nonterminalName(id) +
        ":[" +
        this.attributesOf(id)
          .map((a) => a.value)
          .join(",") +
        "]"
      );
    return this.grammar.productions[p][2];
  }
  // Whether the node is in the tree at step k: the root's children from the
  // start, the others once their parent is expanded.
  exists(id, k) {
    const p = this.parent[id];
    return p <= 0 || (this.expandedAt(p) >= 0 && this.expandedAt(p) <= k);
  }
  // The node taken at step k (being expanded), or -1.
  current(k) {
    return k >= 0 && k < this.byStep.length ? this.byStep[k] : -1;
  }
  // "done", "current", "failed" or "pending" at step k.
  state(id, k) {
    const c = this.current(k);
    if (id === c) return id === this.failed ? "failed" : "current";
    if (id === 0 || (c >= 0 && this.pre[id] < this.pre[c])) return "done";
    // At the last step the tree is what the parse left: all it matched and emitted.
    const last = k >= this.byStep.length - 1;
    if (last && id === this.failed) return "failed";
    return last && this.done(id) >= 0 ? "done" : "pending";
  }
  // The lexemes of the matched terminals of a subtree, first and last; null when none.
  lexemeSpan(id) {
    let lo = -1,
      hi = -1;
    const end = this.pre[id] + this.size[id];
    for (let p = this.pre[id]; p < end; ++p) {
      const n = this.order[p];
      if (this.kind(n) !== kTerminal || this.done(n) < 0) continue;
      if (lo < 0) lo = this.done(n);
      hi = this.done(n);
    }
    return lo < 0 ? null : { first: lo, last: hi };
  }
}

// The derivation of a run, made once; null for a run without one.
export function derivationOf(run) {
  if (!run || !run.side || !run.side.tree || !run.side.grammar) return null;
  return run.lazy("derivation", () => new Derivation(run.side));
}

// The symbols of a production's right side: "t", ID, X[...], {op v}×n, ε.
export function symbolsOf(text) {
  const arrow = text.indexOf(" -> ");
  const right = text.slice(arrow + 4);
  return { left: text.slice(0, arrow), right: right.match(/"[^"]*"|\{[^}]*\}(?:×\w+)?|[^\s[]+(?:\[[^\]]*\])?/g) || [] };
}

// The words with which the parser's table says what selects a production
// ("\"void\", next \"main\"", "end of text"), in the page's languages.
addTexts({
  ru: {
    "selection:the start of every parse": "начало каждого разбора",
    "selection:end of text": "конец текста",
    "selection:next": "следом",
    "selection:otherwise": "иначе",
    "selection:other": "любая другая",
    "selection:any": "любая",
  },
  en: {
    "selection:the start of every parse": "the start of every parse",
    "selection:end of text": "end of text",
    "selection:next": "next",
    "selection:otherwise": "otherwise",
    "selection:other": "other",
    "selection:any": "any",
  },
});

// What selects a production, in the page's language: the quoted terminals
// and ID stay as the table writes them, its words are translated.
export function selectionText(text) {
  return text.replace(/"(?:[^"\\]|\\.)*"|[a-z]+(?: [a-z]+)*/g, (m) => (m[0] === '"' ? m : t("selection:" + m)));
}
