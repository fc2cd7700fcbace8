// The preview page's behaviour; built into preview.html (embed_page.cmake).
"use strict";
// Everything the page shows comes from the server: the sliders from what
// the plug-in declares, the frames from its renders, the command lines from
// the flags each frame was rendered with. The page only keeps the settings.
const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);
let session = null;
const settings = {};  // key -> { text, keys: Map(frame -> text) } (keys for sliders only)
let frame = 0;
let interactive = null;  // the AbortController of the frame asked for by a control
let play = null;
let lastUrl = null;
let commandsTimer = null;
const stats = { played: 0, dropped: 0 };
window.brivanePreview = { lastFrame: null, stats };

function setStatus(text, isError) {
  $("status").textContent = text;
  $("status").className = isError ? "error" : "";
}

function sliderKeys() { return session.sliders.map((s) => s.key); }
function defaultOf(key) {
  const slider = session.sliders.find((s) => s.key === key);
  if (slider) return slider.default;
  for (const extra of [session.shutterAngle, session.quality, session.downsample, session.pixelAspect])
    if (extra.key === key) return extra.default;
  return "";
}

// The settings as the query of /frame and /commands: only what differs
// from the render command's defaults, keys sorted by frame.
function query(at) {
  const q = new URLSearchParams({ token, frame: String(at) });
  for (const [key, setting] of Object.entries(settings)) {
    if (setting.keys && setting.keys.size > 0) {
      const keys = [...setting.keys.entries()].sort((a, b) => a[0] - b[0]);
      q.set(key, keys.map(([f, v]) => f + ":" + v).join(","));
    } else if (setting.text !== defaultOf(key)) {
      q.set(key, setting.text);
    }
  }
  return q;
}
function settingsKey() { const q = query(0); q.delete("frame"); return q.toString(); }

// The value a keyed slider shows at a frame (the render's own value comes
// from the server; this only places the slider).
function valueAt(setting, at) {
  const keys = [...setting.keys.entries()].sort((a, b) => a[0] - b[0]);
  if (at <= keys[0][0]) return keys[0][1];
  if (at >= keys[keys.length - 1][0]) return keys[keys.length - 1][1];
  for (let i = 1; i < keys.length; ++i) {
    const [fb, vb] = keys[i], [fa, va] = keys[i - 1];
    if (at <= fb) {
      const v = Number(va) + (Number(vb) - Number(va)) * ((at - fa) / (fb - fa));
      return String(Number(v.toPrecision(6)));
    }
  }
  return keys[keys.length - 1][1];
}

async function fetchFrame(at, signal) {
  const asked = query(at).toString();
  const response = await fetch("/frame?" + asked, { signal, cache: "no-store" });
  if (!response.ok) throw new Error(await response.text() || ("HTTP " + response.status));
  const bytes = new Uint8Array(await response.arrayBuffer());
  const end = bytes.indexOf(10);
  const head = JSON.parse(new TextDecoder().decode(bytes.subarray(0, end)));
  if (head.error) throw new Error(head.error);
  head.png = bytes.slice(end + 1);
  head.query = asked;
  return head;
}

function show(result) {
  const url = URL.createObjectURL(new Blob([result.png], { type: "image/png" }));
  const img = $("frame");
  img.src = url;
  if (lastUrl) URL.revokeObjectURL(lastUrl);
  lastUrl = url;
  img.dataset.frame = String(result.frame);
  img.dataset.checksum = result.checksum;
  img.dataset.query = result.query;
  window.brivanePreview.lastFrame = result;
  $("shownFrame").textContent = result.frame + " (" + result.width + "x" + result.height + ")";
  $("renderTime").textContent = result.renderMilliseconds.toFixed(1) + " ms";
  $("checksum").textContent = result.checksum;
}

// A control moved: the latest frame asked for wins, the one before is
// given up (the server then stops rendering it).
async function renderNow() {
  if (play) { play.reset = true; return; }
  if (interactive) interactive.abort();
  const controller = new AbortController();
  interactive = controller;
  const at = frame;
  document.body.dataset.busy = "1";
  setStatus("rendering frame " + at + " ...", false);
  try {
    const result = await fetchFrame(at, controller.signal);
    if (interactive !== controller) return;
    show(result);
    setStatus("frame " + at + " rendered", false);
  } catch (error) {
    if (error.name === "AbortError") return;
    setStatus(error.message, true);
  } finally {
    if (interactive === controller) { interactive = null; document.body.dataset.busy = "0"; }
  }
  scheduleCommands();
}

function scheduleCommands() {
  clearTimeout(commandsTimer);
  commandsTimer = setTimeout(updateCommands, 120);
}
async function updateCommands() {
  const asked = query(frame).toString();
  try {
    const response = await fetch("/commands?" + asked, { cache: "no-store" });
    if (!response.ok) { setStatus(await response.text(), true); return; }
    const commands = await response.json();
    $("renderCommand").textContent = commands.render;
    $("ffmpegCommand").textContent = commands.ffmpeg;
    $("meltCommand").textContent = commands.melt;
    $("kdenliveValues").textContent = commands.kdenlive;
    $("notes").replaceChildren(...commands.notes.map((note) => { const li = document.createElement("li"); li.textContent = note; return li; }));
    $("renderCommand").dataset.query = asked;
  } catch (error) { setStatus(error.message, true); }
}

