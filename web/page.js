// conv's page: converts the ringtone in the text area on every edit with the
// same core as conv (compiled to WebAssembly, loaded by the classic script
// before this one as the global ConvCore), shows what conv prints, marks the
// warnings' places and offers their fixes, plays the tune and draws it, keeps
// the text in the browser, and lists MIDI files.

import { parseMidi } from "midi-file";
import { Offline, Synth, getContext, getDraw, getTransport, start } from "tone";

// The most bytes of ringtone text or of a file the page takes. conv itself
// takes far more; the page keeps every mark and note of the text in the
// document, which gets slow well before the core does.
const kMaxBytes = 1 << 20;
// The longest tune the page renders to a .wav, in seconds: ten minutes of
// 16-bit mono sound are about 53 MB.
const kMaxWavSeconds = 600;
const kSampleRate = 44100;
const kLinkPrefix = "#t=";
const kFirstTune = "Ode to Joy:d=4,o=5,b=120:e,e,f,g,g,f,e,d,c,c,d,e,e.,8d,2d";
// Where the browser keeps the text between visits.
const kKeptKey = "conv-kept-text";
// Up to this many marks are all painted; above it, only those near the part
// of the text in view, which is what painting a frame costs.
const kMarksPaintedWhole = 400;
// Up to this many bytes, the page checks each fix before offering it, and
// up to the second, in the same frame as the edit.
const kFixesCheckedUpTo = 65536;
const kFixesNowUpTo = 4096;
// The key that undoes an edit, as the notices name it.
const kUndoKey = /Mac|iPhone|iPad/.test(navigator.platform) ? "⌘Z" : "Ctrl+Z";
// How long the page waits for the browser to start sound before saying so.
const kSoundWaitMs = 1500;

const $ = (id) => document.getElementById(id);
const editor = $("text");
const marksLayer = $("marks");
const playingLayer = $("playing");
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const utf16Decoder = new TextDecoder("utf-16le");

let core = null;
// The ringtone as conv would read it from a file: its bytes, the text the
// text area shows for them, and where each byte's character starts there.
let doc = null;
// What the core made of doc.
let conversion = null;
// The name of the file the text came from, which downloads take as conv
// would; none for a typed text, a link or an example, whose downloads are
// named after the ringtone.
let fileStem = null;
let lineBreak = "\n";
let playback = null;
let chosenWarning = -1;
let chosenPlace = 0;
let playingNote = -1;
// Where the marks stand in the text area, [start, end, warning] each, in
// the order of their starts.
let markRanges = [];
// The part of the text whose marks are painted, [from, to].
let paintedWindow = [0, 0];
// Where each line of the text area's text starts.
let lineStarts = [0];
// Marks are painted as highlights where the browser has them (they cost no
// layout, which for a text with a thousand marks takes most of a frame),
// else made of elements.
let useHighlights = typeof Highlight === "function" && Boolean(globalThis.CSS?.highlights);
const rangeWarning = new WeakMap();
let savedSelection = [0, 0];
// A replacement of the whole text in progress: the bytes it takes, which
// the text area's input event hands on instead of the text's own.
let replacing = null;
let keepTimer = 0;
let inCommand = false;

// ----- The text and its offsets -----

// Reads the ringtone's bytes into the text a text area holds: UTF-8 decoded
// (a byte that starts no valid sequence becomes U+FFFD) and every line break
// a line feed, as a text area has them. `map[i]` is the UTF-16 index of byte
// i: a character's first byte maps to where it starts, its other bytes to
// where it ends, so that a span of bytes covers the characters it touches.
// The line feed of a CR LF pair maps behind the one line feed shown.
function DocFromBytes(bytes) {
  const size = bytes.length;
  const units = new Uint16Array(size);
  const map = new Uint32Array(size + 1);
  let u = 0;
  let i = 0;
  while (i < size) {
    const b = bytes[i];
    if (b < 0x80) {
      map[i] = u;
      if (b === 13) {
        if (bytes[i + 1] === 10) map[++i] = u + 1;
        units[u++] = 10;
      } else {
        units[u++] = b;
      }
      ++i;
      continue;
    }
    const length = SequenceLength(bytes, i);
    map[i] = u;
    if (length === 0) {
      units[u++] = 0xfffd;
      ++i;
      continue;
    }
    let point = b & (0xff >> (length + 1));
    for (let k = 1; k < length; ++k) point = (point << 6) | (bytes[i + k] & 0x3f);
    const width = point > 0xffff ? 2 : 1;
    for (let k = 1; k < length; ++k) map[i + k] = u + width;
    if (width === 2) {
      point -= 0x10000;
      units[u++] = 0xd800 + (point >> 10);
      units[u++] = 0xdc00 + (point & 0x3ff);
    } else {
      units[u++] = point;
    }
    i += length;
  }
  map[size] = u;
  return { bytes, text: utf16Decoder.decode(units.subarray(0, u)), map };
}

// The length of the valid UTF-8 sequence of two to four bytes at bytes[i],
// or 0 when none starts there.
function SequenceLength(bytes, i) {
  const b = bytes[i];
  let length;
  let low = 0x80;
  let high = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) length = 2;
  else if (b >= 0xe0 && b <= 0xef) length = 3;
  else if (b >= 0xf0 && b <= 0xf4) length = 4;
  else return 0;
  if (b === 0xe0) low = 0xa0;
  if (b === 0xed) high = 0x9f;
  if (b === 0xf0) low = 0x90;
  if (b === 0xf4) high = 0x8f;
  if (i + length > bytes.length) return 0;
  const second = bytes[i + 1];
  if (second < low || second > high) return 0;
  for (let k = 2; k < length; ++k) {
    if ((bytes[i + k] & 0xc0) !== 0x80) return 0;
  }
  return length;
}

// The text area's range for a span of bytes: the characters it touches. A
// span that starts inside a character or on the line feed of a CR LF pair
// starts with that character.
function RangeOf(offset, length) {
  const size = doc.bytes.length;
  const from = Math.min(offset, size);
  const to = Math.min(offset + length, size);
  if (length === 0) return [doc.map[from], doc.map[from]];
  let first = from;
  while (first > 0 && first < size && IsInside(first)) --first;
  const [start, end] = [doc.map[first], doc.map[to]];
  if (end > start) return [start, end];
  // Past the end of the text: mark its last character.
  return [Math.max(0, doc.text.length - 1), doc.text.length];
}

// Whether byte i continues a character or a CR LF pair begun before it.
function IsInside(i) {
  const b = doc.bytes[i];
  return (b & 0xc0) === 0x80 || (b === 10 && doc.bytes[i - 1] === 13);
}

function BytesOfEditor() {
  const text = editor.value;
  return encoder.encode(lineBreak === "\n" ? text : text.replace(/\n/g, lineBreak));
}

// ----- The core -----

// The words of the table ConvConvert returns, and of each warning's record
// in it, as web/bindings.cpp lays them out.
const kWord = {
  ok: 0,
  errorAt: 1,
  errorSize: 2,
  messagesAt: 3,
  messagesSize: 4,
  headerAt: 5,
  headerSize: 6,
  trackAt: 7,
  trackSize: 8,
  warningCount: 9,
  warningsAt: 10,
  noteCount: 11,
  notesAt: 12,
};
const kWarningWord = {
  kindNameAt: 0,
  messageAt: 1,
  messageSize: 2,
  line: 3,
  column: 4,
  count: 5,
  placesAt: 6,
  placeCount: 7,
};
const kWarningWords = 8;

function Convert(bytes, notePlaces = true) {
  const at = core._ConvInput(bytes.length);
  core.HEAPU8.set(bytes, at);
  const result = core._ConvConvert(bytes.length, notePlaces ? 1 : 0);
  // Memory may have grown in the call: views made before it are stale.
  const heap = core.HEAPU8;
  const words = new Uint32Array(heap.buffer);
  const table = result >>> 2;
  const word = (name) => words[table + kWord[name]];
  const text = (at, size) => decoder.decode(heap.subarray(at, at + size));
  const spans = (at, count) => words.slice(at >>> 2, (at >>> 2) + 2 * count);
  const warnings = [];
  for (let n = 0; n < word("warningCount"); ++n) {
    const record = (word("warningsAt") >>> 2) + n * kWarningWords;
    const field = (name) => words[record + kWarningWord[name]];
    const nameAt = field("kindNameAt");
    warnings.push({
      kind: text(nameAt, heap.indexOf(0, nameAt) - nameAt),
      message: text(field("messageAt"), field("messageSize")),
      line: field("line"),
      column: field("column"),
      count: field("count"),
      places: spans(field("placesAt"), field("placeCount")),
    });
  }
  const headerSize = word("headerSize");
  const midi = new Uint8Array(headerSize + word("trackSize"));
  midi.set(heap.subarray(word("headerAt"), word("headerAt") + headerSize));
  midi.set(heap.subarray(word("trackAt"), word("trackAt") + word("trackSize")), headerSize);
  return {
    ok: word("ok") === 1,
    error: text(word("errorAt"), word("errorSize")),
    messages: text(word("messagesAt"), word("messagesSize")),
    midi,
    warnings,
    notes: spans(word("notesAt"), word("noteCount")),
  };
}

