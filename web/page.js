// conv's page: converts the ringtone in the text area on every edit with the
// same core as conv (compiled to WebAssembly, loaded by the classic script
// before this one as the global ConvCore), shows what conv prints, marks the
// warnings' places, plays the tune, and lists MIDI files.

import { parseMidi } from "midi-file";
import { Offline, Synth, getDraw, getTransport, start } from "tone";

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
let fileStem = "ringtone";
let lineBreak = "\n";
let playback = null;
let chosenWarning = -1;
let playingNote = -1;
// Where the marks stand in the text area, [start, end, warning] each.
let markRanges = [];
// Marks are painted as highlights where the browser has them (they cost no
// layout, which for a text with a thousand marks takes most of a frame),
// else made of elements.
let useHighlights = typeof Highlight === "function" && Boolean(globalThis.CSS?.highlights);
const rangeWarning = new WeakMap();
let savedSelection = [0, 0];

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

function Convert(bytes) {
  const at = core._ConvInput(bytes.length);
  core.HEAPU8.set(bytes, at);
  const result = core._ConvConvert(bytes.length, 1);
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

// ----- Showing a conversion -----

function WarningLine(warning) {
  const more = warning.count > 1 ? ` (first of ${warning.count})` : "";
  return `${warning.line}:${warning.column}: ${warning.message}${more}`;
}

function Update() {
  conversion = Convert(doc.bytes);
  $("messages").textContent = conversion.messages;
  $("error").textContent = conversion.ok ? "" : conversion.error;
  $("error").hidden = conversion.ok;
  for (const id of ["play", "download-mid", "download-wav"]) $(id).disabled = !conversion.ok;
  if (chosenWarning >= conversion.warnings.length) chosenWarning = -1;
  ShowWarnings();
  ShowMarks();
}

function ShowWarnings() {
  const list = $("warnings");
  const items = conversion.warnings.map((warning, n) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.w = n;
    button.textContent = WarningLine(warning);
    item.append(button);
    return item;
  });
  list.replaceChildren(...items);
  const count = conversion.warnings.length;
  $("warning-count").textContent =
    count === 0 ? "No warnings" : count === 1 ? "1 warning" : `${count} warnings`;
}

// Marks every place of every warning in the layer behind the text area.
function ShowMarks() {
  markRanges = [];
  conversion.warnings.forEach((warning, n) => {
    const places = warning.places;
    for (let p = 0; p < places.length; p += 2) {
      const [start, end] = RangeOf(places[p], places[p + 1]);
      if (end > start) markRanges.push([start, end, n]);
    }
  });
  if (useHighlights) PaintMarks();
  else ShowMarkElements();
  SyncScroll();
}

// The marks as highlights: ranges over the layer's one text node, which the
// browser paints without laying out anything anew. A final line feed needs
// a character after it to take up its line.
function PaintMarks() {
  marksLayer.textContent = doc.text + " ";
  const all = new Highlight();
  for (const [start, end, n] of markRanges) {
    const range = LayerRange(start, end);
    rangeWarning.set(range, n);
    all.add(range);
  }
  CSS.highlights.set("conv-warning", all);
  PaintChosen();
}

function PaintChosen() {
  const chosen = new Highlight();
  chosen.priority = 1;
  for (const [start, end, n] of markRanges) {
    if (n === chosenWarning) chosen.add(LayerRange(start, end));
  }
  CSS.highlights.set("conv-chosen", chosen);
}

function LayerRange(start, end) {
  const node = marksLayer.firstChild;
  return new StaticRange({ startContainer: node, startOffset: start, endContainer: node, endOffset: end });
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
}

function ShowPlaying(index) {
  playingNote = index >= 0 && 2 * index < conversion.notes.length ? index : -1;
  if (playingNote < 0) {
    if (useHighlights) CSS.highlights.delete("conv-playing");
    else playingLayer.replaceChildren();
    return;
  }
  const [start, end] = RangeOf(conversion.notes[2 * index], conversion.notes[2 * index + 1]);
  if (useHighlights) {
    const playing = new Highlight(LayerRange(start, end));
    playing.priority = 2;
    CSS.highlights.set("conv-playing", playing);
    return;
  }
  const mark = document.createElement("mark");
  mark.textContent = doc.text.slice(start, end);
  playingLayer.replaceChildren(doc.text.slice(0, start), mark, doc.text.slice(end) + " ");
  SyncScroll();
}

