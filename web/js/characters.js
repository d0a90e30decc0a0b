// A character by its Unicode number and name (U+0430 CYRILLIC SMALL LETTER
// A), and the Latin letter or digit that it looks like, for the character a
// lexical error found wrong.
import names from "site:unicode";

let table = null;
// The names that web/unicode-names.mjs wrote, read once.
function byCode() {
  if (table) return table;
  table = new Map();
  let code = -1,
    before = "";
  for (const line of names.split("\n")) {
    if (!line) continue;
    const gap = /^([0-9a-z]+):/.exec(line);
    code += gap ? parseInt(gap[1], 36) : 1;
    const rest = gap ? line.slice(gap[0].length) : line;
    before = before.slice(0, rest.charCodeAt(0) - 48) + rest.slice(1);
    table.set(code, before);
  }
  return table;
}

// Letters of Cyrillic and Greek that a reader takes for Latin letters or
// digits, checked by eye in the editor's font: the character and what it
// looks like.
const lookAlikes = {
  // Cyrillic
  а: "a",
  в: "B",
  е: "e",
  з: "3",
  к: "k",
  о: "o",
  р: "p",
  с: "c",
  у: "y",
  х: "x",
  ѕ: "s",
  і: "i",
  ј: "j",
  һ: "h",
  ԁ: "d",
  ԛ: "q",
  ԝ: "w",
  ӏ: "l",
  А: "A",
  В: "B",
  Е: "E",
  З: "3",
  К: "K",
  М: "M",
  Н: "H",
  О: "O",
  Р: "P",
  С: "C",
  Т: "T",
  У: "Y",
  Х: "X",
  Ѕ: "S",
  І: "I",
  Ј: "J",
  Ԛ: "Q",
  Ԝ: "W",
  Ӏ: "I",
  б: "6",
  ь: "b",
  Ь: "b",
  // Greek
  Α: "A",
  Β: "B",
  Ε: "E",
  Ζ: "Z",
  Η: "H",
  Ι: "I",
  Κ: "K",
  Μ: "M",
  Ν: "N",
  Ο: "O",
  Ρ: "P",
  Τ: "T",
  Υ: "Y",
  Χ: "X",
  ο: "o",
  ν: "v",
  ρ: "p",
  υ: "u",
  ι: "i",
  κ: "k",
  ϲ: "c",
};

// "U+0430 CYRILLIC SMALL LETTER A" (the number alone when the name is not known).
export function characterName(codePoint) {
  const number = "U+" + codePoint.toString(16).toUpperCase().padStart(4, "0");
  const name = byCode().get(codePoint);
  return name ? number + " " + name : number;
}

// The Latin letter or digit the character looks like, or null.
export function lookAlike(character) {
  return lookAlikes[character] ?? null;
}
