// The page's own settings and the game pad.  The pad is read through the
// Gamepad API and what changed goes to the host (src/host/web/web_pad.cpp),
// which sends it through the same mapping as the window's pad: as keys or
// as the PC's stick.  The settings (the pad's mapping, the volume, a pause
// while the page is hidden) are kept in the page's storage and shown in a
// line under the picture; the volume scales only what the page plays,
// never the PC's sound, and Ctrl+minus and Ctrl+equals turn it down and up
// by a tenth without the PC seeing those keys.  In fullscreen the picture
// is scaled sharp: the largest whole factor with nearest pixels, then
// smoothly to the largest 4:3 area, so every line keeps one width.
"use strict";

var kestrionPad = (function () {
  var stage = document.getElementById("stage");
  var canvas = document.getElementById("screen");

  // --- the settings, in the page's storage
  var KEY = "kestrion.settings";
  var settings = { pad: "keys", volume: 100, pauseHidden: false };
  try {
    var stored = JSON.parse(localStorage.getItem(KEY) || "{}");
    if (stored.pad === "keys" || stored.pad === "stick") settings.pad = stored.pad;
    if (typeof stored.volume === "number" && stored.volume >= 0 && stored.volume <= 100) {
      settings.volume = Math.round(stored.volume);
    }
    if (typeof stored.pauseHidden === "boolean") settings.pauseHidden = stored.pauseHidden;
  } catch (e) { /* no storage, or nothing usable in it: the defaults */ }
  function keep() {
    try { localStorage.setItem(KEY, JSON.stringify(settings)); } catch (e) { /* kept for this visit only */ }
  }

  // --- the line of settings
  var line = document.createElement("p");
  line.id = "settings";
  function labelled(text, control) {
    var l = document.createElement("label");
    l.appendChild(document.createTextNode(text));
    l.appendChild(control);
    return l;
  }
  var padChoice = document.createElement("select");
  padChoice.id = "pad-mapping";
  [["keys", "as keys"], ["stick", "as the PC's stick"]].forEach(function (o) {
    var opt = document.createElement("option");
    opt.value = o[0];
    opt.textContent = o[1];
    padChoice.appendChild(opt);
  });
  padChoice.value = settings.pad;
  padChoice.title = "From the next start of the page";
  var volume = document.createElement("input");
  volume.id = "volume";
  volume.type = "range";
  volume.min = 0;
  volume.max = 100;
  volume.step = 10;
  volume.value = settings.volume;
  var volumeShown = document.createElement("span");
  volumeShown.id = "volume-shown";
  var pause = document.createElement("input");
  pause.id = "pause-hidden";
  pause.type = "checkbox";
  pause.checked = settings.pauseHidden;
  line.appendChild(labelled("Pad ", padChoice));
  line.appendChild(document.createTextNode(" \u00b7 "));
  line.appendChild(labelled("Volume ", volume));
  line.appendChild(volumeShown);
  line.appendChild(document.createTextNode(" \u00b7 "));
  line.appendChild(labelled("Pause when hidden ", pause));
  var keys = document.getElementById("keys");
  if (keys && keys.nextSibling) stage.insertBefore(line, keys.nextSibling);
  else stage.appendChild(line);

  // A control let go gives the keys back to the game.
  [padChoice, volume, pause].forEach(function (c) {
    c.addEventListener("change", function () {
      if (c === padChoice) settings.pad = padChoice.value;
      if (c === pause) settings.pauseHidden = pause.checked;
      keep();
      c.blur();
    });
  });

  // --- the volume: a gain between the page's sound and the speakers
  var gain = null;
  function setVolume(percent) {
    settings.volume = Math.max(0, Math.min(100, Math.round(percent)));
    volume.value = settings.volume;
    volumeShown.textContent = " " + settings.volume + " %";
    if (gain) gain.gain.value = settings.volume / 100;
  }
  setVolume(settings.volume);
  volume.addEventListener("input", function () {
    if (kestrionPage.startSound) kestrionPage.startSound();  // the player's gesture lets the sound start
    setVolume(+volume.value);
    keep();
  });
  function volumeKey(e) {
    if (!e.ctrlKey || e.altKey || e.metaKey) return false;
    var down = e.code === "Minus" || e.code === "NumpadSubtract";
    var up = e.code === "Equal" || e.code === "NumpadAdd";
    if (!down && !up) return false;
    if (e.type === "keydown") {
      setVolume(settings.volume + (up ? 10 : -10));
      keep();
    }
    return true;
  }
  // Taken before the page's keyboard handlers (and the browser's zoom).
  ["keydown", "keyup"].forEach(function (kind) {
    window.addEventListener(kind, function (e) {
      if (!volumeKey(e)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
    }, true);
  });

  // --- the pad.  The standard mapping's buttons and what they are to the
  // host's mapping (host::PadButton); the triggers are its axes.
  var BUTTON = { 0: 0, 1: 1, 2: 2, 3: 3, 9: 4, 8: 5, 4: 6, 5: 7, 12: 8, 13: 9, 14: 10, 15: 11, 11: 12 };
  var AXIS = { 0: 0, 1: 1, 2: 4, 3: 5 };  // the sticks: left x, y, right x, y
  var TRIGGER = { 6: 2, 7: 3 };
  var DEAD = 0.10;
  var CAME = 1, WENT = 2, PRESS = 3, MOVE = 4;
  var changes = [];
  var playing = -1;  // the index of the pad that plays, -1 for none
  var last = null;   // what it showed at the last look: { buttons: {}, axes: {} }
  var figures = { came: 0, went: 0, changes: 0 };
  function deflect(v) {
    var a = Math.abs(v);
    if (!(a > DEAD)) return 0;
    return Math.sign(v) * Math.min(1, (a - DEAD) / (1 - DEAD));
  }
  function queue(kind, which, value) {
    changes.push([kind, which, value | 0]);
    ++figures.changes;
  }
  function padsNow() {
    try { return navigator.getGamepads ? navigator.getGamepads() || [] : []; } catch (e) { return []; }
  }
  // A page without the focus, or hidden, lets go of what the pad holds, as
  // of the keyboard's keys; the pad plays again when the page is back.
  var away = false;
  window.addEventListener("blur", function () { away = true; });
  window.addEventListener("focus", function () { away = false; });
  function poll() {
    var pads = away || document.hidden ? [] : padsNow(), gp = null, k;
    for (k = 0; k < pads.length; ++k) if (pads[k] && pads[k].index === playing && pads[k].connected) gp = pads[k];
    if (!gp) {
      if (playing >= 0) { queue(WENT, 0, 0); ++figures.went; }
      playing = -1;
      last = null;
      // The first one plugged in (the lowest place) plays.
      for (k = 0; k < pads.length && !gp; ++k) if (pads[k] && pads[k].connected) gp = pads[k];
      if (!gp) return;
      playing = gp.index;
      last = { buttons: {}, axes: {} };
      queue(CAME, 0, settings.pad === "stick" ? 1 : 0);
      ++figures.came;
    }
    var b, n, v;
    for (b in BUTTON) {
      n = gp.buttons[b];
      v = n && n.pressed ? 1 : 0;
      if (v !== (last.buttons[b] || 0)) queue(PRESS, BUTTON[b], v);
      last.buttons[b] = v;
    }
    for (b in TRIGGER) {
      n = gp.buttons[b];
      v = Math.round(Math.max(0, Math.min(1, n ? n.value || (n.pressed ? 1 : 0) : 0)) * 10000);
      if (v !== (last.axes["t" + b] || 0)) queue(MOVE, TRIGGER[b], v);
      last.axes["t" + b] = v;
    }
    for (b in AXIS) {
      v = Math.round(deflect(gp.axes[b] || 0) * 10000);
      if (v !== (last.axes[b] || 0)) queue(MOVE, AXIS[b], v);
      last.axes[b] = v;
    }
  }

  // --- sharp scaling in fullscreen: a second canvas over the picture holds
  // it prescaled by whole pixels and the browser scales that smoothly.  The
  // picture's own canvas stays where it is, unseen, so that the mouse and
  // the touches land on it as before.
  var sharp = document.createElement("canvas");
  sharp.id = "sharp";
  var sharpCtx = null, sharpDirty = true, sharpOn = false;
  var frame = document.getElementById("frame");
  if (frame) frame.appendChild(sharp);
  function fullscreen() { return document.fullscreenElement === stage; }
  // It is drawn at the refresh after a new picture or a change of
  // fullscreen, not at every refresh.
  var sharpAsked = false;
  function askSharp() {
    if (sharpAsked) return;
    sharpAsked = true;
    requestAnimationFrame(drawSharp);
  }
  function drawSharp() {
    sharpAsked = false;
    var on = fullscreen() && canvas.width > 0 && canvas.height > 0;
    if (on !== sharpOn) {
      sharpOn = on;
      stage.classList.toggle("sharp", on);
      sharpDirty = true;
    }
    if (!on || !sharpDirty) return;
    sharpDirty = false;
    var r = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    var w = canvas.width, h = canvas.height;
    var k = Math.max(1, Math.min(Math.floor(r.width * ratio / w), Math.floor(r.height * ratio / h)));
    if (sharp.width !== w * k || sharp.height !== h * k) {
      sharp.width = w * k;
      sharp.height = h * k;
      sharpCtx = null;
    }
    if (!sharpCtx) sharpCtx = sharp.getContext("2d", { alpha: false });
    sharpCtx.imageSmoothingEnabled = false;
    sharpCtx.drawImage(canvas, 0, 0, w * k, h * k);
    figures.prescale = k;
  }
  document.addEventListener("fullscreenchange", askSharp);
  window.addEventListener("resize", askSharp);
  askSharp();

  return {
    // The host takes the pad's changes: up to `max`, three ints each, to
    // `out`; the answer is how many.
    take: function (out, max) {
      poll();
      var n = Math.min(max, changes.length), base = out >> 2;
      for (var k = 0; k < n; ++k) Module.HEAP32.set(changes[k], base + k * 3);
      changes.splice(0, n);
      return n;
    },
    // The page's sound goes to the speakers through the volume.
    output: function (audio) {
      if (!gain) {
        gain = audio.createGain();
        gain.gain.value = settings.volume / 100;
        gain.connect(audio.destination);
      }
      return gain;
    },
    // A new picture is on the canvas.
    painted: function () {
      sharpDirty = true;
      if (sharpOn || fullscreen()) askSharp();
    },
    pauseHidden: function () { return settings.pauseHidden; },
    // For the tests.
    figures: function () {
      return { came: figures.came, went: figures.went, changes: figures.changes, playing: playing,
               settings: JSON.parse(JSON.stringify(settings)), gain: gain ? gain.gain.value : null,
               sharp: sharpOn, prescale: figures.prescale || 0, sharpSize: [sharp.width, sharp.height] };
    }
  };
})();
