// Worker side of the engine: the build puts it after the script that the
// WebAssembly build made, which defines createPolytran on the worker's global
// scope.  One message, one run; while it goes on, the worker posts pieces of
// standard output ({id, output}) and each finished stage's parts ({id, stage,
// parts}) as the engine hands them over, and at the end the run's result.  A
// message with `record` asks for the last run's record (answerRecord).  A run
// is recorded when the message asks for it: recording runs every element by
// itself, up to ten times slower in a long loop, so a run that was not is run
// once more, recorded, when its record is first asked for (the same source and
// input give the same run); that run hands nothing over.
const enginePromise = self.createPolytran();
const kStages = ["lexical", "translation"];
let current = 0; // the id of the run going on, 0 for a recorded re-run
let handing = 0; // ms of the run spent copying the finished stages' parts out
let last = null; // the last run: {source, input, recorded}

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
  module.polytranOutput = (bytes) => {
    if (current) self.postMessage({ id: current, output: bytes }, [bytes.buffer]);
  };
  module.polytranStageEnded = (stage) => {
    if (!current) return;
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
  if (event.data.record) {
    answerRecord(event.data);
    return;
  }
  const { id, source, input, recorded } = event.data;
  try {
    const module = await enginePromise;
    current = id;
    handing = 0;
    const began = performance.now();
    const status = runOnce(module, source, input, !!recorded);
    // The engine's time: what the parts' copies take is not the run's.
    const ms = performance.now() - began - handing;
    current = 0;
    const parts = readParts(module);
    self.postMessage({ id, status, ms, parts }, buffers(parts));
  } catch (error) {
    current = 0;
    self.postMessage({ id, crashed: String((error && error.message) || error) });
  }
};

function runOnce(module, source, input, recorded) {
  last = { source, input, recorded };
  module._polytran_set_recording(recorded ? 1 : 0);
  const sourceAt = copyIn(module, source);
  const inputAt = copyIn(module, input);
  const status = module._polytran_run(sourceAt, source.length, inputAt, input.length);
  module._free(sourceAt);
  module._free(inputAt);
  return status;
}

// The record's moves, numbered as polytran_record_find takes them.
const kMoves = { over: 0, out: 1, breakpoint: 2, print: 3, input: 4 };

function partJson(module, part) {
  if (part < 0) return null;
  const at = module._polytran_part_data(part);
  return JSON.parse(new TextDecoder("utf-8").decode(module.HEAPU8.subarray(at, at + module._polytran_part_size(part))));
}

// {step: k} the state after step k; {counts: true} the runs per element;
// {find: move, from: k, direction, breakpoints: [elements]} the step a move
// reaches, and its state.  Answers {id, record: ...}, null when the last run
// was not recorded.
async function answerRecord({ id, record }) {
  try {
    const module = await enginePromise;
    current = 0;
    if (last && !last.recorded) runOnce(module, last.source, last.input, true);
    let answer;
    if (record.counts) {
      answer = partJson(module, module._polytran_record_counts());
    } else {
      let k = record.step;
      if (record.find !== undefined) {
        const marks = record.breakpoints || [];
        const at = module._malloc(4 * marks.length + 4);
        module.HEAPU8.set(new Uint8Array(Int32Array.from(marks).buffer), at);
        module._polytran_record_breakpoints(at, marks.length);
        module._free(at);
        k = module._polytran_record_find(record.from, kMoves[record.find], record.direction || 1);
      }
      answer = k < 0 ? null : partJson(module, module._polytran_record_step(k));
    }
    self.postMessage({ id, record: answer });
  } catch (error) {
    self.postMessage({ id, crashed: String((error && error.message) || error) });
  }
}
