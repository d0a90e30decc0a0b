// The page's engine on the programs of bench/record.py, in three ways: a run
// as the page runs it (the stages, the dumps and the compiled run), a run of
// every element by itself with nobody recording (polytran_set_fusion), and a
// recorded run; each as medians of RUNS, in ms, whole and from the end of
// the translation on (the run, with what the page takes of it after).  Then
// the slowest of eight steps asked for at random of the record.  Prints one
// JSON object, by program.
//
//   node bench/record-web.mjs ENGINE_SCRIPT RUNS PROGRAM...
import { readFileSync } from "node:fs";

const [engine, runsText, ...programs] = process.argv.slice(2);
const runs = Number(runsText);
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: "file:///" };
const createPolytran = new Function(readFileSync(engine, "utf8") + "\nreturn createPolytran;")();
const module = await createPolytran({ print: () => {}, printErr: () => {} });
let translated = 0; // when the last run's translation ended
module.polytranStageEnded = (stage) => {
  if (stage === 1) translated = performance.now();
};

// One run: {whole, run} in ms.
function run(source, way) {
  const at = module._malloc(source.length + 1);
  module.HEAPU8.set(source, at);
  module._polytran_set_recording(way === "recorded" ? 1 : 0);
  module._polytran_set_fusion(way === "elements" ? 0 : 1);
  const began = performance.now();
  translated = began;
  module._polytran_run(at, source.length, 0, 0);
  const ended = performance.now();
  module._free(at);
  return { whole: ended - began, run: ended - translated };
}
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

// Every way once first, so that the engine's code is warm for all of them.
for (const path of programs) for (const way of ["plain", "elements", "recorded"]) run(readFileSync(path), way);
const results = {};
for (const path of programs) {
  const source = readFileSync(path);
  const result = {};
  // The recorded run last: its record is the one asked for below.
  for (const way of ["plain", "elements", "recorded"]) {
    const times = Array.from({ length: runs }, () => run(source, way));
    result[way] = median(times.map((t) => t.whole));
    result[way + "Run"] = median(times.map((t) => t.run));
  }
  const steps = JSON.parse(stepJson(0)).steps;
  let step = 0;
  for (let i = 0; i < 8; i++) {
    const k = Math.floor(Math.random() * steps) + 1;
    const began = performance.now();
    stepJson(k);
    step = Math.max(step, performance.now() - began);
  }
  result.step = step;
  results[path] = result;
}
module._polytran_set_recording(0);
module._polytran_set_fusion(1);
console.log(JSON.stringify(results));

function stepJson(k) {
  const part = module._polytran_record_step(k);
  if (part < 0) throw new Error("no record");
  const at = module._polytran_part_data(part);
  return new TextDecoder().decode(module.HEAPU8.subarray(at, at + module._polytran_part_size(part)));
}
