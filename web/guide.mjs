// The students' guide (docs/guide.*.md) as the site carries it, made at build
// time by web/build-site.mjs: each guide rendered into one HTML page, and the
// entries of its section of messages for the Errors pane.
//
// The guides are written in the small part of Markdown that this renders:
// headings, paragraphs, lists, tables, fenced and indented code, the raw
// HTML of <details>, and in running text `code`, **bold**, *emphasis*,
// links and pictures.  Every ```message block is an entry: it gets the anchor
// "message-N" (N counts the message blocks from 0, the same in every
// language, since the guides list the same messages in the same order), and
// its text is what follows the block up to the next message block or
// heading, without the example programs and what they print.

const examples = new Set(["polytran", "input", "output", "stdout", "dump"]);

function escape(s) {
  return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// A heading's anchor as the usual Markdown hosts make it, so that the guide's
// own links (#3-every-message) find it.
export function slug(text) {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s_-]/gu, "")
    .trim()
    .replace(/\s/g, "-");
}

// Running text.  links(href) gives the address a link or a picture takes in
// the site, or null when the site does not carry its target (a link's text
// stays, unlinked; a picture's description stays).
function inline(text, links) {
  let out = "";
  const pattern = /(`+)([\s\S]*?[^`])\1(?!`)|\*\*([^*]+)\*\*|\*([^*\s][^*]*)\*|(!?)\[([^\]]+)\]\(([^)\s]+)\)/g;
  let at = 0;
  for (let m; (m = pattern.exec(text));) {
    out += escape(text.slice(at, m.index));
    at = pattern.lastIndex;
    if (m[1]) out += "<code>" + escape(m[2].replace(/^ (.*) $/, "$1")) + "</code>";
    else if (m[3]) out += "<strong>" + inline(m[3], links) + "</strong>";
    else if (m[4]) out += "<em>" + inline(m[4], links) + "</em>";
    else {
      const href = links(m[7]);
      if (m[5]) out += href === null ? escape(m[6]) : `<img src="${escape(href)}" alt="${escape(m[6])}">`;
      else out += href === null ? inline(m[6], links) : `<a href="${escape(href)}">${inline(m[6], links)}</a>`;
    }
  }
  return out + escape(text.slice(at));
}

function cells(row) {
  const inner = row.trim().replace(/^\|/, "").replace(/\|$/, "");
  // A "|" inside `code` belongs to the cell.
  const out = [];
  let cell = "",
    code = false;
  for (const c of inner) {
    if (c === "`") code = !code;
    if (c === "|" && !code) {
      out.push(cell.trim());
      cell = "";
    } else cell += c;
  }
  out.push(cell.trim());
  return out;
}

