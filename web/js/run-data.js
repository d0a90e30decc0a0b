// What one run left, in the form the panes read: the parts the engine returns
// (or the files of a native run), decoded, with the dumps' lines indexed.
(function () {
  "use strict";
  const PT = (window.PT = window.PT || {});
  const utf8 = new TextDecoder("utf-8");

  // The dumps: key, file name the native build writes, decoding; and the
  // engine's part numbers by name.  Both from the engine's dump table
  // (src/dumps/dump_table.h), which the build puts into engine-source.js.
  PT.dumpFiles = window.POLYTRAN_PARTS.dumps.map((d) => ({ key: d.key, file: d.file, decoder: new TextDecoder(d.encoding) }));
  const kPart = Object.fromEntries(window.POLYTRAN_PARTS.parts.map((name, k) => [name, k]));

  function lines(text) {
    const out = text.split("\n");
    if (out.length && out[out.length - 1] === "") out.pop();
    return out.map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l));
  }

  const lexemLine = /^(.*)\t(-?\d+) \t(is-1=|var  =|const =) (-?\d+)(?: = (.*))?\tot: (-?\d+) to: (-?\d+) line: (-?\d+)$/;
  function parseLexemes(text) {
    return lines(text).map((l) => {
      const m = lexemLine.exec(l);
      if (!m) return { text: l, code: "", index: "", value: "", start: -1, end: -1, line: "" };
      return { text: m[1], code: +m[2], kind: m[3], index: +m[4], value: m[5] ?? "", start: +m[6], end: +m[7], line: +m[8] };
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

  PT.RunData = class {
    // source: Uint8Array of the program as run; dumps: {key: Uint8Array|null}.
    constructor({ source, stdout, side, message, dumps, native, ms }) {
      this.map = new PT.SourceMap(source);
      this.stdout = stdout;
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
        for (const d of PT.dumpFiles) text[d.key] = this.dumps[d.key] ? d.decoder.decode(this.dumps[d.key]) : null;
        return text;
      });
    }
    get lexemes() { return this.lazy("lexemes", () => (this.text.Lexem !== null ? parseLexemes(this.text.Lexem) : [])); }
    get identifiers() { return this.lazy("identifiers", () => (this.text.VAR !== null ? parseNumbered(this.text.VAR) : [])); }
    get constants() { return this.lazy("constants", () => (this.text.Const !== null ? parseNumbered(this.text.Const) : [])); }
    get listing() { return this.lazy("listing", () => (this.text.code !== null ? parseListing(this.text.code) : [])); }
    get steps() { return this.lazy("steps", () => (this.text.store !== null ? parseStoreLog(this.text.store) : [])); }
    static fromEngine(result, source) {
      const p = result.parts;
      const dumps = {};
      for (const d of PT.dumpFiles) dumps[d.key] = p[kPart[d.key]];
      return new PT.RunData({
        source,
        // Standard output comes as what was printed before a failure's message and the message.
        stdout: utf8.decode(p[kPart.stdout]) + (p[kPart.message] ? utf8.decode(p[kPart.message]) : ""),
        side: JSON.parse(utf8.decode(p[kPart.side])),
        message: p[kPart.message] ? utf8.decode(p[kPart.message]) : null,
        dumps,
        native: false,
        ms: result.ms,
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
      let lo = 0, hi = this.lexemes.length - 1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        const l = this.lexemes[mid];
        if (l.end <= b) lo = mid + 1; else if (l.start > b) hi = mid - 1; else return mid;
      }
      return -1;
    }
  };
})();
