// The engine runs in a Web Worker made from the script text that the build
// embeds in the page (engine-source.js), so the page works from file:// too;
// Stop ends the worker, and the next run starts a fresh one.
(function () {
  "use strict";
  const PT = (window.PT = window.PT || {});
  let worker = null;
  let pending = null;
  let serial = 0;

  function start() {
    const blob = new Blob([window.POLYTRAN_ENGINE_SOURCE], { type: "text/javascript" });
    const url = URL.createObjectURL(blob);
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => {
      const p = pending;
      if (!p || event.data.id !== p.id) return;
      pending = null;
      p.resolve(event.data);
    };
    worker.onerror = (event) => {
      const p = pending;
      pending = null;
      if (p) p.reject(new Error(event.message || "worker failed"));
    };
  }

  PT.engine = {
    // Runs the source with the input (both Uint8Array); resolves with
    // {status, ms, parts: [Uint8Array|null x 8]}, or with null when stopped.
    run(source, input) {
      if (pending) PT.engine.stop();
      if (!worker) start();
      const id = ++serial;
      return new Promise((resolve, reject) => {
        pending = { id, resolve, reject };
        worker.postMessage({ id, source, input });
      });
    },
    busy() { return pending !== null; },
    stop() {
      if (worker) worker.terminate();
      worker = null;
      const p = pending;
      pending = null;
      if (p) p.resolve(null);
    },
  };
})();