function setFrame(at, render) {
  frame = Math.min(session.last, Math.max(session.first, at));
  $("frameSlider").value = frame;
  $("frameNumber").value = frame;
  for (const slider of session.sliders) placeSlider(slider.key);
  if (render) renderNow();
}

function placeSlider(key) {
  const setting = settings[key];
  const text = setting.keys.size > 0 ? valueAt(setting, frame) : setting.text;
  const control = $("control-" + key);
  control.querySelector("input[type=range]").value = text;
  control.querySelector("input[type=number]").value = text;
  control.classList.toggle("keyed", setting.keys.size > 0);
  control.querySelector("button.key").classList.toggle("on", setting.keys.has(frame));
}

function drawKeyMarks() {
  const marks = $("keymarks");
  const byFrame = new Map();
  for (const slider of session.sliders)
    for (const f of settings[slider.key].keys.keys()) byFrame.set(f, [...(byFrame.get(f) || []), slider.name]);
  const span = Math.max(1, session.last - session.first);
  marks.replaceChildren(...[...byFrame.entries()].map(([f, names]) => {
    const mark = document.createElement("span");
    mark.style.left = ((f - session.first) / span * 100) + "%";
    mark.title = "frame " + f + ": " + names.join(", ");
    mark.dataset.frame = String(f);
    return mark;
  }));
}

// A slider moved: on a keyed slider it sets the key of this frame.
function sliderMoved(key, text) {
  const setting = settings[key];
  if (setting.keys.size > 0) setting.keys.set(frame, text); else setting.text = text;
  placeSlider(key);
  drawKeyMarks();
  renderNow();
}
function toggleKey(key) {
  const setting = settings[key];
  if (setting.keys.has(frame)) {
    const text = setting.keys.get(frame);
    setting.keys.delete(frame);
    if (setting.keys.size === 0) setting.text = text;
  } else {
    setting.keys.set(frame, setting.keys.size > 0 ? valueAt(setting, frame) : setting.text);
  }
  placeSlider(key);
  drawKeyMarks();
  renderNow();
}

function element(tag, attributes, text) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
  if (text !== undefined) e.textContent = text;
  return e;
}

function addSlider(slider) {
  settings[slider.key] = { text: slider.default, keys: new Map() };
  // The slider moves in steps of the declared display precision, from a
  // start on that grid (Speed's slider starts at 0.1999969...).
  const digits = Math.max(0, slider.precision);
  const step = Math.pow(10, -digits);
  const onGrid = (v) => String(Number(Number(v).toFixed(digits)));
  const control = element("div", { class: "control", id: "control-" + slider.key });
  control.append(element("label", { for: "number-" + slider.key }, slider.name));
  const number = element("input", { type: "number", id: "number-" + slider.key, min: slider.min, max: slider.max, step: "any", "aria-label": slider.name });
  const key = element("button", { class: "key", title: "set a key at this frame (again: remove it)", "data-key": slider.key }, "\u25C6");
  const range = element("input", { type: "range", min: onGrid(Math.floor(slider.sliderMin / step) * step), max: slider.sliderMax, step: String(step), "aria-label": slider.name + " slider" });
  range.style.gridColumn = "1 / 4";
  control.append(number, key, range);
  control.append(element("div", { class: "about" }, (slider.unit ? slider.unit + "; " : "") + slider.min + " to " + slider.max + ", default " + slider.default));
  range.addEventListener("input", () => sliderMoved(slider.key, onGrid(range.value)));
  number.addEventListener("change", () => sliderMoved(slider.key, number.value.trim()));
  key.addEventListener("click", () => toggleKey(slider.key));
  $("controls").append(control);
}

function addExtra(name, extra, input, about) {
  settings[extra.key] = { text: extra.start || extra.default, keys: null };
  const control = element("div", { class: "control", id: "control-" + extra.key });
  control.append(element("label", { for: "input-" + extra.key }, name));
  input.id = "input-" + extra.key;
  input.value = settings[extra.key].text;
  control.append(input, element("span"));
  control.append(element("div", { class: "about" }, about));
  input.addEventListener("change", () => { settings[extra.key].text = input.value.trim(); renderNow(); });
  $("controls").append(control);
}

