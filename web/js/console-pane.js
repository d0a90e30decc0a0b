// Console: standard output exactly as the native build prints it, and the exit status.
(function () {
  "use strict";
  const PT = (window.PT = window.PT || {});
  const out = document.getElementById("console");
  const status = document.getElementById("exit-status");
  let last = null;

  function showStatus() {
    if (!last || last.native) { status.textContent = "–"; status.className = ""; return; }
    const s = last.side.status;
    status.textContent = s + " (" + PT.t("st" + s) + ")";
    status.className = s === 0 ? "" : "fail";
  }
  PT.onLanguage(() => { showStatus(); if (last && last.native) out.textContent = PT.t("noConsole"); });

  PT.panes = PT.panes || {};
  PT.panes.console = {
    show(run) {
      last = run;
      out.textContent = run.native ? PT.t("noConsole") : run.stdout;
      showStatus();
    },
  };
})();
