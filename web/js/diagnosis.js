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
// the text when the text ended inside a lexeme); else the span.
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
  return { start: run.map.char(f.start), end: Math.max(run.map.char(f.end), run.map.char(f.start) + 1) };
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

// For a run that failed at an input (the listing names its element "?"), the
// byte offset of that statement's "input", or null.
export function waitingInput(run) {
  const f = failureOf(run);
  if (!f || run.side.stage !== "run" || f.lexeme < 0 || run.listing[f.element]?.name !== "?") return null;
  for (let i = f.lexeme; i >= 0; --i) if (run.lexemes[i]?.text === "input") return run.lexemes[i].start;
  return null;
}
