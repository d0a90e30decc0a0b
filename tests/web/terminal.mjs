// What a terminal shows of a run's standard output, for the page's console to
// be compared with: lines end at "\n"; within a line "\r" goes back to its
// start and what follows overwrites it.  A failure's message begins on a
// clean line where the line before it had gone back (a progress figure).
export function screen(text) {
  return text
    .split("\n")
    .map((line) => line.split("\r").reduce((shown, part) => part + shown.slice(part.length), ""))
    .join("\n");
}

// stdout ends with the failure's message (or message is "").
export function consoleView(stdout, message) {
  const lines = stdout.slice(0, stdout.length - message.length).split("\n");
  if (message && lines[lines.length - 1].includes("\r")) lines[lines.length - 1] = "";
  return screen(lines.join("\n") + message);
}