function ListMidi(bytes) {
  const at = core._ConvInput(bytes.length);
  core.HEAPU8.set(bytes, at);
  const result = core._ConvList(bytes.length) >>> 2;
  const words = new Uint32Array(core.HEAPU8.buffer);
  return decoder.decode(core.HEAPU8.subarray(words[result], words[result] + words[result + 1]));
}

// The ringtone of a MIDI file's tune, from the part of `track` and
// `channel` (0 leaves either to conv): what conv writes as FILE.TXT, the
// parts there are, its warnings, and the file's notes for the roll.
function TuneOfMidi(bytes, stem, track = 0, channel = 0) {
  const name = encoder.encode(stem);
  const at = core._ConvInput(bytes.length + name.length);
  core.HEAPU8.set(bytes, at);
  core.HEAPU8.set(name, at + bytes.length);
  const result = core._ConvTune(bytes.length, name.length, track, channel) >>> 2;
  const words = new Uint32Array(core.HEAPU8.buffer);
  const word = (n) => words[result + n];
  const text = (from, size) => decoder.decode(core.HEAPU8.subarray(from, from + size));
  const tune = {
    ok: word(0) === 1,
    error: text(word(1), word(2)),
    text: core.HEAPU8.slice(word(3), word(3) + word(4)),
    warnings: [],
    parts: [],
    chosen: word(9),
    backdrop: [],
  };
  for (let n = 0, w = word(6) >>> 2; n < word(5); ++n, w += 2) tune.warnings.push(text(words[w], words[w + 1]));
  for (let n = 0, w = word(8) >>> 2; n < word(7); ++n, w += 5) {
    tune.parts.push({ track: words[w], channel: words[w + 1], name: text(words[w + 2], words[w + 3]), notes: words[w + 4] });
  }
  // The notes the ringtone leaves out, in its ticks, drawn behind it.
  for (let n = 0, w = word(11) >>> 2; n < word(10); ++n, w += 4) {
    if (!words[w + 3]) tune.backdrop.push([words[w], words[w + 1], words[w + 2]]);
  }
  return tune;
}

// ----- Fixes -----

// What a warning's message says to write in place of the text it quotes, as
// {quoted, write}, or null when it says no such thing. The quote opens the
// message; what to write closes it, after "write ".
function FixOf(warning) {
  const message = warning.message.replace(/\s*\[[a-z-]+\]$/, "");
  const quoted = /^"((?:[^"\\]|\\.)*)"/.exec(message);
  const write = /(?:^|[:,] )write (\S+)$/.exec(message);
  if (!quoted || !write || (quoted[1] + write[1]).includes("\\")) return null;
  return { quoted: quoted[1], write: write[1] };
}

// The edit that fixes a warning's first place in `bytes`: the place's bytes,
// which must be the text the message quotes, and what to write there.
function FixAt(bytes, warning) {
  const fix = FixOf(warning);
  if (!fix || warning.places.length < 2) return null;
  const [offset, length] = [warning.places[0], warning.places[1]];
  if (decoder.decode(bytes.subarray(offset, offset + length)) !== fix.quoted) return null;
  return { offset, length, write: fix.write };
}

function Spliced(bytes, fix) {
  const written = encoder.encode(fix.write);
  const out = new Uint8Array(bytes.length - fix.length + written.length);
  out.set(bytes.subarray(0, fix.offset));
  out.set(written, fix.offset);
  out.set(bytes.subarray(fix.offset + fix.length), fix.offset + written.length);
  return out;
}

// Whether any warning of a conversion has a place in bytes [from, to).
function Touches(result, from, to) {
  return result.warnings.some(({ places }) => {
    for (let p = 0; p < places.length; p += 2) {
      if (places[p] < to && places[p] + Math.max(places[p + 1], 1) > from) return true;
    }
    return false;
  });
}

// Where a fix writes, in the fixed text's bytes.
function Written(fix) {
  return [fix.offset, fix.offset + encoder.encode(fix.write).length];
}

// A warning's fix, when making it leaves no warning where it writes: a
// message may name what to write without seeing what else the text holds
// (a second d where it says write d=8). Found once for each conversion.
let checkedFixes = new Map();

function CheckedFix(n) {
  if (!checkedFixes.has(n)) {
    const fix = FixAt(doc.bytes, conversion.warnings[n]);
    checkedFixes.set(n, fix && !Touches(Convert(Spliced(doc.bytes, fix), false), ...Written(fix)) ? fix : null);
  }
  return checkedFixes.get(n);
}

// The text with every place of a kind fixed, and how many were. A message
// tells what to write only for its warning's first place, so each fix is
// followed by a conversion that makes the next place the first. Fixes go
// forward through the text, and stop at one that would leave a warning
// where it writes.
function FixedEverywhere(bytes, kind) {
  let fixed = 0;
  let after = 0;
  let result = Convert(bytes, false);
  const deadline = performance.now() + 3000;
  while (performance.now() < deadline) {
    const next = result.warnings
      .filter((warning) => warning.kind === kind)
      .map((warning) => FixAt(bytes, warning))
      .find((fix) => fix && fix.offset >= after);
    if (!next) break;
    const tried = Spliced(bytes, next);
    const triedResult = Convert(tried, false);
    if (Touches(triedResult, ...Written(next))) break;
    [bytes, result, after] = [tried, triedResult, Written(next)[1]];
    ++fixed;
  }
  return { bytes, fixed };
}

// Makes one warning's fix in the text area, as an edit one undo takes back.
function ApplyFix(n) {
  const fix = CheckedFix(n);
  if (!fix) {
    Notice("This fix would leave a warning where it writes, so the page does not make it.", "fix");
    return;
  }
  const [start, end] = RangeOf(fix.offset, fix.length);
  editor.focus({ preventScroll: true });
  editor.setSelectionRange(start, end);
  if (!document.execCommand("insertText", false, fix.write)) {
    editor.setRangeText(fix.write, start, end, "end");
    OnEdit();
  }
  Notice(`Wrote ${fix.write}. ${kUndoKey} takes it back.`, "fix");
}

function ApplyFixEverywhere(n) {
  const kind = conversion.warnings[n].kind;
  const caret = [editor.selectionStart, editor.selectionEnd];
  const { bytes, fixed } = FixedEverywhere(doc.bytes, kind);
  if (fixed === 0) return;
  ReplaceText(bytes, fileStem, `Fixed ${fixed} ${fixed === 1 ? "place" : "places"}.`);
  editor.setSelectionRange(...caret);
}

// ----- Showing a conversion -----

function WarningLine(warning) {
  const more = warning.count > 1 ? ` (first of ${warning.count})` : "";
  return `${warning.line}:${warning.column}: ${warning.message}${more}`;
}

function Update() {
  conversion = Convert(doc.bytes);
  checkedFixes = new Map();
  $("messages").textContent = conversion.messages;
  $("error").textContent = conversion.ok ? "" : conversion.error;
  $("error").hidden = conversion.ok;
  for (const id of ["play", "download-mid", "download-wav"]) $(id).disabled = !conversion.ok;
  if (chosenWarning >= conversion.warnings.length) chosenWarning = -1;
  $("place-of").textContent = "";
  lineStarts = LineStarts(doc.text);
  ShowWarnings();
  CollectMarks();
  marksLayer.textContent = doc.text + " ";
  layerNodes = [{ node: marksLayer.firstChild, start: 0 }];
  if (!useHighlights) ShowMarkElements();
  SyncScroll();
  PaintView(true);
  rollStale = true;
  DrawRollSoon();
  ShowHere();
}

function LineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) starts.push(i + 1);
  return starts;
}

