// What the tables of the panes share: a table with no rows says so in one row,
// so that its headers always head a cell.
import { t } from "./i18n.js";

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
