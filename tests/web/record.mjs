// The page's engine keeps a recorded run: every step it gives (forwards,
// backwards from the end, and at random) must be the native build's --trace
// line of that step, for every example and for end-to-end cases with calls,
// a switch, try/throw, goto and failures at run time; the record of a run
// past the budget says how long the run was.  The engine is loaded in Node,
// as the page's worker loads it.
//
//   node tests/web/record.mjs NATIVE_BINARY ENGINE_SCRIPT (build-web/polytran_web.js)
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { e2eCase, exampleCases, nativeTraceLines } from "./harness.mjs";

const [binary, engine] = process.argv.slice(2);
if (!binary || !engine) {
  console.error("usage: record.mjs NATIVE_BINARY ENGINE_SCRIPT");
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

const cases = exampleCases(root);
for (const name of [
  "run-divide-by-zero-error",
  "run-input-ended-error",
  "run-recursion",
  "parse-switch",
  "trace-try-throw",
  "run-goto-into-block",
  "trace-budget-loop",
])
  cases.push(e2eCase(root, name));
const nativeTrace = (source, input) => nativeTraceLines(binary, source, input);

// The engine as the worker loads it: a classic script defining createPolytran.
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: "file:///" };
const createPolytran = new Function(readFileSync(engine, "utf8") + "\nreturn createPolytran;")();
const module = await createPolytran({ print: () => {}, printErr: () => {} });
const utf8 = new TextDecoder("utf-8");
function copyIn(bytes) {
  const at = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, at);
  return at;
}
function step(k) {
  const part = module._polytran_record_step(k);
  if (part < 0) throw new Error("no record");
  const at = module._polytran_part_data(part);
  return JSON.parse(utf8.decode(module.HEAPU8.subarray(at, at + module._polytran_part_size(part))));
}

let failed = 0;
for (const c of cases) {
  try {
    const lines = nativeTrace(c.source, c.input);
    const complete = !lines[lines.length - 1].startsWith("#");
    const steps = complete ? lines.length : lines.length - 1;
    const sourceAt = copyIn(c.source),
      inputAt = copyIn(c.input);
    module._polytran_set_recording(1);
    module._polytran_run(sourceAt, c.source.length, inputAt, c.input.length);
    module._free(sourceAt);
    module._free(inputAt);
    const first = step(0);
    if (first.steps !== steps) throw new Error(`${first.steps} steps, the native trace has ${steps}`);
    if ((first.stepsRun === first.steps) !== complete) throw new Error("the record's length says otherwise");
    if (!complete && !lines[lines.length - 1].includes(` of ${first.stepsRun}:`)) throw new Error("steps run differ");
    // Every step of a short run, forwards then backwards; a long one at places.
    const ks =
      steps <= 20000 ? [...Array(steps).keys()].map((k) => k + 1) : [1, 2, steps >> 1, steps - 1, steps, 4097, 777777];
    for (const k of [...ks, ...ks.slice().reverse(), steps, 1, steps >> 1, steps]) {
      const got = step(k);
      if (got.line !== lines[k - 1])
        throw new Error(`step ${k}: ${JSON.stringify(got.line)} vs ${JSON.stringify(lines[k - 1])}`);
      if (got.stack.length !== Number(lines[k - 1].split("\t")[3])) throw new Error(`step ${k}: stack depth`);
    }
    // What a step took off is what was on top after the step before, the top first.
    for (const k of ks) {
      const got = step(k);
      const was = step(k - 1)
        .stack.slice(got.stack.length - got.pushed)
        .reverse();
      if (got.taken.length !== got.popped || JSON.stringify(got.taken) !== JSON.stringify(was))
        throw new Error(`step ${k}: took ${JSON.stringify(got.taken)} off ${JSON.stringify(was)}`);
    }
    console.log(`ok   ${c.name} (${steps} steps)`);
  } catch (error) {
    failed++;
    console.log(`FAIL ${c.name}: ${error.message}`);
  }
}
module._polytran_set_recording(0);
console.log(`record: ${cases.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