// The index of the line that holds text index `at`.
function LineOf(at) {
  let [lo, hi] = [0, lineStarts.length - 1];
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (lineStarts[mid] <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

function ShowWarnings() {
  const list = $("warnings");
  const items = conversion.warnings.map((warning, n) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.className = "warning";
    button.dataset.w = n;
    button.textContent = WarningLine(warning);
    if (n === chosenWarning) button.setAttribute("aria-current", "true");
    item.append(button);
    return item;
  });
  list.replaceChildren(...items);
  const count = conversion.warnings.length;
  $("warning-count").textContent =
    count === 0 ? "No warnings" : count === 1 ? "1 warning" : `${count} warnings`;
  for (const id of ["previous-place", "next-place"]) $(id).disabled = count === 0;
  // Checking a fix costs a conversion, which in a long text is better done
  // after the frame that shows the edit.
  clearTimeout(fixTimer);
  if (doc.bytes.length <= kFixesNowUpTo) ShowFixes();
  else requestAnimationFrame(() => (fixTimer = setTimeout(ShowFixes)));
}

let fixTimer = 0;

// The Fix buttons beside the warnings that have one.
function ShowFixes() {
  const kinds = new Map();
  for (const warning of conversion.warnings) kinds.set(warning.kind, (kinds.get(warning.kind) ?? 0) + warning.count);
  const items = $("warnings").children;
  conversion.warnings.forEach((warning, n) => {
    // A long text's fixes are checked only when asked for.
    const fix = doc.bytes.length <= kFixesCheckedUpTo ? CheckedFix(n) : FixAt(doc.bytes, warning);
    if (!fix || !items[n] || items[n].querySelector(".fix")) return;
    items[n].append(FixButton(`Fix: write ${fix.write}`, "fix", n));
    const places = kinds.get(warning.kind);
    if (places > 1) items[n].append(FixButton(`Fix all ${places}`, "fixAll", n));
  });
}

function FixButton(label, what, n) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "fix";
  button.dataset[what] = n;
  button.textContent = label;
  return button;
}

// Every place of every warning, as ranges of the text area's text.
function CollectMarks() {
  markRanges = [];
  conversion.warnings.forEach((warning, n) => {
    const places = warning.places;
    for (let p = 0; p < places.length; p += 2) {
      const [start, end] = RangeOf(places[p], places[p + 1]);
      if (end > start) markRanges.push([start, end, n, p / 2]);
    }
  });
  markRanges.sort((a, b) => a[0] - b[0]);
}

// ----- Painting the marks, the line numbers and the signs -----

// The text nodes of the marks' layer and where each starts in the text.
let layerNodes = [];

// Where text index `at` lies among the layer's text nodes.
function LayerPoint(at) {
  let [lo, hi] = [0, layerNodes.length - 1];
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (layerNodes[mid].start <= at) lo = mid;
    else hi = mid - 1;
  }
  const { node, start } = layerNodes[lo];
  return [node, Math.min(at - start, node.length)];
}

function LayerRange(start, end) {
  const [startContainer, startOffset] = LayerPoint(start);
  const [endContainer, endOffset] = LayerPoint(end);
  return new StaticRange({ startContainer, startOffset, endContainer, endOffset });
}

// Where the caret before text index `at` stands on the screen.
function CaretRect(at) {
  const range = document.createRange();
  const [node, offset] = LayerPoint(at);
  range.setStart(node, offset);
  range.setEnd(node, offset);
  return range.getBoundingClientRect();
}

// Where the character at text index `at` stands on the screen. (A caret
// at the start of a line may stand at the end of the line before instead.)
// The layer's text ends in a space, so there is a character at the end too.
function CharRect(at) {
  const range = document.createRange();
  const [node, offset] = LayerPoint(at);
  range.setStart(node, offset);
  range.setEnd(node, Math.min(offset + 1, node.length));
  return range.getClientRects()[0] ?? range.getBoundingClientRect();
}

