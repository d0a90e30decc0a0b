// Open a native run: the files of its output/ folder and its source, shown in
// the same panes (of a long dump, what the page takes in: pieces.js).  Files
// are known by their names; any other file is the source (a .in file is the
// input).
import { Pieces } from "./pieces.js";
import { RunData, dumpFiles } from "./run-data.js";

export const nativeRun = {
  async fromFiles(files) {
    const dumps = {};
    for (const d of dumpFiles) dumps[d.key] = null;
    let source = new Uint8Array(0);
    let input = null;
    for (const file of files) {
      const dump = dumpFiles.find((d) => d.file === file.name.normalize("NFC"));
      // A dump is read in the pieces that the page takes in; the download is the file itself.
      if (dump) dumps[dump.key] = { whole: file, pieces: await Pieces.read(file) };
      else if (/\.in$/i.test(file.name)) input = new TextDecoder("utf-8").decode(await file.arrayBuffer());
      else source = new Uint8Array(await file.arrayBuffer());
    }
    const run = new RunData({ source, stdout: "", side: null, message: null, dumps, native: true, ms: 0 });
    return { run, input };
  },
};
