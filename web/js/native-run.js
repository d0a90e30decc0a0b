// Open a native run: the files of its output/ folder and its source, shown in
// the same panes.  Files are known by their names; any other file is the
// source (a .in file is the input).
import { RunData, dumpFiles } from "./run-data.js";

export const nativeRun = {
  async fromFiles(files) {
    const dumps = {};
    for (const d of dumpFiles) dumps[d.key] = null;
    let source = new Uint8Array(0);
    let input = null;
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const dump = dumpFiles.find((d) => d.file === file.name.normalize("NFC"));
      if (dump) dumps[dump.key] = bytes;
      else if (/\.in$/i.test(file.name)) input = new TextDecoder("utf-8").decode(bytes);
      else source = bytes;
    }
    const run = new RunData({ source, stdout: "", side: null, message: null, dumps, native: true, ms: 0 });
    return { run, input };
  },
};
