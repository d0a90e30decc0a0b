// Share: the URL fragment carries the program and the input,
// #program=<base64url UTF-8>&input=<base64url>, and &run=1 runs it at once.
// A link written by hand may carry them as percent-encoded text instead,
// #code=<text>&input=<text>.  The link's base is the page's own address, or
// the address of a hosted copy when one is set (the page's setting, or the
// meta share-base of index.html), so that a link made on a copy opened from
// disk or from localhost opens on other machines too.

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
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}
// Percent-encoded text ("+" is the operator: a fragment is no form's query).
function decodePlain(text) {
  return decodeURIComponent(text);
}

const kBaseKey = "polytran-share-base";
function metaBase() {
  const meta = document.querySelector('meta[name="share-base"]');
  return meta ? meta.content.trim() : "";
}

// What parts of the page add to a link (each a function giving "name=value&..." or "").
const more = [];

export const share = {
  // The longest address that Chromium opens (2 MiB characters); a longer one
  // shows a blank page, so a program that needs it is offered as a file.
  kLongestLink: 2 * 1024 * 1024,
  // The address of a hosted copy that links are made for ("" for none).
  get base() {
    try {
      return localStorage.getItem(kBaseKey) || metaBase();
    } catch {
      return metaBase();
    }
  },
  set base(address) {
    try {
      if (address.trim()) localStorage.setItem(kBaseKey, address.trim());
      else localStorage.removeItem(kBaseKey);
    } catch {
      /* storage may be off */
    }
  },
  // True when a link made here opens on this machine only: the page is
  // opened from disk or from this machine and no hosted copy is set.
  localOnly() {
    if (share.base) return false;
    return location.protocol === "file:" || /^(localhost|127\.[\d.]+|\[::1\])$/.test(location.hostname);
  },
  link(program, input) {
    const base = (share.base || location.href).replace(/#.*$/, "");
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
  // {program, input, run, fields} from the current fragment, null when there
  // is none, or {error: what could not be read} (an i18n key); fields has
  // every name=value of it as written.
  read() {
    const fragment = location.hash.replace(/^#/, "");
    if (!fragment) return null;
    const fields = {};
    for (const pair of fragment.split("&")) {
      const eq = pair.indexOf("=");
      if (eq > 0) fields[pair.slice(0, eq)] = pair.slice(eq + 1);
    }
    if (fields.program === undefined && fields.code === undefined) return { error: "shareNoProgram" };
    const plain = fields.program === undefined;
    try {
      const program = plain ? decodePlain(fields.code) : decode(fields.program);
      let input = "";
      if (fields.input) {
        try {
          input = plain ? decodePlain(fields.input) : decode(fields.input);
        } catch {
          return { error: "shareBadInput" };
        }
      }
      return { program, input, run: fields.run === "1", fields };
    } catch {
      return { error: "shareBadProgram" };
    }
  },
};