// The first text index whose line ends below `y`, on the screen.
function OffsetAtY(y) {
  let [lo, hi] = [0, doc.text.length];
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (CharRect(mid).bottom <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The text area's view, on the screen.
function ViewBox() {
  const box = marksLayer.getBoundingClientRect();
  const top = box.top + marksLayer.clientTop;
  return { box, top, bottom: top + marksLayer.clientHeight };
}

// Paints what the view needs: the line numbers always, and the marks when
// the view left the part of the text they were painted for (or `anew`).
function PaintView(anew = false) {
  const view = ViewBox();
  const whole = markRanges.length <= kMarksPaintedWhole;
  let from = 0;
  let to = doc.text.length;
  if (!whole) {
    const height = view.bottom - view.top;
    from = OffsetAtY(view.top - height / 4);
    to = OffsetAtY(view.bottom + height / 4);
    if (!anew && OffsetAtY(view.top) >= paintedWindow[0] && OffsetAtY(view.bottom) <= paintedWindow[1]) {
      PaintGutter(view);
      return;
    }
  } else if (!anew) {
    PaintGutter(view);
    return;
  }
  paintedWindow = [from, to];
  windowMarks = whole ? markRanges : markRanges.filter(([start, end]) => start <= to && end >= from);
  if (useHighlights) PaintMarks();
  PaintSigns(view);
  PaintGutter(view);
}

// The marks that touch the painted part of the text, found once a paint.
let windowMarks = [];

function MarksInWindow() {
  return windowMarks;
}

// The marks as highlights: ranges over the layer's one text node, which the
// browser paints without laying out anything anew. A final line feed needs
// a character after it to take up its line.
function PaintMarks() {
  const all = new Highlight();
  for (const [start, end, n] of MarksInWindow()) {
    const range = LayerRange(start, end);
    rangeWarning.set(range, n);
    all.add(range);
  }
  CSS.highlights.set("conv-warning", all);
  PaintChosen();
}

function PaintChosen() {
  if (useHighlights) {
    const chosen = new Highlight();
    chosen.priority = 1;
    for (const [start, end, n] of MarksInWindow()) {
      if (n === chosenWarning) chosen.add(LayerRange(start, end));
    }
    CSS.highlights.set("conv-chosen", chosen);
  } else {
    for (const mark of marksLayer.querySelectorAll("mark")) {
      mark.classList.toggle("chosen", mark.dataset.w.split(" ").includes(String(chosenWarning)));
    }
  }
  for (const sign of marksLayer.querySelectorAll(".sign")) {
    sign.classList.toggle("chosen", sign.dataset.w.split(" ").includes(String(chosenWarning)));
  }
  for (const button of $("warnings").querySelectorAll(".warning")) {
    if (Number(button.dataset.w) === chosenWarning) button.setAttribute("aria-current", "true");
    else button.removeAttribute("aria-current");
  }
}

// A place on a line break marks nothing a reader sees: the break has no
// width. A sign stands where the break is instead.
function PaintSigns(view) {
  for (const sign of marksLayer.querySelectorAll(".sign")) sign.remove();
  const atBreak = new Map();
  for (const [start, end, n] of MarksInWindow()) {
    if (doc.text.charCodeAt(start) === 10 && /^\n+$/.test(doc.text.slice(start, end))) {
      atBreak.set(start, [...(atBreak.get(start) ?? []), n]);
    }
  }
  const left = view.box.left + marksLayer.clientLeft - marksLayer.scrollLeft;
  const top = view.top - marksLayer.scrollTop;
  for (const [at, ns] of atBreak) {
    const rect = CaretRect(at);
    const sign = document.createElement("span");
    sign.className = ns.includes(chosenWarning) ? "sign chosen" : "sign";
    sign.dataset.w = ns.join(" ");
    sign.dataset.at = at;
    sign.textContent = "↵";
    sign.style.left = `${rect.left - left}px`;
    sign.style.top = `${rect.top - top}px`;
    marksLayer.append(sign);
  }
}

// The numbers of the lines that start in view, beside their first row.
function PaintGutter(view) {
  const gutter = $("gutter");
  const origin = $("editor").getBoundingClientRect().top;
  const numbers = [];
  for (let line = LineOf(OffsetAtY(view.top)); line < lineStarts.length; ++line) {
    const rect = CharRect(lineStarts[line]);
    if (rect.top >= view.bottom) break;
    if (rect.bottom <= view.top) continue;
    const number = document.createElement("span");
    number.textContent = line + 1;
    number.style.top = `${rect.top - origin}px`;
    number.style.lineHeight = `${rect.height}px`;
    numbers.push(number);
  }
  gutter.replaceChildren(...numbers);
}

// The marks as elements, for browsers without highlights. Where places
// overlap, one mark lists all their warnings in data-w.
function ShowMarkElements() {
  const edges = [];
  for (const [start, end, n] of markRanges) edges.push([start, 1, n], [end, -1, n]);
  edges.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const text = doc.text;
  const nodes = [];
  const active = new Map();
  let shown = 0;
  for (let e = 0; e < edges.length; ) {
    const at = edges[e][0];
    if (at > shown) {
      if (active.size > 0) {
        const mark = document.createElement("mark");
        const ws = [...active.keys()].sort((x, y) => x - y);
        mark.dataset.w = ws.join(" ");
        if (ws.includes(chosenWarning)) mark.className = "chosen";
        mark.textContent = text.slice(shown, at);
        nodes.push(mark);
      } else {
        nodes.push(text.slice(shown, at));
      }
      shown = at;
    }
    for (; e < edges.length && edges[e][0] === at; ++e) {
      const [, step, n] = edges[e];
      const left = (active.get(n) ?? 0) + step;
      if (left === 0) active.delete(n);
      else active.set(n, left);
    }
  }
  nodes.push(text.slice(shown), " ");
  marksLayer.replaceChildren(...nodes.filter((node) => node !== ""));
  layerNodes = [];
  let at = 0;
  for (const node of marksLayer.childNodes) {
    const textNode = node.nodeType === Node.TEXT_NODE ? node : node.firstChild;
    layerNodes.push({ node: textNode, start: at });
    at += textNode.length;
  }
}

// The notes shown playing since Play, for the tests to read.
let notesShown = [];

function ShowPlaying(index) {
  playingNote = index >= 0 && 2 * index < conversion.notes.length ? index : -1;
  if (playingNote >= 0 && notesShown.length < 10000) notesShown.push(playingNote);
  DrawRollSoon();
  if (playingNote < 0) {
    if (useHighlights) CSS.highlights.delete("conv-playing");
    else playingLayer.replaceChildren();
    ShowHere();
    return;
  }
  const [start, end] = RangeOf(conversion.notes[2 * index], conversion.notes[2 * index + 1]);
  if (useHighlights) {
    const playing = new Highlight(LayerRange(start, end));
    playing.priority = 2;
    CSS.highlights.set("conv-playing", playing);
  } else {
    const mark = document.createElement("mark");
    mark.textContent = doc.text.slice(start, end);
    playingLayer.replaceChildren(doc.text.slice(0, start), mark, doc.text.slice(end) + " ");
  }
  KeepInView(start, end);
  KeepRollNoteInView(index);
  ShowHere();
}

// Scrolls the text area so that the text from `start` to `end` is in view.
function KeepInView(start, end = start) {
  const view = ViewBox();
  const first = CaretRect(start);
  const last = CaretRect(end);
  if (first.top >= view.top && last.bottom <= view.bottom) return;
  editor.scrollTop += first.top - view.top - (view.bottom - view.top) / 3;
  SyncScroll();
  PaintView();
}

function SyncScroll() {
  for (const layer of [marksLayer, playingLayer]) {
    layer.scrollTop = editor.scrollTop;
    layer.scrollLeft = editor.scrollLeft;
  }
}

// ----- What is under the pointer and at the caret -----

// The warnings whose marks are under a point of the screen.
function WarningsAt(x, y) {
  const found = new Set();
  const inside = (rect) => x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  for (const [start, end, n] of MarksInWindow()) {
    const rects = document.createRange();
    const [startNode, startOffset] = LayerPoint(start);
    const [endNode, endOffset] = LayerPoint(end);
    rects.setStart(startNode, startOffset);
    rects.setEnd(endNode, endOffset);
    if ([...rects.getClientRects()].some(inside)) found.add(n);
  }
  for (const sign of marksLayer.querySelectorAll(".sign")) {
    if (inside(sign.getBoundingClientRect())) sign.dataset.w.split(" ").forEach((n) => found.add(Number(n)));
  }
  return [...found].sort((a, b) => a - b);
}

let hoverAt = null;
let hoverFrame = 0;

function ShowTip() {
  hoverFrame = 0;
  const tip = $("tip");
  const ns = hoverAt && conversion ? WarningsAt(...hoverAt) : [];
  if (ns.length === 0) {
    tip.hidden = true;
    return;
  }
  tip.textContent = ns.map((n) => WarningLine(conversion.warnings[n])).join("\n");
  tip.style.whiteSpace = "pre-line";
  tip.hidden = false;
  const box = $("editor").getBoundingClientRect();
  const [x, y] = hoverAt;
  const left = Math.max(0, Math.min(x - box.left + 8, box.width - tip.offsetWidth));
  const below = y - box.top + 20;
  tip.style.left = `${left}px`;
  tip.style.top = `${below + tip.offsetHeight > box.height ? y - box.top - tip.offsetHeight - 8 : below}px`;
}

// The warnings whose places hold the caret, or touch it.
function WarningsAtCaret() {
  const at = editor.selectionStart;
  const found = new Set();
  for (const [start, end, n] of markRanges) {
    if (start > at) break;
    if (end >= at) found.add(n);
  }
  return [...found].sort((a, b) => a - b);
}

// Under the text: where the caret is, the note playing, and the warning at
// the caret with its fix, which also describe the text area to assistive
// technology.
function ShowHere() {
  if (!conversion) return;
  const at = editor.selectionStart;
  const line = LineOf(at);
  let where = `Line ${line + 1}, column ${at - lineStarts[line] + 1}`;
  if (playingNote >= 0) {
    const [start, end] = RangeOf(conversion.notes[2 * playingNote], conversion.notes[2 * playingNote + 1]);
    where += ` · playing note ${playingNote + 1} of ${conversion.notes.length / 2}: ${doc.text.slice(start, end)}`;
  }
  const here = [where];
  const ns = WarningsAtCaret();
  if (ns.length > 0) {
    const warning = conversion.warnings[ns[0]];
    here.push(` · warning: ${warning.message}`);
    const fix = CheckedFix(ns[0]);
    if (fix) here.push(FixButton(`Fix: write ${fix.write}`, "fix", ns[0]));
  }
  $("here").replaceChildren(...here);
  const range = PlayRange();
  if (!playback) $("play").textContent = range.label;
}

// ----- Choosing a warning and its places -----

function ChooseWarning(n, place = 0) {
  chosenWarning = n;
  chosenPlace = place;
  PaintChosen();
  const places = conversion.warnings[n].places;
  const count = places.length / 2;
  const [start, end] = count ? RangeOf(places[2 * place], places[2 * place + 1]) : [0, 0];
  editor.focus({ preventScroll: true });
  editor.setSelectionRange(start, end);
  KeepInView(start, end);
  const all = conversion.warnings[n].count;
  $("place-of").textContent =
    count > 1 ? `place ${place + 1} of ${count}${all > count ? ` marked (${all} in all)` : ""}` : "";
  ShowHere();
}

// Goes to the next or previous place of the chosen warning, or, with none
// chosen, of any warning after or before the caret.
function GoToPlace(step) {
  if (!conversion || conversion.warnings.length === 0) return;
  if (chosenWarning >= 0) {
    const count = conversion.warnings[chosenWarning].places.length / 2;
    if (count > 0) ChooseWarning(chosenWarning, (chosenPlace + step + count) % count);
    return;
  }
  if (markRanges.length === 0) {
    ChooseWarning(0);
    return;
  }
  const at = editor.selectionStart;
  let index = step > 0 ? markRanges.findIndex(([start]) => start > at) : markRanges.findLastIndex(([start]) => start < at);
  if (index < 0) index = step > 0 ? 0 : markRanges.length - 1;
  const [, , n, place] = markRanges[index];
  ChooseWarning(n, place);
}

// ----- Notices -----

// The notice on screen says why it is there, so that it goes when its cause
// does.
let noticeCause = "";

function Notice(text, cause = "", actions = []) {
  noticeCause = text ? cause : "";
  const words = document.createElement("span");
  words.id = "notice-text";
  words.textContent = text;
  const buttons = actions.map(([label, act]) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.addEventListener("click", () => {
      Notice("");
      act();
    });
    return button;
  });
  $("notice").replaceChildren(words, ...(text ? buttons : []));
}

function ClearNotice(...causes) {
  if (causes.includes(noticeCause)) Notice("");
}

function TooLarge(what, size) {
  return (
    `${what} ${size.toLocaleString("en")} bytes, more than the ` +
    `${kMaxBytes.toLocaleString("en")} (1 MB) this page takes. Nothing was changed.`
  );
}

// ----- Taking a text -----

// Makes `bytes` the ringtone shown and converted, as the page opens.
function TakeBytes(bytes, stem) {
  StopPlaying();
  lineBreak = IndexOfCrLf(bytes) >= 0 ? "\r\n" : "\n";
  fileStem = stem;
  doc = DocFromBytes(bytes);
  editor.value = doc.text;
  Update();
}

// Replaces the whole text with `bytes`, as one edit that undo takes back
// (where the browser edits text areas by command; else at once, without).
// Opening, dropping, a link, the example and the fixes of a kind all come
// this way, and so does any other source of a whole new text.
function ReplaceText(bytes, stem, notice) {
  StopPlaying();
  backdrop = null;
  fileStem = stem;
  replacing = { doc: DocFromBytes(bytes), lineBreak: IndexOfCrLf(bytes) >= 0 ? "\r\n" : "\n" };
  editor.focus({ preventScroll: true });
  editor.select();
  // The browser may report the command as several inputs (a line break
  // each): the page takes the text once, when the command is done.
  inCommand = true;
  let undoable = false;
  try {
    undoable = document.execCommand("insertText", false, replacing.doc.text);
  } catch {
    undoable = false;
  } finally {
    inCommand = false;
  }
  if (editor.value !== replacing.doc.text) {
    editor.value = replacing.doc.text;
    undoable = false;
  }
  OnEdit();
  editor.setSelectionRange(0, 0);
  editor.scrollTop = 0;
  SyncScroll();
  PaintView(true);
  ShowHere();
  Notice(`${notice}${undoable ? ` ${kUndoKey} brings back the text before.` : ""}`, "replace");
}

function IndexOfCrLf(bytes) {
  for (let i = bytes.indexOf(13); i >= 0 && i + 1 < bytes.length; i = bytes.indexOf(13, i + 1)) {
    if (bytes[i + 1] === 10) return i;
  }
  return -1;
}

function OnEdit() {
  if (inCommand) return;
  let next;
  if (replacing) {
    next = replacing.doc;
    lineBreak = replacing.lineBreak;
    replacing = null;
  } else {
    const bytes = BytesOfEditor();
    if (bytes.length > kMaxBytes) {
      editor.value = doc.text;
      editor.setSelectionRange(...savedSelection);
      Notice(TooLarge("The text would be", bytes.length), "too-large");
      return;
    }
    next = DocFromBytes(bytes);
  }
  ClearNotice("too-large", "replace", "kept", "link", "file", "fix", "forgotten");
  StopPlaying();
  doc = next;
  Update();
  KeepSoon();
  // A link in the address now holds an older tune, which reloading would
  // bring back over the edits.
  if (location.hash.startsWith(kLinkPrefix)) {
    history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    $("link").hidden = true;
  }
}

// ----- Keeping the text in the browser -----

function KeepSoon() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(KeepNow, 300);
}

