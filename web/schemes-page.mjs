// Writes the page's "schemes" page from the README's section on the schemes, so that the page
// explains them in the same words as the README and ships them with itself (offline too).
//
//   node web/schemes-page.mjs README.md build-web/page/schemes.html
//
// The section's headings stand a level higher, its "##" as the page's heading. The README's
// Markdown is the small part of it that the section uses: headings, paragraphs,
// lists, tables, fenced code, `code` and **strong** text.
import { readFileSync, writeFileSync } from "node:fs";

const SECTION = "## Schemes and pairs";

const escape = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function inline(text) {
  // Code spans first, so that what they hold is not read as Markdown.
  return text.split(/(`[^`]*`)/).map((part) => {
    if (part.startsWith("`") && part.endsWith("`") && part.length > 1) return `<code>${escape(part.slice(1, -1))}</code>`;
    return escape(part).replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>");
  }).join("");
}

// The anchor a heading gets: its words in lower case, joined by hyphens.
const anchor = (title) => title.toLowerCase().replace(/[^\p{L}\p{N} -]/gu, "").trim().replace(/\s+/g, "-");

const cells = (row) => row.trim().replace(/^\||\|$/g, "").split("|").map((c) => c.trim());

export function render(markdown) {
  const lines = markdown.split("\n");
  const out = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (!line.trim()) {
      i++;
    } else if (/^#{1,6} /.test(line)) {
      // The section's own heading is the page's first.
      const level = line.match(/^#+/)[0].length - 1 || 1;
      const title = line.slice(level + 1).trim();
      out.push(`<h${level} id="${anchor(title)}">${inline(title)}</h${level}>`);
      i++;
    } else if (line.startsWith("```")) {
      const code = [];
      for (i++; i < lines.length && !lines[i].startsWith("```"); i++) code.push(lines[i]);
      i++;
      out.push(`<pre tabindex="0"><code>${escape(code.join("\n"))}</code></pre>`);
    } else if (line.startsWith("|")) {
      const head = cells(line);
      i += 2; // the header row and the line under it
      const rows = [];
      for (; i < lines.length && lines[i].startsWith("|"); i++) rows.push(cells(lines[i]));
      out.push("<div class=\"table\" tabindex=\"0\"><table>",
        `<thead><tr>${head.map((c) => `<th scope="col">${inline(c)}</th>`).join("")}</tr></thead>`,
        `<tbody>${rows.map((r) => `<tr>${r.map((c) => `<td>${inline(c)}</td>`).join("")}</tr>`).join("\n")}</tbody>`,
        "</table></div>");
    } else if (/^- /.test(line)) {
      const items = [];
      for (; i < lines.length && (/^- /.test(lines[i]) || /^ {2,}\S/.test(lines[i])); i++) {
        if (lines[i].startsWith("- ")) items.push(lines[i].slice(2));
        else items[items.length - 1] += ` ${lines[i].trim()}`;
      }
      out.push(`<ul>${items.map((item) => `<li>${inline(item)}</li>`).join("\n")}</ul>`);
    } else {
      const paragraph = [];
      for (; i < lines.length && lines[i].trim() && !/^(#|```|\||- )/.test(lines[i]); i++) paragraph.push(lines[i].trim());
      out.push(`<p>${inline(paragraph.join(" "))}</p>`);
    }
  }
  return out.join("\n");
}

// The section, from its heading to the next heading of its level.
export function section(readme) {
  const start = readme.indexOf(`\n${SECTION}\n`);
  if (start < 0) throw new Error(`the README has no "${SECTION}" section`);
  const rest = readme.slice(start + 1);
  const end = rest.slice(SECTION.length).search(/\n## /);
  return end < 0 ? rest : rest.slice(0, SECTION.length + end + 1);
}

export function page(readme) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'">
<title>hyconv: the schemes</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="style.css">
</head>
<body class="document">
<header>
  <p><a href="./">← Back to the converter</a></p>
</header>
<main>
${render(section(readme))}
</main>
</body>
</html>
`;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [from, to] = process.argv.slice(2);
  writeFileSync(to, page(readFileSync(from, "utf8")));
}