async function start() {
  const response = await fetch("/session?" + new URLSearchParams({ token }), { cache: "no-store" });
  if (!response.ok) { setStatus("the preview refused this page (HTTP " + response.status + ")", true); return; }
  session = await response.json();
  $("source").textContent = (session.input || "the built-in backdrop") + ", " + session.width + "x" + session.height +
    ", frames " + session.first + "-" + session.last + " at " + session.rate + " fps";
  $("controls").append(element("h2", {}, "Sliders"));
  session.sliders.forEach(addSlider);
  $("controls").append(element("h2", {}, "Render"));
  addExtra("Shutter Angle", session.shutterAngle, element("input", { type: "number", min: session.shutterAngle.min, max: session.shutterAngle.max, step: "any" }),
    "degrees of motion blur, " + session.shutterAngle.min + " to " + session.shutterAngle.max + ", default " + session.shutterAngle.default);
  const quality = element("select");
  quality.append(element("option", { value: "high" }, "high"), element("option", { value: "draft" }, "draft"));
  addExtra("Quality", session.quality, quality, "default " + session.quality.default);
  addExtra("Downsample", session.downsample, element("input", { type: "text" }),
    "N or NX,NY: render at 1/N of the size; default " + session.downsample.default);
  addExtra("Pixel Aspect", session.pixelAspect, element("input", { type: "text" }), "NUM/DEN, default " + session.pixelAspect.default);

  for (const id of ["frameSlider", "frameNumber"]) { $(id).min = session.first; $(id).max = session.last; }
  $("frameSlider").addEventListener("input", () => setFrame(Number($("frameSlider").value), true));
  $("frameNumber").addEventListener("change", () => setFrame(Math.round(Number($("frameNumber").value)), true));
  $("previous").addEventListener("click", () => setFrame(frame - 1, true));
  $("next").addEventListener("click", () => setFrame(frame + 1, true));
  $("play").addEventListener("click", () => (play ? stopPlay() : startPlay()));
  for (const button of document.querySelectorAll("button[data-copy]")) button.addEventListener("click", () => copy(button));
  for (const slider of session.sliders) placeSlider(slider.key);
  setFrame(session.first, true);
}

async function copy(button) {
  const text = $(button.dataset.copy).textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    const range = document.createRange();
    range.selectNodeContents($(button.dataset.copy));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    document.execCommand("copy");
  }
  button.textContent = "Copied";
  setTimeout(() => (button.textContent = "Copy"), 1200);
}

// Playing: frame n is due n / fps seconds after the start, looping over the
// range. The frames due next are asked for ahead, one per worker; a frame
// whose time passes before it arrives is dropped and counted.
function startPlay() {
  if (interactive) interactive.abort();
  play = { start: performance.now(), from: frame, due: null, shownDue: true, asked: new Map(), ready: new Map(), key: settingsKey(), reset: false };
  stats.played = 0; stats.dropped = 0;
  $("play").classList.add("on");
  $("play").textContent = "\u275A\u275A Pause";
  setStatus("playing at " + session.rate + " fps", false);
  requestAnimationFrame(tick);
}

function stopPlay() {
  if (!play) return;
  for (const asked of play.asked.values()) asked.abort();
  play = null;
  $("play").classList.remove("on");
  $("play").textContent = "\u25B6 Play";
  setFrame(frame, true);
}

function tick(now) {
  if (!play) return;
  const count = session.last - session.first + 1;
  const at = (k) => session.first + ((k % count) + count) % count;
  if (play.reset || play.key !== settingsKey()) {
    for (const asked of play.asked.values()) asked.abort();
    play.asked.clear(); play.ready.clear(); play.reset = false; play.key = settingsKey();
  }
  const elapsed = Math.floor((now - play.start) / 1000 * session.fps);
  const dueIndex = play.from - session.first + elapsed;
  const due = at(dueIndex);
  if (play.due !== dueIndex) {
    if (play.due !== null) stats.dropped += (play.shownDue ? 0 : 1) + Math.max(0, dueIndex - play.due - 1);
    play.due = dueIndex; play.shownDue = false;
    frame = due;
    $("frameSlider").value = due; $("frameNumber").value = due;
    for (const slider of session.sliders) if (settings[slider.key].keys.size > 0) placeSlider(slider.key);
  }
  const wanted = new Set();
  for (let i = 0; i < Math.min(session.workers, count); ++i) wanted.add(at(dueIndex + i));
  for (const [f, asked] of play.asked) if (!wanted.has(f)) { asked.abort(); play.asked.delete(f); }
  for (const f of play.ready.keys()) if (!wanted.has(f)) play.ready.delete(f);
  for (const f of wanted) {
    if (play.asked.has(f) || play.ready.has(f)) continue;
    const controller = new AbortController();
    play.asked.set(f, controller);
    const state = play;
    fetchFrame(f, controller.signal).then((result) => {
      if (play !== state || state.asked.get(f) !== controller) return;
      state.asked.delete(f);
      state.ready.set(f, result);
    }).catch((error) => {
      if (error.name === "AbortError" || play !== state) return;
      state.asked.delete(f);
      setStatus(error.message, true);
    });
  }
  if (!play.shownDue && play.ready.has(due)) {
    show(play.ready.get(due));
    play.ready.delete(due);
    play.shownDue = true;
    stats.played += 1;
  }
  $("played").textContent = stats.played;
  $("dropped").textContent = stats.dropped;
  requestAnimationFrame(tick);
}

start().catch((error) => setStatus(error.message, true));