function SyncScroll() {
  for (const layer of [marksLayer, playingLayer]) {
    layer.scrollTop = editor.scrollTop;
    layer.scrollLeft = editor.scrollLeft;
  }
}

function ChooseWarning(n) {
  chosenWarning = n;
  if (useHighlights) {
    PaintChosen();
  } else {
    for (const mark of marksLayer.querySelectorAll("mark")) {
      mark.classList.toggle("chosen", mark.dataset.w.split(" ").includes(String(n)));
    }
  }
  const places = conversion.warnings[n].places;
  const [start, end] = places.length ? RangeOf(places[0], places[1]) : [0, 0];
  editor.focus();
  editor.setSelectionRange(start, end);
  // Scroll the place into view: the text area only does so by itself when
  // the caret moves by typing.
  const line = doc.text.slice(0, start).split("\n").length - 1;
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight) || 20;
  const top = line * lineHeight;
  if (top < editor.scrollTop || top > editor.scrollTop + editor.clientHeight - lineHeight) {
    editor.scrollTop = Math.max(0, top - editor.clientHeight / 2);
  }
  SyncScroll();
}

// ----- Taking a text -----

function Notice(text) {
  $("notice").textContent = text;
}

function TooLarge(what, size) {
  return (
    `${what} ${size.toLocaleString("en")} bytes, more than the ` +
    `${kMaxBytes.toLocaleString("en")} (1 MB) this page takes. Nothing was changed.`
  );
}

// Makes `bytes` the ringtone shown and converted.
function TakeBytes(bytes, stem) {
  StopPlaying();
  lineBreak = IndexOfCrLf(bytes) >= 0 ? "\r\n" : "\n";
  fileStem = stem;
  doc = DocFromBytes(bytes);
  editor.value = doc.text;
  Update();
}

function IndexOfCrLf(bytes) {
  for (let i = bytes.indexOf(13); i >= 0 && i + 1 < bytes.length; i = bytes.indexOf(13, i + 1)) {
    if (bytes[i + 1] === 10) return i;
  }
  return -1;
}

function OnEdit() {
  const bytes = BytesOfEditor();
  if (bytes.length > kMaxBytes) {
    editor.value = doc.text;
    editor.setSelectionRange(...savedSelection);
    Notice(TooLarge("The text would be", bytes.length));
    return;
  }
  Notice("");
  StopPlaying();
  doc = DocFromBytes(bytes);
  Update();
  // A link in the address now holds an older tune, which reloading would
  // bring back over the edits.
  if (location.hash.startsWith(kLinkPrefix)) {
    history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    $("link").hidden = true;
  }
}

async function OpenFile(file) {
  if (!file) return;
  if (file.size > kMaxBytes) {
    Notice(TooLarge(`“${file.name}” is`, file.size));
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    Notice(`“${file.name}” could not be read: ${error.message}`);
    return;
  }
  const dot = file.name.lastIndexOf(".");
  const stem = dot > 0 ? file.name.slice(0, dot) : file.name;
  const extension = dot > 0 ? file.name.slice(dot + 1).toLowerCase() : "";
  if (extension === "mid") {
    $("listing-name").textContent = file.name;
    $("listing").textContent = ListMidi(bytes);
    $("listing-section").hidden = false;
    Notice("");
    $("listing-section").scrollIntoView({ block: "nearest" });
    return;
  }
  Notice("");
  TakeBytes(bytes, stem || "ringtone");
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
      () => Notice("The link is copied: it holds the whole tune."),
      () => Notice("Copy the link above: it holds the whole tune."),
    );
  }
}

