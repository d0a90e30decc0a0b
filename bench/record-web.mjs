// The page's engine on the programs of bench/record.py: a run as the page
// runs it and a recorded run (medians of RUNS, in ms), and the slowest of
// eight steps asked for at random of the record.  Prints one JSON object,
// by program.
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

function run(source, recording) {
  const at = module._malloc(source.length + 1);
  module.HEAPU8.set(source, at);
  module._polytran_set_recording(recording ? 1 : 0);
  const began = performance.now();
  module._polytran_run(at, source.length, 0, 0);
  const took = performance.now() - began;
  module._free(at);
  return took;
}
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

const results = {};
for (const path of programs) {
  const source = readFileSync(path);
  const plain = median(Array.from({ length: runs }, () => run(source, false)));
  const recorded = median(Array.from({ length: runs }, () => run(source, true)));
  const steps = JSON.parse(stepJson(0)).steps;
  let step = 0;
  for (let i = 0; i < 8; i++) {
    const k = Math.floor(Math.random() * steps) + 1;
    const began = performance.now();
    stepJson(k);
    step = Math.max(step, performance.now() - began);
  }
  results[path] = { plain, recorded, step };
}
module._polytran_set_recording(0);
console.log(JSON.stringify(results));

function stepJson(k) {
  const part = module._polytran_record_step(k);
  if (part < 0) throw new Error("no record");
  const at = module._polytran_part_data(part);
  return new TextDecoder().decode(module.HEAPU8.subarray(at, at + module._polytran_part_size(part)));
}
