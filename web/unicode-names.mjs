// The names of the characters a student is likely to type where the language
// has no place for them, made at build time by web/build-site.mjs from
// Debian's unicode-data (UnicodeData.txt): ASCII and Latin-1, Greek, Cyrillic,
// the general punctuation (dashes, quotes, the blanks of word processors),
// some signs of mathematics and the full-width forms of an East Asian
// keyboard.  Characters outside these have their number only.
import { readFileSync } from "node:fs";

export const unicodeData = "/usr/share/unicode/UnicodeData.txt";

const ranges = [
  [0x0000, 0x00ff],
  [0x0370, 0x03ff],
  [0x0400, 0x04ff],
  [0x2000, 0x206f],
  [0x2212, 0x2212],
  [0x2260, 0x2265],
  [0xfeff, 0xfeff],
  [0xff01, 0xff5e],
];

// The names in code point order as one text of a line per character (as
// web/js/characters.js reads it): "GAP:" in base 36 when the code point is
// not the one after the line before's, then the number of leading characters
// shared with the name before as one character from "0" up, then the rest of
// the name.  A control character has its old name (CHARACTER TABULATION).
export function characterNames(path = unicodeData) {
  let text = "",
    last = -1,
    before = "";
  for (const line of readFileSync(path, "utf8").split("\n")) {
    const f = line.split(";");
    if (f.length < 11) continue;
    const code = parseInt(f[0], 16);
    if (!ranges.some(([a, b]) => code >= a && code <= b)) continue;
    const name = f[1] === "<control>" ? f[10] : f[1];
    if (!name || name.startsWith("<")) continue;
    let shared = 0;
    while (shared < 60 && shared < name.length && name[shared] === before[shared]) ++shared;
    text += (code === last + 1 ? "" : (code - last).toString(36) + ":") + String.fromCharCode(48 + shared);
    text += name.slice(shared) + "\n";
    last = code;
    before = name;
  }
  return text;
}
