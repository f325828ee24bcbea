// Puts the page together into one file: the page's HTML (web/template.html)
// with its style, the core, the bundled script, and the licence of
// everything in it.
// Usage: node web/assemble.mjs BUILD_FOLDER (which holds core.js, bundle.js
// and bundle.json, the bundler's list of what went into bundle.js).

import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const web = dirname(fileURLToPath(import.meta.url));
const root = dirname(web);
const out = process.argv[2];
const read = (path) => readFileSync(path, "utf8");

const escapeHtml = (text) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// A script inlined in HTML ends at the first "</script"; "<!--" changes how
// the rest is parsed. Neither may appear in the scripts.
function Inline(name, text) {
  if (/<\/script|<!--/i.test(text)) {
    throw new Error(`${name} holds text that would end the inline script early`);
  }
  return text;
}

// The npm packages whose files went into the bundle, from the bundler's list
// of inputs: each input lies in node_modules/NAME or node_modules/@SCOPE/NAME.
function BundledPackages() {
  const inputs = Object.keys(JSON.parse(read(join(out, "bundle.json"))).inputs);
  const folders = new Set();
  for (const input of inputs) {
    const match = input.match(/^(?:.*\/)?node_modules\/((?:@[^/]+\/)?[^/]+)\//);
    if (match) folders.add(input.slice(0, input.indexOf(match[1]) + match[1].length));
  }
  return [...folders].sort().map((folder) => {
    const path = existsSync(join(root, folder)) ? join(root, folder) : join(web, folder);
    const meta = JSON.parse(read(join(path, "package.json")));
    const file = readdirSync(path).find((name) => /^licen[cs]e/i.test(name));
    if (!file) throw new Error(`${meta.name} has no licence file`);
    return {
      title: `${meta.name} ${meta.version} (${meta.license})`,
      text: read(join(path, file)),
    };
  });
}

function Licences() {
  const musl = "/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT";
  const notices = [
    { title: "conv (MIT)", text: read(join(root, "LICENSE")) },
    ...BundledPackages(),
    {
      title: "Emscripten runtime (MIT), which the core is compiled with",
      text:
        "Copyright (c) 2010-2022 The Emscripten Authors\n\n" +
        "Emscripten is available under two separate licenses, the MIT license and\n" +
        "the University of Illinois/NCSA Open Source License. Under the MIT license:\n\n" +
        "Permission is hereby granted, free of charge, to any person obtaining a copy\n" +
        'of this software and associated documentation files (the "Software"), to deal\n' +
        "in the Software without restriction, including without limitation the rights\n" +
        "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n" +
        "copies of the Software, and to permit persons to whom the Software is\n" +
        "furnished to do so, subject to the following conditions:\n\n" +
        "The above copyright notice and this permission notice shall be included in\n" +
        "all copies or substantial portions of the Software.\n\n" +
        'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n' +
        "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n" +
        "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n" +
        "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n" +
        "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n" +
        "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN\n" +
        "THE SOFTWARE.\n\n" +
        "The C++ library compiled in, libc++, is under the Apache License v2.0 with\n" +
        "LLVM Exceptions, which asks no notice for compiled code.\n",
    },
    { title: "musl C library (MIT), compiled into the core", text: read(musl) },
  ];
  return notices
    .map(({ title, text }) => `<h3>${escapeHtml(title)}</h3>\n<pre>${escapeHtml(text)}</pre>`)
    .join("\n");
}

// The core's WebAssembly, gzipped and then in base64: about a quarter
// smaller, once the page itself is gzipped, than base64 of the bare module,
// which gzip compresses poorly. The page unpacks it as it starts.
function PackedCore() {
  const packed = gzipSync(readFileSync(join(out, "core.wasm")), { level: 9 }).toString("base64");
  return `globalThis.convCoreWasm = "${packed}";\n${read(join(out, "core.js"))}`;
}

const pieces = {
  "/* style */": read(join(web, "page.css")),
  "<!-- licences -->": Licences(),
  "<!-- core -->": Inline("core.js", PackedCore()),
  "<!-- script -->": Inline("bundle.js", read(join(out, "bundle.js"))),
};
let page = read(join(web, "template.html"));
// The template says it is none of the page to whoever opens it by mistake;
// the page itself leaves that out.
page = page.replace(/<!-- template only -->[^]*?<!-- end of template only -->\n/, "");
for (const [marker, text] of Object.entries(pieces)) {
  if (!page.includes(marker)) throw new Error(`template.html has no ${marker}`);
  page = page.replace(marker, () => text);
}
writeFileSync(join(out, "conv.html"), page);
