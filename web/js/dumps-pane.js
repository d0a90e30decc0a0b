// Dumps: the five files byte for byte as downloads, and decoded.
import { t, onLanguage } from "./i18n.js";
import { dumpFiles } from "./run-data.js";

const kMaxShown = 4 * 1024 * 1024; // characters of one decoded view
const box = document.getElementById("dumps");
let urls = [];
let run = null;

function draw() {
  urls.forEach((u) => URL.revokeObjectURL(u));
  urls = [];
  box.textContent = "";
  if (!run) return;
  for (const d of dumpFiles) {
    const bytes = run.dumps[d.key];
    const section = document.createElement("section");
    section.className = "dump";
    const header = document.createElement("header");
    const h = document.createElement("h3");
    h.textContent = d.file;
    h.id = "dump-title-" + d.key;
    header.append(h);
    const pre = document.createElement("pre");
    pre.id = "dump-" + d.key;
    // A view that scrolls is reached with the keyboard too, and named by its file.
    pre.tabIndex = 0;
    pre.setAttribute("role", "region");
    pre.setAttribute("aria-labelledby", h.id);
    if (bytes) {
      const size = document.createElement("span");
      size.textContent = t("bytes", { n: bytes.length });
      const a = document.createElement("a");
      const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      urls.push(url);
      a.href = url;
      a.download = d.file;
      a.id = "download-" + d.key;
      a.textContent = t("download");
      a.className = "file-button";
      header.append(size, a);
      if (d.key === "store" && run.side && run.side.partialStore) {
        const partial = document.createElement("span");
        partial.className = "absent";
        partial.textContent = "(" + t("partial") + ")";
        header.append(partial);
      }
      const text = run.text[d.key];
      pre.textContent = text.length > kMaxShown ? text.slice(0, kMaxShown) + "\n…" : text;
    } else {
      const absent = document.createElement("span");
      absent.className = "absent";
      const lost = run.side && run.side.lost && run.side.lost.includes(d.key);
      absent.textContent = t(lost ? "lost" : "notWritten");
      header.append(absent);
    }
    section.append(header, pre);
    box.append(section);
  }
}
onLanguage(draw);

export default {
  show(r) {
    run = r;
    draw();
  },
};
