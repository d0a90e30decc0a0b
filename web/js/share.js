// Share: the URL fragment carries the program and the input,
// #program=<base64url UTF-8>&input=<base64url>, and &run=1 runs it at once.

function encode(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
function decode(text) {
  const b64 = text.replace(/-/g, "+").replace(/_/g, "/");
  const binary = atob(b64 + "===".slice((b64.length + 3) % 4));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder("utf-8").decode(bytes);
}

export const share = {
  // The longest address that Chromium opens (2 MiB characters); a longer one
  // shows a blank page, so a program that needs it is offered as a file.
  kLongestLink: 2 * 1024 * 1024,
  link(program, input) {
    const base = location.href.replace(/#.*$/, "");
    let fragment = "program=" + encode(program);
    if (input) fragment += "&input=" + encode(input);
    return base + "#" + fragment;
  },
  // {program, input, run} from the current fragment, or null.
  read() {
    const fragment = location.hash.replace(/^#/, "");
    if (!fragment) return null;
    const fields = {};
    for (const pair of fragment.split("&")) {
      const eq = pair.indexOf("=");
      if (eq > 0) fields[pair.slice(0, eq)] = pair.slice(eq + 1);
    }
    if (fields.program === undefined) return null;
    try {
      return {
        program: decode(fields.program),
        input: fields.input ? decode(fields.input) : "",
        run: fields.run === "1",
      };
    } catch {
      return null;
    }
  },
};
