// The guide's entries for a message as the system printed it: the guide lists
// every message with its placeholders (<line>), and web/guide.mjs took the
// fixed parts around them and the entry's text at build time.
import guide from "site:guide";

const escapeRegExp = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// The blanks at the ends of lines and the carriage returns left out, as the
// guide's test compares.
export function cleanMessage(text) {
  return text
    .replace(/\r/g, "")
    .split("\n")
    .map((l) => l.trimEnd())
    .join("\n")
    .trim();
}

// A pattern per message block, and one per line of a block of several lines
// (a block of the guide may list several messages, one a line).  A
// placeholder stands for any text up to the fixed part after it, or up to
// the line's end when it ends the line.
function patternOf(parts) {
  let source = "";
  parts.forEach((part, i) => {
    // One that begins the text begins a line.
    if (i === 1 && parts[0] === "") source += "(?<![^\\n])[^\\n]*?";
    else if (i > 0) source += /^(\n|$)/.test(part) ? "[^\\n]*" : "[\\s\\S]*?";
    source += escapeRegExp(part);
  });
  return new RegExp(source);
}
let patterns = null;
function candidates() {
  if (patterns) return patterns;
  patterns = [];
  guide.ru.entries.forEach((entry, index) => {
    const fixed = (parts) => parts.join("").replace(/\s/g, "").length;
    const whole = entry.parts.map((p, i) => (i === 0 ? p.trimStart() : p));
    patterns.push({ index, pattern: patternOf(whole), fixed: fixed(whole), line: 0 });
    const text = entry.parts.join("\0");
    if (!text.includes("\n")) return;
    for (const line of text.split("\n")) {
      const parts = line.trim().split("\0");
      if (fixed(parts) >= 8) patterns.push({ index, pattern: patternOf(parts), fixed: fixed(parts), line: 1 });
    }
  });
  // The most specific first; of two as specific, a whole block before a line
  // of one, and the later entry (the guide's section on input after the one
  // on constants) before the earlier.
  patterns.sort((a, b) => b.fixed - a.fixed || a.line - b.line || b.index - a.index);
  return patterns;
}

// The entries that explain a message, in the order of the message's parts:
// [{anchor, html, href}] in the language given.
export function explain(message, language) {
  const text = cleanMessage(message);
  const taken = [];
  for (const c of candidates()) {
    const m = c.pattern.exec(text);
    if (!m) continue;
    const start = m.index,
      end = m.index + m[0].length;
    if (taken.some((t) => start < t.end && t.start < end)) continue;
    if (taken.some((t) => t.index === c.index)) continue;
    taken.push({ index: c.index, start, end });
  }
  const book = guide[language] || guide.ru;
  return taken
    .sort((a, b) => a.start - b.start)
    .map((t) => {
      const entry = book.entries[t.index];
      return { anchor: entry.anchor, html: entry.html, href: book.page + "#" + entry.anchor };
    });
}
