// What the page says about a failed run besides its message: the characters
// the failure names, where they stand (line and column counted from 0, as the
// system counts its lines), the character a lexical error found wrong, the
// lexeme the parser awaited, and for the usual slips of a translation a hint
// that points where the fix goes.  Everything comes from the engine's side
// channel and the run's own tables; nothing here judges the program anew.
import { characterName, lookAlike } from "./characters.js";

function failureOf(run) {
  return run && !run.native && run.side.failure ? run.side.failure : null;
}

// Line and column of a byte offset of the source: the line is the number of
// line feeds before it, as in the system's messages and Lexem.txt; the column
// the characters from the line's start, from 0 as well.
export function position(run, byteOffset) {
  const bytes = run.map.bytes;
  const end = Math.min(Math.max(byteOffset, 0), bytes.length);
  let line = 0,
    lineStart = 0;
  for (let i = 0; i < end; ++i)
    if (bytes[i] === 0x0a) {
      ++line;
      lineStart = i + 1;
    }
  return { line, column: run.map.char(end) - run.map.char(lineStart) };
}

// The character range of the editor that the failure names, or null: for a
// lexical error the one character found wrong (an empty range at the end of
// the text when the text ended inside a lexeme); for a run that ran out of
// input, the input statement up to the failing lexeme; else the span.
export function litRange(run) {
  const f = failureOf(run);
  if (!f) return null;
  if (run.side.stage === "lexical" && f.character >= 0) {
    const start = run.map.char(f.character);
    if (f.character >= run.map.bytes.length) return { start, end: start };
    const code = run.map.text.codePointAt(start);
    return { start, end: start + (code > 0xffff ? 2 : 1) };
  }
  if (f.start < 0) return null;
  // The input statement that found no value left is lit whole.
  const wait = waitingInput(run);
  const start = wait && wait.ranOut ? wait.start : f.start;
  return { start: run.map.char(start), end: Math.max(run.map.char(f.end), run.map.char(start) + 1) };
}

// The character a lexical error found wrong: {name, like} (like: the Latin
// letter or digit it looks like, or null), {end: true} at the end of the
// text, or null for another failure.
export function wrongCharacter(run) {
  const f = failureOf(run);
  if (!f || run.side.stage !== "lexical" || f.character < 0) return null;
  if (f.character >= run.map.bytes.length) return { end: true };
  const c = String.fromCodePoint(run.map.text.codePointAt(run.map.char(f.character)));
  return { name: characterName(c.codePointAt(0)), like: lookAlike(c) };
}

const operators = new Set(["*", "/", "%", "+", "-", "<", "<=", ">", ">=", "==", "!=", "<=>"]);

// A hint for the usual slips of a translation: {key, at} with key naming its
// text and at the byte offset where the fix goes (the end of the lexeme before
// the failing one), or null there.  Only a sequence error has one.
export function hint(run) {
  const f = failureOf(run);
  if (!f || run.side.stage !== "translation" || f.error !== 0 || f.lexeme < 1) return null;
  const lexemes = run.lexemes;
  const current = lexemes[f.lexeme],
    before = lexemes[f.lexeme - 1];
  if (!current || !before || before.start < 0) return null;
  const end = f.lexeme === lexemes.length - 1 && current.start === current.end;
  const nonterminal = failedNonterminal(run);
  if (f.expected === ";") {
    if (current.text === "," && lexemes[f.lexeme - 2]?.text === "new") return { key: "hintNewComma", at: before.end };
    if (current.line > before.line || current.text === "}" || end) return { key: "hintSemicolon", at: before.end };
  }
  if (f.expected === "{" && before.text === "else" && current.text === "if")
    return { key: "hintElseIf", at: before.end };
  if (nonterminal) {
    if (end) return { key: "hintUnclosed", at: before.end };
    if (nonterminal === "K" && (current.text === "void" || current.text === "init"))
      return { key: "hintUnclosedFunction", at: before.end };
    if (current.text === "-" && operators.has(before.text)) return { key: "hintUnaryMinus", at: null };
  }
  return null;
}

// The nonterminal a sequence error names (K of " K:[0,0,...]"), or null.
export function failedNonterminal(run) {
  const f = failureOf(run);
  if (!f || run.side.stage !== "translation" || f.error !== 0 || f.expected !== null) return null;
  const m = /^\s*(\w+):\[/.exec((run.message || "").trimEnd().split("\n").pop());
  return m ? m[1] : null;
}

// For a run that failed at an input (the listing names its element "?"), that
// statement's "input": {lexeme: its index, line: the system's line, start: its
// byte offset, ranOut: the input box had no value left for it}; else null.
export function waitingInput(run) {
  const f = failureOf(run);
  if (!f || run.side.stage !== "run" || f.lexeme < 0 || run.listing[f.element]?.name !== "?") return null;
  // Back from the failing lexeme (the "," or ";" after the name read) to the
  // statement's keyword.
  for (let i = f.lexeme; i >= 0; --i) {
    const l = run.lexemes[i];
    if (!l || (i < f.lexeme && l.kind === "is-1=" && /^[;{}]$/.test(l.text))) break;
    if (l.kind === "is-1=" && l.text === "input")
      return { lexeme: i, line: l.line, start: l.start, ranOut: /FDO_input : ввод закончился/.test(run.message || "") };
  }
  return null;
}
