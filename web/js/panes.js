// The panes of the results, by the name that their tab gives (data-pane), in
// the order of the tabs.  A pane draws a run with show(run); one with
// activate() is told when it comes into view after it has drawn the run.
import code from "./code-pane.js";
import consolePane from "./console-pane.js";
import dumps from "./dumps-pane.js";
import errors from "./errors-pane.js";
import grammar from "./grammar-pane.js";
import lexemes from "./lexemes-pane.js";
import parse from "./parse-pane.js";
import run from "./run-pane.js";
import tree from "./tree-pane.js";

export const panes = { console: consolePane, lexemes, parse, tree, grammar, code, run, errors, dumps };
