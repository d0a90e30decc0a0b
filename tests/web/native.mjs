// The native binary run the way tests/e2e/run.sh runs it: in a fresh folder
// as "./polytran" without arguments, the source as input.txt, an empty
// output/ folder, standard input from the case, no terminal.
import { spawnSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
  realpathSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// stopAfterMs: a run that goes on without end is ended after that long, and
// what it had written is read all the same.
export function runNative(binary, source, input, { stopAfterMs } = {}) {
  const work = mkdtempSync(join(tmpdir(), "polytran-native-"));
  try {
    writeFileSync(join(work, "input.txt"), source);
    mkdirSync(join(work, "output"));
    symlinkSync(realpathSync(binary), join(work, "polytran"));
    const run = spawnSync("./polytran", [], { cwd: work, input, timeout: stopAfterMs ?? 30000, maxBuffer: 1 << 30 });
    if (run.error && !(stopAfterMs && run.error.code === "ETIMEDOUT")) throw run.error;
    const files = {};
    for (const name of readdirSync(join(work, "output"))) files[name] = readFileSync(join(work, "output", name));
    return { stdout: run.stdout, status: run.status, files };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
