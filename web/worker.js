// Worker side of the engine: appended by the build to the generated module
// script, which defines createPolytran.  One message, one run.
"use strict";
const enginePromise = createPolytran();

function copyIn(module, bytes) {
  const at = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, at);
  return at;
}

// The run itself keeps within the engine whatever memory it has; what is left
// is the engine stopping for good (a trap) or the copies of the parts not
// fitting.  Either is answered, so that the page hears of it and starts a
// fresh engine for the next run.
self.onmessage = async (event) => {
  const { id, source, input } = event.data;
  try {
    const module = await enginePromise;
    const sourceAt = copyIn(module, source);
    const inputAt = copyIn(module, input);
    const began = performance.now();
    const status = module._polytran_run(sourceAt, source.length, inputAt, input.length);
    const ms = performance.now() - began;
    module._free(sourceAt);
    module._free(inputAt);
    const parts = [];
    for (let k = 0; k < module._polytran_part_count(); ++k) {
      const n = module._polytran_part_size(k);
      if (n < 0) { parts.push(null); continue; }
      const at = module._polytran_part_data(k);
      parts.push(module.HEAPU8.slice(at, at + n));
    }
    self.postMessage({ id, status, ms, parts }, parts.filter((p) => p).map((p) => p.buffer));
  } catch (error) {
    self.postMessage({ id, crashed: String((error && error.message) || error) });
  }
};