// The blocks of a guide: {kind, html, info?, text?}, in order.
function blocks(markdown, links) {
  const lines = markdown.replace(/\r\n/g, "\n").split("\n");
  const out = [];
  let i = 0,
    lastLevel = 0;
  const isStart = (l) =>
    /^(#{1,6} |`{3,}|\||<\/?(details|summary)|<!--|\s*[-*] |\s*\d+\. )/.test(l) || /^ {4}\S/.test(l);
  while (i < lines.length) {
    const line = lines[i];
    if (line.trim() === "") {
      ++i;
      continue;
    }
    if (line.startsWith("<!--")) {
      while (i < lines.length && !lines[i].includes("-->")) ++i;
      ++i;
      continue;
    }
    const heading = /^(#{1,6}) (.*)$/.exec(line);
    if (heading) {
      // A level is never skipped (### right after # is a second level).
      const level = Math.min(heading[1].length, lastLevel + 1);
      lastLevel = level;
      out.push({
        kind: "heading",
        html: `<h${level} id="${escape(slug(heading[2]))}">${inline(heading[2], links)}</h${level}>`,
      });
      ++i;
      continue;
    }
    const fence = /^(`{3,})(.*)$/.exec(line);
    if (fence) {
      const body = [];
      for (++i; i < lines.length && lines[i].trimEnd() !== fence[1]; ++i) body.push(lines[i]);
      ++i;
      const info = fence[2].trim().split(/\s+/).filter(Boolean);
      const text = body.join("\n");
      const kind = info[0] === "message" ? "message" : examples.has(info[0]) ? "example" : "code";
      const label = info[0] ? ` class="${escape(info[0])}"` : "";
      out.push({ kind, info, text, html: `<pre${label}><code>${escape(text)}</code></pre>` });
      continue;
    }
    if (/^<\/?(details|summary)/.test(line)) {
      out.push({ kind: "html", html: line });
      ++i;
      continue;
    }
    if (/^ {4}\S/.test(line)) {
      const body = [];
      while (
        i < lines.length &&
        (/^ {4}/.test(lines[i]) || (lines[i].trim() === "" && /^ {4}\S/.test(lines[i + 1] || "")))
      ) {
        body.push(lines[i].slice(4));
        ++i;
      }
      out.push({ kind: "code", html: `<pre><code>${escape(body.join("\n"))}</code></pre>` });
      continue;
    }
    if (line.startsWith("|")) {
      const rows = [];
      while (i < lines.length && lines[i].startsWith("|")) rows.push(lines[i++]);
      const head = cells(rows[0]);
      const body = rows.slice(/^\|[\s:|-]+\|$/.test(rows[1] || "") ? 2 : 1);
      let html =
        "<table><thead><tr>" + head.map((c) => `<th>${inline(c, links)}</th>`).join("") + "</tr></thead><tbody>";
      for (const r of body)
        html +=
          "<tr>" +
          cells(r)
            .map((c) => `<td>${inline(c, links)}</td>`)
            .join("") +
          "</tr>";
      out.push({ kind: "table", html: html + "</tbody></table>" });
      continue;
    }
    const item = /^(\s*)([-*]|\d+\.) (.*)$/.exec(line);
    if (item) {
      const ordered = /\d/.test(item[2]);
      const items = [];
      while (i < lines.length) {
        const m = /^(\s*)([-*]|\d+\.) (.*)$/.exec(lines[i]);
        if (m && /\d/.test(m[2]) === ordered) {
          items.push(m[3]);
          ++i;
        } else if (items.length && lines[i].trim() !== "" && /^\s+\S/.test(lines[i]) && !m) {
          items[items.length - 1] += " " + lines[i].trim();
          ++i;
        } else break;
      }
      const tag = ordered ? "ol" : "ul";
      out.push({
        kind: "list",
        html: `<${tag}>` + items.map((t) => `<li>${inline(t, links)}</li>`).join("") + `</${tag}>`,
      });
      continue;
    }
    const body = [];
    while (i < lines.length && lines[i].trim() !== "" && !(body.length && isStart(lines[i]))) body.push(lines[i++]);
    const text = body.join("\n");
    out.push({ kind: "paragraph", text, html: `<p>${inline(text, links)}</p>` });
  }
  return out;
}

// A message block's text as the pane matches it: its fixed parts between the
// placeholders (<word>), with the blanks at the ends of lines left out.
function fixedParts(text) {
  const clean = text
    .split("\n")
    .map((l) => l.trimEnd())
    .join("\n")
    .trim();
  return clean.split(/<[\p{L}\p{N}_-]+>/u);
}

const leadsIn = (paragraph) => /:$/.test(paragraph.text) && paragraph.text.length < 250;

// Renders one guide.  Returns the page's HTML and the entries of its messages:
// [{anchor, parts, html}] with parts the fixed texts around the placeholders.
export function renderGuide(markdown, { title, lang, links }) {
  const all = blocks(markdown, links);
  const entries = [];
  let body = "";
  for (let b = 0; b < all.length; ++b) {
    const block = all[b];
    if (block.kind !== "message") {
      body += block.html + "\n";
      continue;
    }
    const anchor = "message-" + entries.length;
    body += `<div class="entry" id="${anchor}">${block.html}</div>\n`;
    entries.push({ anchor, parts: fixedParts(block.text), at: b });
  }
  // An entry's text: what follows its block up to the next message or
  // heading, without the examples.  A short paragraph that ends with ":"
  // right before the next message leads in to that one.  A block without
  // text of its own has the paragraph that led in to it, or else, when
  // another message follows at once, the text of that one.
  const texts = entries.map(({ at }) => {
    const text = [];
    let k = at + 1;
    for (; k < all.length && all[k].kind !== "message" && all[k].kind !== "heading"; ++k) {
      if (all[k].kind === "paragraph" || all[k].kind === "table" || all[k].kind === "list") text.push(all[k]);
    }
    const last = text[text.length - 1];
    if (last && last === all[k - 1] && all[k]?.kind === "message" && leadsIn(last)) text.pop();
    return text;
  });
  for (let e = entries.length - 1; e >= 0; --e) {
    const at = entries[e].at;
    if (texts[e].length) continue;
    if (all[at - 1]?.kind === "paragraph" && /:$/.test(all[at - 1].text)) texts[e] = [all[at - 1]];
    else if (all[at + 1]?.kind === "message") texts[e] = texts[e + 1];
  }
  entries.forEach((entry, e) => {
    entry.html = texts[e].map((t) => t.html).join("\n");
    delete entry.at;
  });
  const page = `<!doctype html>
<html lang="${lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escape(title)}</title>
<link rel="stylesheet" href="guide.css">
</head>
<body>
<main>
${body}</main>
</body>
</html>
`;
  return { page, entries };
}