// Takes the tune a link holds; returns whether the address held one.
function TakeLink() {
  if (!location.hash.startsWith(kLinkPrefix)) return false;
  const encoded = location.hash.slice(kLinkPrefix.length);
  if (encoded.length > Math.ceil((kMaxBytes * 4) / 3)) {
    Notice(TooLarge("The tune in the link is", Math.floor((encoded.length * 3) / 4)));
    return false;
  }
  let bytes;
  try {
    bytes = FromBase64Url(encoded);
  } catch {
    Notice("The link's tune is damaged: it is not base64url text.");
    return false;
  }
  if (doc && Base64Url(doc.bytes) === encoded) return true;
  TakeBytes(bytes, "ringtone");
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

async function Play() {
  StopPlaying();
  const tune = TuneOf(conversion.midi);
  await start();
  const transport = getTransport();
  const synth = LiveSynth(Sound());
  ScheduleTune(tune, synth, transport, (index, time) => {
    getDraw().schedule(() => playback && ShowPlaying(index), time);
  });
  transport.scheduleOnce((time) => getDraw().schedule(() => StopPlaying(), time), tune.length + 0.1);
  playback = { synth };
  $("play").hidden = true;
  $("stop").hidden = false;
  transport.start("+0.05", 0);
}

function StopPlaying() {
  if (!playback) return;
  const transport = getTransport();
  transport.stop();
  transport.cancel(0);
  getDraw().cancel(0);
  playback.synth.triggerRelease();
  playback = null;
  ShowPlaying(-1);
  $("play").hidden = false;
  $("stop").hidden = true;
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
  Notice("Rendering the .wav …");
  try {
    Download(WavOf(await RenderSamples(Sound())), `${fileStem}.wav`, "audio/wav");
    Notice("");
  } catch (error) {
    Notice(error.message);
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
  editor.addEventListener("scroll", SyncScroll);
  new ResizeObserver(SyncScroll).observe(editor);
  $("warnings").addEventListener("click", (event) => {
    const button = event.target.closest("button[data-w]");
    if (button) ChooseWarning(Number(button.dataset.w));
  });
  $("play").addEventListener("click", () =>
    Play().catch((error) => {
      StopPlaying();
      Notice(`The tune could not be played: ${error.message}`);
    }),
  );
  $("stop").addEventListener("click", StopPlaying);
  $("download-mid").addEventListener("click", () =>
    Download(conversion.midi, `${fileStem}.MID`, "audio/midi"),
  );
  $("download-wav").addEventListener("click", DownloadWav);
  $("make-link").addEventListener("click", MakeLink);
  $("open").addEventListener("change", (event) => {
    OpenFile(event.target.files[0]);
    event.target.value = "";
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    OpenFile(event.dataTransfer?.files[0]);
  });
  window.addEventListener("hashchange", TakeLink);
}

// What the browser tests and the benchmark look at. The marks come from
// what is painted: the highlights the browser holds, or the elements.
function ShownMarks(layer, name) {
  if (useHighlights) {
    const ranges = [...(CSS.highlights.get(name) ?? [])];
    const node = marksLayer.firstChild;
    const onText = marksLayer.childNodes.length === 1 && ranges.every((r) => r.startContainer === node && r.endContainer === node);
    return { onText, marks: ranges.map((r) => [r.startOffset, r.endOffset, String(rangeWarning.get(r) ?? "")]) };
  }
  const marks = [];
  let at = 0;
  for (const node of layer.childNodes) {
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
    warnings: () => conversion.warnings.map((warning) => ({
      line: WarningLine(warning),
      kind: warning.kind,
      places: [...warning.places],
    })),
    notes: () => [...conversion.notes],
    // Each layer holds the text area's text, and a space after it.
    marks: () => ({ ...ShownMarks(marksLayer, "conv-warning"), text: marksLayer.textContent }),
    chosenMarks: () => ShownMarks(marksLayer, "conv-chosen").marks,
    playingMarks: () => (useHighlights ? ShownMarks(marksLayer, "conv-playing") : ShownMarks(playingLayer, "")).marks,
    highlights: () => useHighlights,
    useMarkElements: () => {
      useHighlights = false;
      CSS.highlights?.clear();
      Update();
    },
    playing: () => ({
      transport: getTransport().state,
      context: getTransport().context.state,
      note: playingNote,
    }),
    renderWav: async (sound) => Base64Url(WavOf(await RenderSamples(sound))),
    tuneLength: () => TuneOf(conversion.midi).length,
  };
}

async function Main() {
  core = await globalThis.ConvCore();
  Wire();
  if (!TakeLink()) TakeBytes(encoder.encode(kFirstTune), "ringtone");
  window.convPage = TestHook(performance.now());
  document.documentElement.dataset.ready = "true";
}

Main().catch((error) => Notice(`The page could not start: ${error.message}`));
