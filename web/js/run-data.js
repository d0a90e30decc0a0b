// What one run left, in the form the panes read: the parts the engine returns
// (or the files of a native run), decoded, with the dumps' lines indexed.
import { SourceMap } from "./source-map.js";

const utf8 = new TextDecoder("utf-8");
const cp1251 = new TextDecoder("windows-1251");

// The five dumps: key, file name the native build writes, decoding.
export const dumpFiles = [
  { key: "VAR", file: "VAR.txt", decoder: utf8 },
  { key: "Const", file: "Const.txt", decoder: utf8 },
  { key: "Lexem", file: "Lexem.txt", decoder: utf8 },
  { key: "store", file: "магазин.txt", decoder: cp1251 },
  { key: "code", file: "обратная польская запись.txt", decoder: utf8 },
];
// Part numbers of the engine (src/web/playground.cpp).
const kPart = { stdout: 0, side: 1, VAR: 2, Const: 3, Lexem: 4, store: 5, code: 6, message: 7 };

function lines(text) {
  const out = text.split("\n");
  if (out.length && out[out.length - 1] === "") out.pop();
  return out.map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l));
}

const lexemLine =
  /^(.*)\t(-?\d+) \t(is-1=|var {2}=|const =) (-?\d+)(?: = (.*))?\tot: (-?\d+) to: (-?\d+) line: (-?\d+)$/;
function parseLexemes(text) {
  return lines(text).map((l) => {
    const m = lexemLine.exec(l);
    if (!m) return { text: l, code: "", index: "", value: "", start: -1, end: -1, line: "" };
    return {
      text: m[1],
      code: +m[2],
      kind: m[3],
      index: +m[4],
      value: m[5] ?? "",
      start: +m[6],
      end: +m[7],
      line: +m[8],
    };
  });
}
function parseNumbered(text) {
  return lines(text).map((l) => {
    const m = /^(-?\d+)\)\t(.*?)(?:\t= (.*))?$/.exec(l);
    return m ? { n: m[1], text: m[2], value: m[3] ?? "" } : { n: "", text: l, value: "" };
  });
}
function parseListing(text) {
  return lines(text).map((l) => {
    const tab = l.indexOf("\t");
    return { n: l.slice(0, tab), name: l.slice(tab + 1) };
  });
}
// Store log: per expansion the "было" line and its "стало" line (or null).
function parseStoreLog(text) {
  const all = lines(text);
  const steps = [];
  for (let i = 0; i < all.length; ++i) {
    if (!all[i].startsWith("было | ")) continue;
    const after = i + 1 < all.length && all[i + 1].startsWith("стало| ") ? all[i + 1] : null;
    steps.push({ before: all[i].slice(7), after: after === null ? null : after.slice(7) });
    if (after !== null) ++i;
  }
  return steps;
}

