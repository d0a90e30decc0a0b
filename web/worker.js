// Worker side of the engine: the build puts it after the script that the
// WebAssembly build made, which defines createPolytran on the worker's global
// scope.  One message, one run; while it goes on, the worker posts pieces of
// standard output ({id, output}) and each finished stage's parts ({id, stage,
// parts}) as the engine hands them over, and at the end the run's result.
const enginePromise = self.createPolytran();
const kStages = ["lexical", "translation"];
let current = 0; // the id of the run going on
let handing = 0; // ms of the run spent copying the finished stages' parts out

function copyIn(module, bytes) {
  const at = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, at);
  return at;
}

// The parts present now: a Uint8Array each, null for a part that does not
// exist, undefined for one handed over when its stage ended.
function readParts(module) {
  const parts = [];
  for (let k = 0; k < module._polytran_part_count(); ++k) {
    const n = module._polytran_part_size(k);
    if (n < 0) {
      parts.push(n === -2 ? undefined : null);
      continue;
    }
    const at = module._polytran_part_data(k);
    parts.push(module.HEAPU8.slice(at, at + n));
  }
  return parts;
}
const buffers = (parts) => parts.filter((p) => p).map((p) => p.buffer);

enginePromise.then((module) => {
  module.polytranOutput = (bytes) => self.postMessage({ id: current, output: bytes }, [bytes.buffer]);
  module.polytranStageEnded = (stage) => {
    const began = performance.now();
    const parts = readParts(module);
    self.postMessage({ id: current, stage: kStages[stage], parts }, buffers(parts));
    handing += performance.now() - began;
  };
});

// The run itself keeps within the engine whatever memory it has; what is left
// is the engine stopping for good (a trap) or the copies of the parts not
// fitting.  Either is answered, so that the page hears of it and starts a
// fresh engine for the next run.
self.onmessage = async (event) => {
  const { id, source, input } = event.data;
  try {
    const module = await enginePromise;
    current = id;
    handing = 0;
    const sourceAt = copyIn(module, source);
    const inputAt = copyIn(module, input);
    const began = performance.now();
    const status = module._polytran_run(sourceAt, source.length, inputAt, input.length);
    // The engine's time: what the parts' copies take is not the run's.
    const ms = performance.now() - began - handing;
    module._free(sourceAt);
    module._free(inputAt);
    const parts = readParts(module);
    self.postMessage({ id, status, ms, parts }, buffers(parts));
  } catch (error) {
    self.postMessage({ id, crashed: String((error && error.message) || error) });
  }
};
