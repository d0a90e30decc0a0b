// What one run left, in the form the panes read: the parts the engine returns
// (or the files of a native run), decoded, with the dumps' lines indexed.
import parts from "site:parts";
import { Pieces } from "./pieces.js";
import { SourceMap } from "./source-map.js";

const utf8 = new TextDecoder("utf-8");

// The dumps: key, file name the native build writes, decoding; and the
// engine's part numbers by name.  Both from the engine's dump table
// (src/dumps/dump_table.h), which the build hands to the page as site:parts.
export const dumpFiles = parts.dumps.map((d) => ({ key: d.key, file: d.file, decoder: new TextDecoder(d.encoding) }));
const kPart = Object.fromEntries(parts.parts.map((name, k) => [name, k]));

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
  // source: Uint8Array of the program as run; dumps: {key: null or {whole, pieces}},
  // whole what a download gives (a Uint8Array or a File), pieces what the page
  // takes in of it (pieces.js).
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
  // The rows of a dump from the first piece taken in (all of it when whole).
  rows(key, parse) {
    return this.lazy(key, () => {
      const dump = this.dumps[key];
      if (!dump) return [];
      return parse(dumpFiles.find((d) => d.key === key).decoder.decode(dump.pieces.head));
    });
  }
  get lexemes() {
    return this.rows("Lexem", parseLexemes);
  }
  get identifiers() {
    return this.rows("VAR", parseNumbered);
  }
  get constants() {
    return this.rows("Const", parseNumbered);
  }
  get listing() {
    return this.rows("code", parseListing);
  }
  get steps() {
    return this.rows("store", parseStoreLog);
  }
  static fromEngine(result, source) {
    const p = result.parts;
    const dumps = {};
    for (const d of dumpFiles) {
      const bytes = p[kPart[d.key]];
      dumps[d.key] = bytes ? { whole: bytes, pieces: Pieces.of(bytes) } : null;
    }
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
      // The expansions, the code and the derivation tree as the translation
      // handed them over.
      const picture = result.translationSide ? JSON.parse(utf8.decode(result.translationSide)) : {};
      side.expansions = picture.expansions ?? [];
      side.code = picture.code ?? [];
      side.grammar = picture.grammar ?? null;
      side.treeNodes = picture.treeNodes ?? 0;
      side.tree = picture.tree ?? null;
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
