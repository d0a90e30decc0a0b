// The step of the parse that the Parse, Tree and Grammar panes show: one k
// for all three, so that the tree grows as the stepper moves.  A new run
// starts at its first step, a failed parse at its last, where it stopped.
const listeners = [];
const steps = new WeakMap(); // run -> its step

// The number of expansions the engine reported (the store log's steps for a
// native run, which has no side channel).
export function stepCount(run) {
  return run.side && run.side.expansions ? run.side.expansions.length : run.steps.length;
}

export const step = {
  // The step of run, from its first (or last) when the run is new.
  of(run) {
    if (!steps.has(run)) steps.set(run, run.side && run.side.partialStore ? Math.max(0, stepCount(run) - 1) : 0);
    return steps.get(run);
  },
  // Moves run to step to (kept within its steps) and tells every pane.
  go(run, to) {
    const next = Math.max(0, Math.min(stepCount(run) - 1, to));
    if (next === step.of(run)) return;
    steps.set(run, next);
    listeners.forEach((f) => f(next, run));
  },
  // f(k, run) is called whenever the step of a run moves.
  onMove(f) {
    listeners.push(f);
  },
};

// The usual keys of a stepper: arrows one step, Home and End the ends;
// true when the key was one of them.
export function stepKey(event, run, k) {
  const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1 };
  if (event.key in moves) step.go(run, k + moves[event.key]);
  else if (event.key === "Home") step.go(run, 0);
  else if (event.key === "End") step.go(run, Infinity);
  else return false;
  event.preventDefault();
  return true;
}

// f() is called whenever the pane element comes into view (its hidden
// attribute goes), so that a pane shows the step that moved while it was hidden.
export function whenShown(pane, f) {
  new MutationObserver(() => {
    if (!pane.hidden) f();
  }).observe(pane, { attributes: true, attributeFilter: ["hidden"] });
}