function KeepNow() {
  clearTimeout(keepTimer);
  keepTimer = 0;
  try {
    localStorage.setItem(kKeptKey, JSON.stringify({ bytes: Base64Url(doc.bytes), stem: fileStem }));
  } catch (error) {
    Notice(`This browser would not keep the text (${error.message}): download it to keep it.`, "keep");
  }
}

function Kept() {
  try {
    const kept = JSON.parse(localStorage.getItem(kKeptKey));
    if (!kept || typeof kept.bytes !== "string") return null;
    return { bytes: FromBase64Url(kept.bytes), stem: typeof kept.stem === "string" ? kept.stem : null };
  } catch {
    return null;
  }
}

function Forget() {
  clearTimeout(keepTimer);
  keepTimer = 0;
  try {
    localStorage.removeItem(kKeptKey);
  } catch {
    // Storage the browser refuses holds nothing to forget.
  }
  Notice("This browser no longer keeps your text; it keeps it again from your next edit.", "forgotten");
}

// ----- Files -----

async function OpenFile(file) {
  if (!file) return;
  if (file.size > kMaxBytes) {
    Notice(TooLarge(`“${file.name}” is`, file.size), "file");
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    Notice(`“${file.name}” could not be read: ${error.message}`, "file");
    return;
  }
  const dot = file.name.lastIndexOf(".");
  const stem = dot > 0 ? file.name.slice(0, dot) : file.name;
  const extension = dot > 0 ? file.name.slice(dot + 1).toLowerCase() : "";
  if (extension === "mid") {
    $("listing-name").textContent = file.name;
    $("listing").textContent = ListMidi(bytes);
    $("listing-section").hidden = false;
    ClearNotice("file");
    midiOpened = { bytes, name: file.name, stem };
    OfferTune(0, 0);
    $("listing-section").scrollIntoView({ block: "nearest" });
    $("listing-title").focus({ preventScroll: true });
    return;
  }
  ClearNotice("file");
  ReplaceText(bytes, stem || "ringtone", `Opened “${file.name}”.`);
}

// The MIDI file opened last, whose tune the ringtone may be.
let midiOpened = null;
let backdrop = null;

// Makes the tune of the MIDI file opened, from the part asked (0: as conv
// chooses), the ringtone, as conv writes it for FILE.TXT; what was there
// before stays one undo away. Says why when the file has no tune to give.
function OfferTune(track, channel) {
  const tune = TuneOfMidi(midiOpened.bytes, midiOpened.stem, track, channel);
  $("tune-error").hidden = tune.ok;
  $("tune-choice").hidden = !tune.ok || tune.parts.length < 2;
  $("tune-error").textContent = tune.ok ? "" : `No ringtone of this file: ${tune.error}.`;
  const list = $("tune-warnings");
  list.replaceChildren(
    ...tune.warnings.map((warning) => {
      const item = document.createElement("li");
      item.textContent = warning;
      return item;
    }),
  );
  const select = $("tune-part");
  select.replaceChildren(
    ...tune.parts.map((part, n) => {
      const option = document.createElement("option");
      option.value = `${part.track}:${part.channel}`;
      option.textContent =
        `Track ${part.track}, channel ${part.channel}` +
        (part.name ? ` “${part.name}”` : "") +
        `: ${part.notes.toLocaleString("en")} ${part.notes === 1 ? "note" : "notes"}`;
      option.selected = n === tune.chosen;
      return option;
    }),
  );
  if (!tune.ok) return;
  const part = tune.parts[tune.chosen];
  ReplaceText(tune.text, midiOpened.stem || "ringtone", `The ringtone is now the tune of “${midiOpened.name}”, from track ${part.track}, channel ${part.channel}.`);
  backdrop = { notes: tune.backdrop, text: decoder.decode(tune.text) };
  rollStale = true;
  DrawRollSoon();
}

function CloseListing() {
  $("listing-section").hidden = true;
  $("listing").textContent = "";
  midiOpened = null;
  backdrop = null;
  rollStale = true;
  DrawRollSoon();
  $("open").focus();
}