export class RunData {
  // source: Uint8Array of the program as run; dumps: {key: Uint8Array|null}.
  constructor({ source, stdout, side, message, dumps, native, ms, printed, printedBytes, stdoutBytes, stages }) {
    this.map = new SourceMap(source);
    this.stdout = stdout;
    // What was printed before a failure's message, and standard output's bytes.
    this.printed = printed ?? stdout;
    this.printedBytes = printedBytes ?? null;
    this.stdoutBytes = stdoutBytes ?? null;
    // The stages that had ended, for a run that was stopped.
    this.stages = stages ?? [];
    this.side = side;
    this.message = message;
    this.native = native;
    this.ms = ms;
    this.dumps = dumps;
    this.cache = {};
  }
  // Decoded dumps and their rows are made when a pane first asks for them.
  lazy(name, make) {
    if (!(name in this.cache)) this.cache[name] = make();
    return this.cache[name];
  }
  get text() {
    return this.lazy("text", () => {
      const text = {};
      for (const d of dumpFiles) text[d.key] = this.dumps[d.key] ? d.decoder.decode(this.dumps[d.key]) : null;
      return text;
    });
  }
  get lexemes() {
    return this.lazy("lexemes", () => (this.text.Lexem !== null ? parseLexemes(this.text.Lexem) : []));
  }
  get identifiers() {
    return this.lazy("identifiers", () => (this.text.VAR !== null ? parseNumbered(this.text.VAR) : []));
  }
  get constants() {
    return this.lazy("constants", () => (this.text.Const !== null ? parseNumbered(this.text.Const) : []));
  }
  get listing() {
    return this.lazy("listing", () => (this.text.code !== null ? parseListing(this.text.code) : []));
  }
  get steps() {
    return this.lazy("steps", () => (this.text.store !== null ? parseStoreLog(this.text.store) : []));
  }
  static fromEngine(result, source) {
    const p = result.parts;
    const dumps = {};
    for (const d of dumpFiles) dumps[d.key] = p[kPart[d.key]];
    if (result.stopped) return RunData.stopped(result, source, dumps);
    // Standard output comes as what was printed before a failure's message and the message.
    const printed = utf8.decode(p[kPart.stdout]);
    const message = p[kPart.message] ? utf8.decode(p[kPart.message]) : null;
    let stdoutBytes = p[kPart.stdout];
    if (p[kPart.message]) {
      stdoutBytes = new Uint8Array(p[kPart.stdout].length + p[kPart.message].length);
      stdoutBytes.set(p[kPart.stdout]);
      stdoutBytes.set(p[kPart.message], p[kPart.stdout].length);
    }
    const side = JSON.parse(utf8.decode(p[kPart.side]));
    if (side.code === null) {
      // The expansions and the code as the translation handed them over.
      const picture = result.translationSide ? JSON.parse(utf8.decode(result.translationSide)) : {};
      side.expansions = picture.expansions ?? [];
      side.code = picture.code ?? [];
    }
    return new RunData({
      source,
      stdout: printed + (message ?? ""),
      printed,
      printedBytes: p[kPart.stdout],
      stdoutBytes,
      side,
      message,
      dumps,
      native: false,
      ms: result.ms,
    });
  }
  // A run stopped before its end: the stages that had ended, with the side
  // channel of the translation when it had ended; no status and no failure.
  static stopped(result, source, dumps) {
    const p = result.parts;
    const side = p[kPart.side] ? JSON.parse(utf8.decode(p[kPart.side])) : { expansions: [], code: [], lost: [] };
    Object.assign(side, { status: null, stage: "stopped", failure: null, partialStore: false, stopped: true });
    return new RunData({
      source,
      stdout: "",
      side,
      message: null,
      dumps,
      native: false,
      ms: result.ms,
      stages: result.stages,
    });
  }
  // For a run that ended for want of input, the input statement that waited:
  // {lexeme: the index of its "input", line: the system's line}; else null.
  get inputWait() {
    return this.lazy("inputWait", () => {
      const f = !this.native && this.side.failure;
      if (!f || f.lexeme < 0 || !/FDO_input : ввод закончился/.test(this.message || "")) return null;
      // Back from the failing lexeme (the "," or ";" after the name) to the
      // statement's keyword.
      for (let i = f.lexeme - 1; i >= 0; --i) {
        const l = this.lexemes[i];
        if (!l || (l.kind === "is-1=" && /^[;{}]$/.test(l.text))) break;
        if (l.kind === "is-1=" && l.text === "input") return { lexeme: i, line: l.line };
      }
      return null;
    });
  }
  // The character range of lexeme i in the editor's text, or null.
  lexemeRange(i) {
    const l = this.lexemes[i];
    if (!l || l.start < 0) return null;
    return { start: this.map.char(l.start), end: this.map.char(l.end) };
  }
  // The lexeme whose characters hold the character index, or -1.
  lexemeAt(charIndex) {
    const b = this.map.byte(charIndex);
    let lo = 0,
      hi = this.lexemes.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const l = this.lexemes[mid];
      if (l.end <= b) lo = mid + 1;
      else if (l.start > b) hi = mid - 1;
      else return mid;
    }
    return -1;
  }
}
