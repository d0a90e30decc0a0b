// Dumps: the five files byte for byte as downloads, and decoded: of a long
// one, as of a long output on the console, its first 1 MiB and its last
// 64 KiB (here in bytes, whole lines), with the bytes left out between said.
import { t, onLanguage } from "./i18n.js";
import { dumpFiles } from "./run-data.js";

const kShownHead = 1024 * 1024,
  kShownTail = 64 * 1024;
const box = document.getElementById("dumps");
let urls = [];
let run = null;

function draw() {
  urls.forEach((u) => URL.revokeObjectURL(u));
  urls = [];
  box.textContent = "";
  if (!run) return;
  for (const d of dumpFiles) {
    const dump = run.dumps[d.key];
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
    if (dump) {
      const size = document.createElement("span");
      size.textContent = t("bytes", { n: dump.pieces.size });
      const a = document.createElement("a");
      const url = URL.createObjectURL(new Blob([dump.whole], { type: "application/octet-stream" }));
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
      const shown = dump.pieces.narrow(kShownHead, kShownTail);
      const head = d.decoder.decode(shown.head);
      pre.textContent =
        shown.leftOut === 0
          ? head
          : head +
            (head.endsWith("\n") ? "" : "\n") +
            t("leftOutBytes", { n: shown.leftOut }) +
            "\n" +
            d.decoder.decode(shown.tail);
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
