// The engine calls: the engine runs in a Web Worker made from the script text
// that the build embeds in the page (site:engine), so the page works from
// file:// too;
// Stop ends the worker, and the next run starts a fresh one; so does an
// engine that stopped for good.  While a run goes on, the worker posts pieces
// of standard output, given to the caller's onOutput, and the parts of each
// stage as it ends, kept here: a run stopped keeps its finished stages.
import engineSource from "site:engine";
import partTable from "site:parts";

const kSidePart = partTable.parts.indexOf("side"); // the side channel's part (the engine's dump table)
let worker = null;
let pending = null;
let serial = 0;
// The record's questions waiting for their answer, by id.
const asked = new Map();

function start() {
  const blob = new Blob([engineSource], { type: "text/javascript" });
  const url = URL.createObjectURL(blob);
  worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.onmessage = (event) => {
    if (asked.has(event.data.id)) {
      const resolve = asked.get(event.data.id);
      asked.delete(event.data.id);
      resolve(event.data.crashed === undefined ? event.data.record : null);
      return;
    }
    const p = pending;
    if (!p || event.data.id !== p.id) return;
    if (event.data.output) {
      if (p.onOutput) p.onOutput(event.data.output);
      return;
    }
    if (event.data.stage) {
      event.data.parts.forEach((part, k) => {
        if (part !== undefined) p.parts[k] = part;
      });
      p.stages.push(event.data.stage);
      if (p.onStage) p.onStage(event.data.stage);
      return;
    }
    pending = null;
    if (event.data.crashed === undefined) {
      // A part handed over when its stage ended is not sent again.
      event.data.parts = event.data.parts.map((part, k) => (part === undefined ? (p.parts[k] ?? null) : part));
      // The side channel of the translation, whose picture the last one refers to.
      event.data.translationSide = p.parts[kSidePart] ?? null;
      p.resolve(event.data);
      return;
    }
    // An engine that stopped for good is not used again.
    retire();
    p.reject(new Error(event.data.crashed));
  };
  worker.onerror = (event) => {
    const p = pending;
    pending = null;
    retire();
    if (p) p.reject(new Error(event.message || "worker failed"));
  };
}

function retire() {
  if (worker) worker.terminate();
  worker = null;
  // A record goes with its engine.
  for (const resolve of asked.values()) resolve(null);
  asked.clear();
}

export const engine = {
  // Runs the source with the input (both Uint8Array); resolves with
  // {status, ms, parts: [Uint8Array|null, one a part]}, or, when stopped, with
  // {stopped: true, ms, stages: the names of the stages that had ended, parts:
  // theirs}.  onOutput(bytes) gets standard output in pieces while it runs,
  // onStage(name) the end of each stage.
  run(source, input, { onOutput, onStage } = {}) {
    if (pending) engine.stop();
    if (!worker) start();
    const id = ++serial;
    return new Promise((resolve, reject) => {
      pending = { id, resolve, reject, onOutput, onStage, parts: [], stages: [], began: performance.now() };
      worker.postMessage({ id, source, input, recorded: engine.recordWanted() });
    });
  },
  // Asks the last run's record (worker.js, answerRecord); resolves with the
  // answer, or null when there is none (no run, a run going on, an engine
  // stopped).
  record(question) {
    if (!worker || pending) return Promise.resolve(null);
    const id = ++serial;
    return new Promise((resolve) => {
      asked.set(id, resolve);
      worker.postMessage({ id, record: question });
    });
  },
  // Whether the next run is recorded (a pane that shows the record says);
  // one that is not is recorded when its record is first asked for.
  recordWanted: () => false,
  busy() {
    return pending !== null;
  },
  // Ends the engine between runs (after one that ran out of memory); the
  // next run starts a fresh one.
  retire() {
    if (!pending) retire();
  },
  stop() {
    retire();
    const p = pending;
    pending = null;
    if (!p) return;
    const parts = Array.from({ length: partTable.parts.length }, (_, k) => p.parts[k] ?? null);
    p.resolve({ stopped: true, ms: performance.now() - p.began, stages: p.stages, parts });
  },
};
