// What the tables of the panes share: a table with no rows says so in one row,
// so that its headers always head a cell; a table shows at most kMaxRows rows,
// and a note says what a table leaves out.
import { t } from "./i18n.js";
import { dumpFiles } from "./run-data.js";

export const kMaxRows = 20000;

export function markEmpty(body) {
  if (body.children.length) return;
  const tr = document.createElement("tr");
  tr.className = "empty";
  const td = document.createElement("td");
  td.colSpan = body.closest("table").querySelectorAll("thead th").length;
  td.dataset.i18n = "noRows";
  td.textContent = t("noRows");
  tr.append(td);
  body.append(tr);
}

// What the table of a dump's rows leaves out: the rows past the first
// kMaxRows, and the bytes past the first piece that the page took in.
export function leftOut(key, dump, rows) {
  const file = dumpFiles.find((d) => d.key === key).file;
  const said = [];
  if (rows > kMaxRows) said.push(t("rowsShown", { file, shown: kMaxRows, rows }));
  const p = dump && dump.pieces;
  if (p && p.leftOut) {
    said.push(t("piecesLeftOut", { file, size: p.size, read: p.head.length, n: p.size - p.head.length }));
  }
  return said;
}

// Shows the sayings of leftOut in a note, or hides it when there are none.
export function showNote(note, said) {
  note.textContent = said.join(" ");
  note.hidden = said.length === 0;
}
