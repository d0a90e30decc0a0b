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

// What parts of the page add to a link (each a function giving "name=value&..." or "").
const more = [];

export const share = {
  // The longest address that Chromium opens (2 MiB characters); a longer one
  // shows a blank page, so a program that needs it is offered as a file.
  kLongestLink: 2 * 1024 * 1024,
  link(program, input) {
    const base = location.href.replace(/#.*$/, "");
    let fragment = "program=" + encode(program);
    if (input) fragment += "&input=" + encode(input);
    for (const f of more) {
      const fields = f();
      if (fields) fragment += "&" + fields;
    }
    return base + "#" + fragment;
  },
  // f() gives fields for the link, as "name=value&name=value" (or "").
  addFields(f) {
    more.push(f);
  },
  // {program, input, run, fields} from the current fragment, or null;
  // fields has every name=value of it as written.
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
        fields,
      };
    } catch {
      return null;
    }
  },
};