// The name downloads take: the file's, as conv names what it writes, or
// the ringtone's own name, made fit for a file name.
function DownloadStem() {
  if (fileStem) return fileStem;
  const colon = doc.bytes.indexOf(58);
  const name = decoder
    .decode(doc.bytes.subarray(0, colon < 0 ? 0 : Math.min(colon, 240)))
    .replace(/[\u0000-\u001f\u007f\\/:*?"<>|]+/g, "_")
    .replace(/^[\s.]+|[\s.]+$/g, "")
    .slice(0, 80);
  return name || "ringtone";
}

// ----- Links -----

function Base64Url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function FromBase64Url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function LinkOf(bytes) {
  return location.href.replace(/#.*$/, "") + kLinkPrefix + Base64Url(bytes);
}

function MakeLink() {
  const link = LinkOf(doc.bytes);
  history.replaceState(null, "", link);
  const field = $("link");
  field.value = link;
  field.hidden = false;
  field.select();
  if (navigator.clipboard) {
    navigator.clipboard.writeText(link).then(
      () => Notice("The link is copied: it holds the whole tune.", "link"),
      () => Notice("Copy the link above: it holds the whole tune.", "link"),
    );
  }
}

// Takes the tune a link holds; returns whether the address held one. As the
// page opens, the tune is simply shown; in an open page it replaces the
// text as an edit does.
function TakeLink(opening) {
  if (!location.hash.startsWith(kLinkPrefix)) return false;
  const encoded = location.hash.slice(kLinkPrefix.length);
  if (encoded.length > Math.ceil((kMaxBytes * 4) / 3)) {
    Notice(TooLarge("The tune in the link is", Math.floor((encoded.length * 3) / 4)), "link");
    return false;
  }
  let bytes;
  try {
    bytes = FromBase64Url(encoded);
  } catch {
    Notice("The link's tune is damaged: it is not base64url text.", "link");
    return false;
  }
  ClearNotice("link");
  if (doc && Base64Url(doc.bytes) === encoded) return true;
  if (opening) TakeBytes(bytes, null);
  else ReplaceText(bytes, null, "This is the link's tune.");
  return true;
}

// ----- Sound -----

// The notes of the MIDI file the core wrote, read back by an independent
// reader, in the order they were written, and the tune's length in seconds
// (up to the end of the track, so a closing pause counts).
function TuneOf(midiBytes) {
  const midi = parseMidi(midiBytes);
  const division = midi.header.ticksPerBeat;
  let tempo = 500000; // microseconds a quarter note, until the file sets it
  let seconds = 0;
  const events = [];
  const sounding = new Map(); // note number to its event
  for (const event of midi.tracks[0] ?? []) {
    seconds += (event.deltaTime * tempo) / division / 1e6;
    if (event.type === "setTempo") {
      tempo = event.microsecondsPerBeat;
    } else if (event.type === "noteOn") {
      const note = {
        time: seconds,
        duration: 0,
        frequency: 440 * 2 ** ((event.noteNumber - 69) / 12),
        index: events.length,
      };
      events.push(note);
      sounding.set(event.noteNumber, note);
    } else if (event.type === "noteOff" && sounding.has(event.noteNumber)) {
      const note = sounding.get(event.noteNumber);
      note.duration = seconds - note.time;
      sounding.delete(event.noteNumber);
    }
  }
  return { events, length: seconds };
}

// A phone's buzzer is a bare square wave switched on and off; the soft tone
// is a triangle wave that swells and fades a little.
function MakeSynth(sound) {
  if (sound === "soft") {
    return new Synth({
      oscillator: { type: "triangle" },
      envelope: { attack: 0.01, decay: 0.1, sustain: 0.7, release: 0.05 },
      volume: -6,
    });
  }
  return new Synth({
    oscillator: { type: "square" },
    envelope: { attack: 0.002, decay: 0, sustain: 1, release: 0.005 },
    volume: -14,
  });
}

// The synths that play aloud, one for each sound, made when first asked for
// and kept: disposing of one whose notes are still scheduled to stop fails
// inside the audio graph.
const liveSynths = {};
function LiveSynth(sound) {
  liveSynths[sound] ??= MakeSynth(sound).toDestination();
  return liveSynths[sound];
}

// How far ahead the notes are handed to the synth, in seconds of the tune.
const kStretch = 0.25;

// Plays the tune's notes on `synth` along `transport`, calling onNote with
// each note's index at its time. The notes are handed over a stretch at a
// time, just before it plays: a tune of a megabyte has half a million of
// them, too many to schedule one by one up front.
function ScheduleTune(tune, synth, transport, onNote) {
  let next = 0;
  let stretch = 0;
  transport.scheduleRepeat((time) => {
    const from = stretch * kStretch;
    const to = from + kStretch;
    for (; next < tune.events.length && tune.events[next].time < to; ++next) {
      const event = tune.events[next];
      const at = time + (event.time - from);
      // Keep a hair of silence between notes, so repeats are heard as such.
      synth.triggerAttackRelease(event.frequency, Math.max(event.duration - 0.01, 0.005), at);
      if (onNote) onNote(event.index, at);
    }
    ++stretch;
  }, kStretch, 0);
}

function Sound() {
  return document.querySelector('input[name="sound"]:checked').value;
}

// The first note whose place ends after text index `at`.
function NoteAfter(at) {
  const notes = conversion.notes;
  let [lo, hi] = [0, notes.length / 2];
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (RangeOf(notes[2 * mid], notes[2 * mid + 1])[1] <= at) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// What Play plays: the notes the selection touches, or those from the
// caret on, or, with the caret before the first note or after the last,
// the whole tune. `to` is one past the last note.
function PlayRange() {
  const count = conversion && conversion.ok ? conversion.notes.length / 2 : 0;
  const [start, end] = [editor.selectionStart, editor.selectionEnd];
  if (count > 0 && end > start) {
    const from = NoteAfter(start);
    const to = NoteAfter(end - 1);
    const last = Math.min(to, count - 1);
    if (from < count && RangeOf(conversion.notes[2 * last], conversion.notes[2 * last + 1])[0] < end) {
      return { from, to: Math.min(to + 1, count), label: "Play selection" };
    }
  }
  const from = count > 0 ? NoteAfter(start) : 0;
  if (from === 0 || from >= count) return { from: 0, to: count, label: "Play" };
  return { from, to: count, label: "Play from caret" };
}

// Whether the browser lets sound start within kSoundWaitMs. Some never do
// without a device, or before a click, and would leave Play silent.
async function SoundStarted() {
  const started = start().then(
    () => true,
    () => false,
  );
  const late = new Promise((resolve) => setTimeout(() => resolve(false), kSoundWaitMs));
  return (await Promise.race([started, late])) && getContext().state === "running";
}

async function Play(range = PlayRange()) {
  StopPlaying();
  const tune = TuneOf(conversion.midi);
  const events = tune.events.slice(range.from, range.to);
  if (events.length === 0) return;
  const offset = events[0].time;
  const last = events[events.length - 1];
  const end = range.to < tune.events.length ? last.time + last.duration : tune.length;
  const part = {
    events: events.map((event) => ({ ...event, time: event.time - offset })),
    length: end - offset,
  };
  const token = { range, synth: null };
  playback = token;
  notesShown = [];
  ShowPlayButton();
  if (!(await SoundStarted())) {
    if (playback !== token) return;
    StopPlaying();
    Notice(
      "Sound did not start: this browser did not let the page play sound within " +
        `${kSoundWaitMs / 1000} seconds (it may have no sound device, or block sound on this page).`,
      "sound",
    );
    return;
  }
  if (playback !== token) return;
  ClearNotice("sound");
  const transport = getTransport();
  // A busy page draws late: each note is still shown, and in its order,
  // rather than left out once its time is a quarter second past.
  getDraw().expiration = 2;
  token.synth = LiveSynth(Sound());
  ScheduleTune(part, token.synth, transport, (index, time) => {
    getDraw().schedule(() => playback === token && ShowPlaying(index), time);
  });
  transport.scheduleOnce((time) => getDraw().schedule(() => playback === token && StopPlaying(), time), part.length + 0.1);
  transport.start("+0.05", 0);
}

function StopPlaying() {
  if (!playback) return;
  const transport = getTransport();
  transport.stop();
  transport.cancel(0);
  getDraw().cancel(0);
  playback.synth?.triggerRelease();
  playback = null;
  ShowPlaying(-1);
  ShowPlayButton();
}

// One button plays and stops, so that it keeps the focus and the key that
// started the tune stops it.
function ShowPlayButton() {
  const button = $("play");
  button.classList.toggle("stop", Boolean(playback));
  button.textContent = playback ? "Stop" : PlayRange().label;
}

// A new sound takes over at once, from the note playing.
function ChangeSound() {
  if (!playback) return;
  const { range } = playback;
  Play({ ...range, from: Math.max(range.from, playingNote) });
}

// ----- The piano roll -----

// The tune's notes as the MIDI file holds them, for drawing: read by the
// page itself on every edit, which the general reader is too slow for on a
// long tune. conv writes one track, each event with its status byte.
function RollOf(result) {
  const roll = { time: [], length: [], pitch: [], warned: [], seconds: 0, low: 60, high: 72, behind: [] };
  if (!result.ok) return roll;
  const midi = result.midi;
  const division = (midi[12] << 8) | midi[13];
  let tempo = 500000;
  let seconds = 0;
  const sounding = new Map();
  for (let at = 22; at < midi.length; ) {
    let delta = 0;
    let byte;
    do {
      byte = midi[at++];
      delta = delta * 128 + (byte & 0x7f);
    } while (byte & 0x80);
    seconds += (delta * tempo) / division / 1e6;
    const status = midi[at];
    if (status === 0xff) {
      const type = midi[at + 1];
      const size = midi[at + 2];
      if (type === 0x51) tempo = (midi[at + 3] << 16) | (midi[at + 4] << 8) | midi[at + 5];
      at += 3 + size;
      if (type === 0x2f) break;
    } else {
      const note = midi[at + 1];
      if ((status & 0xf0) === 0x90) {
        sounding.set(note, roll.time.length);
        roll.time.push(seconds);
        roll.length.push(0);
        roll.pitch.push(note);
      } else if (sounding.has(note)) {
        const n = sounding.get(note);
        roll.length[n] = seconds - roll.time[n];
        sounding.delete(note);
      }
      at += 3;
    }
  }
  roll.seconds = seconds;
  if (roll.pitch.length > 0) {
    roll.low = roll.high = roll.pitch[0];
    for (const pitch of roll.pitch) [roll.low, roll.high] = [Math.min(roll.low, pitch), Math.max(roll.high, pitch)];
    roll.low -= 2;
    roll.high += 2;
  }
  // The MIDI file's other notes, faintly behind the ringtone made of it, at
  // the ringtone's tempo, within an octave of its range.
  if (backdrop) {
    const firstTempo = (midi[26] << 16) | (midi[27] << 8) | midi[28];
    const low = roll.low - 12;
    const high = roll.high + 12;
    for (const [start, end, pitch] of backdrop.notes) {
      if (pitch < low || pitch > high) continue;
      roll.behind.push([(start * firstTempo) / 480 / 1e6, ((end - start) * firstTempo) / 480 / 1e6, pitch]);
      [roll.low, roll.high] = [Math.min(roll.low, pitch), Math.max(roll.high, pitch)];
    }
  }
  // A note a warning is about: its place overlaps a warning's place. The
  // places, merged, and the notes both run in text order.
  const places = [];
  for (const warning of result.warnings) {
    for (let p = 0; p < warning.places.length; p += 2) places.push([warning.places[p], warning.places[p] + warning.places[p + 1]]);
  }
  places.sort((a, b) => a[0] - b[0]);
  const merged = [];
  for (const place of places) {
    if (merged.length && place[0] <= merged[merged.length - 1][1]) merged[merged.length - 1][1] = Math.max(merged[merged.length - 1][1], place[1]);
    else merged.push([...place]);
  }
  let q = 0;
  for (let n = 0; n < roll.time.length; ++n) {
    const [start, end] = [result.notes[2 * n], result.notes[2 * n] + Math.max(1, result.notes[2 * n + 1])];
    while (q < merged.length && merged[q][1] <= start) ++q;
    roll.warned.push(q < merged.length && merged[q][0] < end);
  }
  return roll;
}

let roll = { time: [], length: [], pitch: [], warned: [], seconds: 0, low: 60, high: 72, behind: [] };
let rollStale = false;
let rollFrame = 0;
const kRollPixelsPerSecond = 80;

// The roll is drawn after the frame that shows an edit, which it need not
// hold up, and is made anew from the conversion when that changed.
function DrawRollSoon() {
  if (!rollFrame) rollFrame = requestAnimationFrame(() => setTimeout(DrawRoll));
}

function FreshRoll() {
  if (rollStale) {
    roll = RollOf(conversion);
    rollStale = false;
  }
  return roll;
}

// Where note n stands on the roll's canvas, in its CSS pixels.
function RollBox(n, box, canvas) {
  const rows = roll.high - roll.low + 1;
  const row = canvas.clientHeight / rows;
  return {
    x: roll.time[n] * kRollPixelsPerSecond - box.scrollLeft + 4,
    y: (roll.high - roll.pitch[n]) * row,
    width: Math.max(2, roll.length[n] * kRollPixelsPerSecond - 1),
    height: Math.max(2, row),
  };
}

function DrawRoll() {
  rollFrame = 0;
  FreshRoll();
  const box = $("roll-box");
  const canvas = $("roll");
  box.hidden = roll.time.length === 0;
  if (box.hidden) return;
  $("roll-space").style.width = `${Math.ceil(roll.seconds * kRollPixelsPerSecond) + 8}px`;
  const width = box.clientWidth;
  const height = canvas.clientHeight;
  const scale = devicePixelRatio || 1;
  canvas.style.width = `${width}px`;
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  const context = canvas.getContext("2d");
  context.setTransform(scale, 0, 0, scale, 0, 0);
  context.clearRect(0, 0, width, height);
  const rows = roll.high - roll.low + 1;
  const row = height / rows;
  // A line at every c: an octave too high or too low shows as a jump
  // across one.
  const octaves = [];
  for (let pitch = Math.ceil(roll.low / 12) * 12; pitch <= roll.high; pitch += 12) {
    const y = Math.round((roll.high - pitch + 1) * row);
    octaves.push([pitch, y]);
    context.fillStyle = "#d6d6d0";
    context.fillRect(0, y, width, 1);
  }
  const from = box.scrollLeft / kRollPixelsPerSecond;
  const to = from + width / kRollPixelsPerSecond;
  context.fillStyle = "rgba(85, 85, 79, 0.22)";
  for (const [time, length, pitch] of roll.behind) {
    if (time > to || time + length < from) continue;
    context.fillRect(time * kRollPixelsPerSecond - box.scrollLeft + 4, (roll.high - pitch) * row, Math.max(2, length * kRollPixelsPerSecond - 1), Math.max(2, row));
  }
  let first = 0;
  for (let [lo, hi] = [0, roll.time.length]; lo < hi; ) {
    const mid = (lo + hi) >> 1;
    if (roll.time[mid] + roll.length[mid] < from) lo = first = mid + 1;
    else hi = mid;
  }
  for (let n = first; n < roll.time.length && roll.time[n] <= to; ++n) {
    const note = RollBox(n, box, canvas);
    const playing = n === playingNote;
    context.fillStyle = playing ? "#15803d" : roll.warned[n] ? "#b45309" : "#2457a6";
    context.fillRect(note.x, note.y, note.width, note.height);
    if (roll.warned[n]) {
      // More than colour: a notch above a note a warning is about.
      context.beginPath();
      context.moveTo(note.x, note.y - 1);
      context.lineTo(note.x + 4, note.y - 6);
      context.lineTo(note.x + 8, note.y - 1);
      context.fill();
    }
    if (playing) {
      context.strokeStyle = "#15803d";
      context.lineWidth = 2;
      context.strokeRect(note.x - 2, note.y - 2, note.width + 4, note.height + 4);
    }
  }
  // Each line's octave, over the notes.
  context.font = "10px system-ui, sans-serif";
  for (const [pitch, y] of octaves) {
    context.fillStyle = "rgba(255, 255, 255, 0.85)";
    context.fillRect(width - 22, y - 12, 22, 11);
    context.fillStyle = "#55554f";
    context.fillText(`c${pitch / 12}`, width - 20, y - 3);
  }
}

// The note drawn under a point of the canvas, or -1.
function RollNoteAt(x, y) {
  FreshRoll();
  const box = $("roll-box");
  const canvas = $("roll");
  let best = -1;
  let distance = Infinity;
  const time = (x + box.scrollLeft - 4) / kRollPixelsPerSecond;
  let n = 0;
  for (let [lo, hi] = [0, roll.time.length]; lo < hi; ) {
    const mid = (lo + hi) >> 1;
    if (roll.time[mid] + roll.length[mid] < time - 0.1) lo = n = mid + 1;
    else hi = mid;
  }
  for (; n < roll.time.length && roll.time[n] <= time + 0.1; ++n) {
    const note = RollBox(n, box, canvas);
    const dx = Math.max(0, note.x - x, x - note.x - note.width);
    const dy = Math.max(0, note.y - y, y - note.y - note.height);
    if (dx + dy < distance && dx <= 4 && dy <= 8) [best, distance] = [n, dx + dy];
  }
  return best;
}

function SelectNote(n) {
  const [start, end] = RangeOf(conversion.notes[2 * n], conversion.notes[2 * n + 1]);
  editor.focus({ preventScroll: true });
  editor.setSelectionRange(start, end);
  KeepInView(start, end);
  ShowHere();
}

function KeepRollNoteInView(n) {
  FreshRoll();
  const box = $("roll-box");
  const x = roll.time[n] * kRollPixelsPerSecond;
  if (x < box.scrollLeft || x > box.scrollLeft + box.clientWidth - 40) box.scrollLeft = Math.max(0, x - box.clientWidth / 3);
}

// Renders the tune offline into 16-bit mono samples at kSampleRate.
async function RenderSamples(sound) {
  const tune = TuneOf(conversion.midi);
  if (tune.length > kMaxWavSeconds) {
    throw new Error(
      `The tune lasts ${Math.round(tune.length)} s; the page renders at most ${kMaxWavSeconds} s to a .wav.`,
    );
  }
  const frames = Math.round(tune.length * kSampleRate);
  if (frames === 0) return new Float32Array(0);
  const buffer = await Offline(
    ({ transport }) => {
      ScheduleTune(tune, MakeSynth(sound).toDestination(), transport);
      transport.start(0);
    },
    frames / kSampleRate,
    1,
    kSampleRate,
  );
  return buffer.getChannelData(0).subarray(0, frames);
}

function WavOf(samples) {
  const dataSize = samples.length * 2;
  const bytes = new Uint8Array(44 + dataSize);
  const view = new DataView(bytes.buffer);
  const ascii = (at, text) => [...text].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  ascii(0, "RIFF");
  view.setUint32(4, 36 + dataSize, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, kSampleRate, true);
  view.setUint32(28, kSampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  ascii(36, "data");
  view.setUint32(40, dataSize, true);
  for (let i = 0; i < samples.length; ++i) {
    const s = Math.max(-1, Math.min(1, samples[i]));
    view.setInt16(44 + 2 * i, Math.round(s * 32767), true);
  }
  return bytes;
}

function Download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function DownloadWav() {
  const button = $("download-wav");
  button.disabled = true;
  Notice("Rendering the .wav …", "wav");
  try {
    Download(WavOf(await RenderSamples(Sound())), `${DownloadStem()}.wav`, "audio/wav");
    ClearNotice("wav");
  } catch (error) {
    Notice(error.message, "wav");
  } finally {
    button.disabled = !conversion.ok;
  }
}

// ----- Wiring -----

function Wire() {
  editor.addEventListener("beforeinput", () => {
    savedSelection = [editor.selectionStart, editor.selectionEnd];
  });
  editor.addEventListener("input", OnEdit);
  editor.addEventListener("scroll", () => {
    SyncScroll();
    requestAnimationFrame(() => PaintView());
  });
  new ResizeObserver(() => {
    SyncScroll();
    if (doc) PaintView(true);
    DrawRollSoon();
  }).observe(editor);
  for (const type of ["keyup", "mouseup", "focus", "select"]) editor.addEventListener(type, ShowHere);
  document.addEventListener("selectionchange", ShowHere);
  editor.addEventListener("mousemove", (event) => {
    hoverAt = [event.clientX, event.clientY];
    if (!hoverFrame) hoverFrame = requestAnimationFrame(ShowTip);
  });
  editor.addEventListener("mouseleave", () => {
    hoverAt = null;
    $("tip").hidden = true;
  });
  document.addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (!button) return;
    if (button.dataset.w !== undefined && button.classList.contains("warning")) ChooseWarning(Number(button.dataset.w));
    else if (button.dataset.fix !== undefined) ApplyFix(Number(button.dataset.fix));
    else if (button.dataset.fixAll !== undefined) ApplyFixEverywhere(Number(button.dataset.fixAll));
  });
  $("previous-place").addEventListener("click", () => GoToPlace(-1));
  $("next-place").addEventListener("click", () => GoToPlace(1));
  document.addEventListener("keydown", (event) => {
    if (event.key === "F8") {
      event.preventDefault();
      GoToPlace(event.shiftKey ? -1 : 1);
    } else if (event.key === "Escape" && playback) {
      StopPlaying();
    }
  });
  $("play").addEventListener("click", () => {
    if (playback) {
      StopPlaying();
      return;
    }
    Play().catch((error) => {
      StopPlaying();
      Notice(`The tune could not be played: ${error.message}`, "sound");
    });
  });
  for (const radio of document.querySelectorAll('input[name="sound"]')) radio.addEventListener("change", ChangeSound);
  $("download-mid").addEventListener("click", () =>
    Download(conversion.midi, `${DownloadStem()}.MID`, "audio/midi"),
  );
  $("download-wav").addEventListener("click", DownloadWav);
  $("make-link").addEventListener("click", MakeLink);
  $("example").addEventListener("click", () => ReplaceText(encoder.encode(kFirstTune), null, "This is the example."));
  $("forget").addEventListener("click", Forget);
  $("close-listing").addEventListener("click", CloseListing);
  $("tune-part").addEventListener("change", (event) => {
    const [track, channel] = event.target.value.split(":").map(Number);
    OfferTune(track, channel);
  });
  $("open").addEventListener("change", (event) => {
    OpenFile(event.target.files[0]);
    event.target.value = "";
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    OpenFile(event.dataTransfer?.files[0]);
  });
  window.addEventListener("hashchange", () => TakeLink(false));
  window.addEventListener("pagehide", () => keepTimer && KeepNow());
  $("roll-box").addEventListener("scroll", DrawRollSoon);
  $("roll").addEventListener("click", (event) => {
    const rect = $("roll").getBoundingClientRect();
    const n = RollNoteAt(event.clientX - rect.left, event.clientY - rect.top);
    if (n >= 0) SelectNote(n);
  });
}

// What the browser tests and the benchmark look at. The marks come from
// what is painted: the highlights the browser holds, or the elements.
function ShownMarks(layer, name) {
  if (useHighlights) {
    const ranges = [...(CSS.highlights.get(name) ?? [])];
    const node = marksLayer.firstChild;
    const onText = ranges.every((r) => r.startContainer === node && r.endContainer === node);
    return { onText, marks: ranges.map((r) => [r.startOffset, r.endOffset, String(rangeWarning.get(r) ?? "")]) };
  }
  const marks = [];
  let at = 0;
  for (const node of layer.childNodes) {
    if (node.nodeType === Node.ELEMENT_NODE && node.classList.contains("sign")) continue;
    const length = node.textContent.length;
    if (node.nodeName === "MARK" && (name !== "conv-chosen" || node.classList.contains("chosen"))) {
      marks.push([at, at + length, node.dataset.w ?? ""]);
    }
    at += length;
  }
  return { onText: true, marks };
}

function TestHook(readyMs) {
  return {
    readyMs,
    bytes: () => Base64Url(doc.bytes),
    fileStem: () => fileStem,
    downloadStem: () => DownloadStem(),
    warnings: () =>
      conversion.warnings.map((warning) => ({
        line: WarningLine(warning),
        kind: warning.kind,
        places: [...warning.places],
        fix: CheckedFix(conversion.warnings.indexOf(warning)),
        said: FixAt(doc.bytes, warning),
      })),
    notes: () => [...conversion.notes],
    // Each layer holds the text area's text, and a space after it.
    marks: () => ({
      ...ShownMarks(marksLayer, "conv-warning"),
      text: useHighlights ? marksLayer.firstChild.data : [...marksLayer.childNodes].filter((n) => !n.classList?.contains("sign")).map((n) => n.textContent).join(""),
    }),
    allMarks: () => markRanges.map((mark) => mark.slice(0, 3)),
    paintedWindow: () => [...paintedWindow],
    chosenMarks: () => ShownMarks(marksLayer, "conv-chosen").marks,
    playingMarks: () => (useHighlights ? ShownMarks(marksLayer, "conv-playing") : ShownMarks(playingLayer, "")).marks,
    highlights: () => useHighlights,
    useMarkElements: () => {
      useHighlights = false;
      CSS.highlights?.clear();
      Update();
    },
    playing: () => ({
      sound: playback?.synth ? Object.keys(liveSynths).find((name) => liveSynths[name] === playback.synth) : null,
      transport: getTransport().state,
      context: getTransport().context.state,
      note: playingNote,
    }),
    // Makes the audio context refuse to start, as a browser without sound does.
    silence: (yes) => {
      const context = getContext().rawContext;
      if (yes) {
        context.resume = () => new Promise(() => {});
        return context.suspend();
      }
      delete context.resume;
      return context.resume();
    },
    // Where note n is drawn on the roll, on the screen.
    rollPoint: (n) => {
      KeepRollNoteInView(n);
      DrawRoll();
      const canvas = $("roll");
      const note = RollBox(n, $("roll-box"), canvas);
      const rect = canvas.getBoundingClientRect();
      return [rect.left + note.x + note.width / 2, rect.top + note.y + note.height / 2];
    },
    roll: () => (FreshRoll(), { count: roll.time.length, pitch: [...roll.pitch], warned: [...roll.warned], low: roll.low, high: roll.high, behind: roll.behind.length }),
    renderWav: async (sound) => Base64Url(WavOf(await RenderSamples(sound))),
    tuneLength: () => TuneOf(conversion.midi).length,
    keepNow: () => KeepNow(),
    notesShown: () => [...notesShown],
    warningsOf: (encoded) => Convert(FromBase64Url(encoded), false).warnings.map(({ kind, places }) => ({ kind, places: [...places] })),
    takeBytes: (encoded) => {
      TakeBytes(FromBase64Url(encoded), null);
      ShowFixes();
    },
  };
}

// The core's WebAssembly, which the page holds gzipped in base64.
async function UnpackedCore() {
  const packed = Uint8Array.from(atob(globalThis.convCoreWasm), (c) => c.charCodeAt(0));
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Response(stream).arrayBuffer();
}

async function Main() {
  core = await globalThis.ConvCore({ wasmBinary: await UnpackedCore() });
  Wire();
  const kept = Kept();
  if (TakeLink(true)) {
    if (kept && Base64Url(kept.bytes) !== Base64Url(doc.bytes)) {
      Notice("This is the link's tune. Your last text is kept in this browser.", "kept", [
        ["Bring it back", () => ReplaceText(kept.bytes, kept.stem, "Your last text is back.")],
      ]);
    }
  } else if (kept) {
    TakeBytes(kept.bytes, kept.stem);
    // A damaged link's notice says more than this one.
    if (!noticeCause) Notice("Your text from last time is back: this browser keeps it as you type.", "kept");
  } else {
    TakeBytes(encoder.encode(kFirstTune), null);
  }
  window.convPage = TestHook(performance.now());
  document.documentElement.dataset.ready = "true";
}

Main().catch((error) => Notice(`The page could not start: ${error.message}`));
