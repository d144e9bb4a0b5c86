// SPDX-License-Identifier: GPL-3.0-or-later
// The browser half of the tab's platform, an emscripten JavaScript library: the canvas, the keys,
// the waits, WebAudio and the game folder in IndexedDB. Every browser call of the game is here;
// web_platform.cpp is the C++ half. Each instance of the program has its own copy of this state
// (the program is built as a module the page starts anew for every game).
mergeInto(LibraryManager.library, {
  $KorvalenTab: {
    canvas: null,
    context: null,
    listeners: [],
    observer: null,
    // The canvas' size in device pixels, as its box last said.
    width: 0,
    height: 0,
    // The game's wait: what woke it since it last looked (1 a key, 2 a new size), and how to wake
    // the wait under way.
    woken: 0,
    wakeUp: null,
    timer: null,
    sound: false,
    audio: null,
    tone: 0,
    folderKept: false,

    // How many times a wait that slept was woken (its timer or an event), for the benchmark.
    wakeups: 0,

    wake: function(why) {
      KorvalenTab.woken |= why;
      if (!KorvalenTab.wakeUp) return;
      ++KorvalenTab.wakeups;
      var wakeUp = KorvalenTab.wakeUp;
      KorvalenTab.wakeUp = null;
      if (KorvalenTab.timer !== null) clearTimeout(KorvalenTab.timer);
      KorvalenTab.timer = null;
      var woken = KorvalenTab.woken;
      KorvalenTab.woken = 0;
      wakeUp(woken);
    },

    listen: function(target, type, handler, options) {
      target.addEventListener(type, handler, options);
      KorvalenTab.listeners.push([target, type, handler, options]);
    },

    // A line on the page beside the canvas (the page shows each only once); `id` names a line that
    // a later call replaces, or takes away with a text of null.
    tell: function(text, id) {
      if (Module['tellPage']) Module['tellPage'](text, id || null);
    },

    measure: function(entry) {
      var c = KorvalenTab.canvas;
      var box = c.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var w = Math.round(box.width * ratio);
      var h = Math.round(box.height * ratio);
      // The box's exact device pixels where the browser says them, unless they disagree with the
      // ratio by more than rounding (an emulated ratio, as in DevTools, leaves them unscaled).
      var exact = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (exact && Math.abs(exact.inlineSize - w) <= 1 && Math.abs(exact.blockSize - h) <= 1) {
        w = exact.inlineSize;
        h = exact.blockSize;
      }
      if (w === KorvalenTab.width && h === KorvalenTab.height) return;
      KorvalenTab.width = w;
      KorvalenTab.height = h;
      KorvalenTab.wake(2);
    },

    keyDown: function(e) {
      if (e.isComposing) return;
      KorvalenTab.startAudio();
      var text = Module['_korvalen_web_key_text']();
      stringToUTF8(e.code || '', text, 64);
      stringToUTF8(e.key || '', text + 64, 64);
      var altGraph = e.getModifierState && e.getModifierState('AltGraph');
      var modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                      (e.metaKey ? 8 : 0) | (altGraph ? 16 : 0);
      var given = Module['_korvalen_web_key_down'](modifiers);
      if (given & 1) e.preventDefault();
      if (given & 2) KorvalenTab.toggleFullScreen();
      if (given & 4) KorvalenTab.wake(1);
    },

    toggleFullScreen: function() {
      var d = document;
      if (d.fullscreenElement) {
        if (d.exitFullscreen) d.exitFullscreen();
        return;
      }
      var target = KorvalenTab.canvas.parentElement || KorvalenTab.canvas;
      if (target.requestFullscreen) {
        var asked = target.requestFullscreen();
        if (asked && asked.catch) asked.catch(function() {});
      }
    },

    // The audio context may start only after a key (the browsers' rule); the first key starts it.
    startAudio: function() {
      if (!KorvalenTab.sound || KorvalenTab.audio) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        var ctx = new Context();
        var osc = ctx.createOscillator();
        osc.type = 'square';
        var gain = ctx.createGain();
        gain.gain.value = 0;
        osc.connect(gain);
        gain.connect(ctx.destination);
        osc.start();
        KorvalenTab.audio = {ctx: ctx, osc: osc, gain: gain, offset: null, level: 0};
        if (Module['korvalenAudio']) Module['korvalenAudio'](KorvalenTab.audio);
        // A tone already on sounds from now.
        if (KorvalenTab.tone !== 0) KorvalenTab.setTone(KorvalenTab.tone, performance.now());
        else ctx.suspend();
      } catch (error) {
        KorvalenTab.audio = null;
        KorvalenTab.sound = false;
      }
    },

    // The speaker's square wave: every change on the audio clock at its moment, all of them the
    // same short while later than asked, so that every length is exact. The gain ramps over 2 ms,
    // as the native speaker's does, so switching never clicks.
    setTone: function(hz, atMs) {
      var a = KorvalenTab.audio;
      if (!a) return;
      var ctx = a.ctx;
      if (ctx.state === 'suspended') {
        ctx.resume();
        a.offset = null;
      }
      var leadS = 0.03;
      var at = atMs / 1000;
      if (a.offset === null || at + a.offset < ctx.currentTime) {
        a.offset = ctx.currentTime + leadS - Math.min(at, performance.now() / 1000);
      }
      var t = at + a.offset;
      // About a quarter of full scale, as the native speaker; what cannot be sampled is silent.
      var level = hz > 0 && hz < ctx.sampleRate / 2 ? 8000 / 32768 : 0;
      if (level > 0) a.osc.frequency.setValueAtTime(hz, t);
      a.gain.gain.setValueAtTime(a.level, t);
      a.gain.gain.linearRampToValueAtTime(level, t + 0.002);
      a.level = level;
    },
  },

  korvalen_web_open__deps: ['$KorvalenTab'],
  korvalen_web_open: function(sound) {
    var tab = KorvalenTab;
    var c = Module['canvas'];
    tab.canvas = c;
    tab.context = c.getContext('2d', {alpha: false});
    tab.sound = sound !== 0;
    tab.width = 0;
    tab.height = 0;
    tab.measure(null);
    tab.woken = 0;
    c.width = tab.width;
    c.height = tab.height;
    tab.listen(c, 'keydown', tab.keyDown);
    tab.listen(c, 'mousedown', function() { c.focus(); });
    tab.listen(window, 'hashchange', function() { tab.wake(2); });
    if (window.ResizeObserver) {
      tab.observer = new ResizeObserver(function(entries) { tab.measure(entries[0]); });
      try {
        tab.observer.observe(c, {box: 'device-pixel-content-box'});
      } catch (error) {
        tab.observer.observe(c);
      }
    } else {
      tab.listen(window, 'resize', function() { tab.measure(null); });
    }
    c.focus();
    // For the tests: the screen's text (25 lines of 80 characters) and one cell's character and
    // attribute (character + 256 * attribute).
    Module['screenText'] = function() {
      return UTF8ToString(Module['_korvalen_web_screen_text']());
    };
    Module['cell'] = function(row, column) { return Module['_korvalen_web_cell'](row, column); };
    Module['framesPut'] = function() { return Module['_korvalen_web_frames_put'](); };
    Module['wakeups'] = function() { return KorvalenTab.wakeups; };
  },

  korvalen_web_close__deps: ['$KorvalenTab'],
  korvalen_web_close: function() {
    var tab = KorvalenTab;
    tab.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2], l[3]); });
    tab.listeners = [];
    if (tab.observer) tab.observer.disconnect();
    tab.observer = null;
    if (tab.audio) tab.audio.ctx.close();
    tab.audio = null;
  },

  korvalen_web_square_pixels: function() {
    return /(^|[#&,])square($|[&,])/.test(window.location.hash) ? 1 : 0;
  },

  korvalen_web_canvas_size__deps: ['$KorvalenTab'],
  korvalen_web_canvas_size: function(width, height) {
    var tab = KorvalenTab;
    if (tab.canvas.width !== tab.width) tab.canvas.width = tab.width;
    if (tab.canvas.height !== tab.height) tab.canvas.height = tab.height;
    HEAP32[width >> 2] = tab.width;
    HEAP32[height >> 2] = tab.height;
  },

  korvalen_web_put__deps: ['$KorvalenTab'],
  korvalen_web_put: function(rgba, x, y, width, height) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    KorvalenTab.context.putImageData(new ImageData(pixels, width, height), x, y);
    if (Module['korvalenPut']) Module['korvalenPut'](performance.now(), x, y, width, height);
  },

  korvalen_web_wait__deps: ['$KorvalenTab'],
  korvalen_web_wait: function(timeoutMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      var tab = KorvalenTab;
      if (tab.woken !== 0 || timeoutMs === 0) {
        var woken = tab.woken;
        tab.woken = 0;
        wakeUp(woken || 4);
        return;
      }
      tab.wakeUp = wakeUp;
      if (timeoutMs > 0) {
        tab.timer = setTimeout(function() {
          tab.timer = null;
          tab.wake(4);
        }, timeoutMs);
      }
    });
  },

  korvalen_web_tone__deps: ['$KorvalenTab'],
  korvalen_web_tone: function(hz, atMs) {
    var tab = KorvalenTab;
    tab.tone = hz;
    if (Module['korvalenTone']) Module['korvalenTone'](hz, atMs);
    tab.setTone(hz, atMs);
  },

  korvalen_web_audio_rest__deps: ['$KorvalenTab'],
  korvalen_web_audio_rest: function() {
    var a = KorvalenTab.audio;
    if (a && a.ctx.state === 'running') a.ctx.suspend();
    if (a) a.offset = null;
  },

  korvalen_web_toggle_full_screen__deps: ['$KorvalenTab'],
  korvalen_web_toggle_full_screen: function() {
    KorvalenTab.toggleFullScreen();
  },

  // The game folder: one tab at a time owns it (navigator.locks, for as long as the tab is open,
  // through every game played in it); the folder is IndexedDB's copy, read now.
  korvalen_web_open_folder__deps: ['$KorvalenTab', '$FS', '$IDBFS'],
  korvalen_web_open_folder: function(pathText) {
    var path = UTF8ToString(pathText);
    return Asyncify.handleSleep(function(wakeUp) {
      var tab = KorvalenTab;
      var notKept = function(text) {
        tab.tell(text);
        try { FS.mkdir(path); } catch (error) {}
        tab.folderKept = false;
        wakeUp(0);
      };
      var open = function() {
        try {
          FS.mkdir(path);
          FS.mount(IDBFS, {}, path);
          FS.syncfs(true, function(error) {
            if (error) {
              try { FS.unmount(path); } catch (e) {}
              notKept('This browser keeps no files for this page (storage is refused, or it is a ' +
                      'private window): the game plays, but keeps no scores once the tab is closed.');
              return;
            }
            tab.folderKept = true;
            wakeUp(1);
          });
        } catch (error) {
          try { FS.unmount(path); } catch (e) {}
          notKept('This browser keeps no files for this page (storage is refused, or it is a ' +
                  'private window): the game plays, but keeps no scores once the tab is closed.');
        }
      };
      var held = globalThis['korvalenFolderLock'];
      if (held === 'held') return open();
      if (held === 'none' || !navigator.locks) {
        globalThis['korvalenFolderLock'] = 'none';
        return notKept('Only a page on https or on this computer may keep its files to one tab ' +
                       'at a time: the game plays, but keeps no scores once the tab is closed.');
      }
      var keep = function() {
        globalThis['korvalenFolderLock'] = 'held';
        tab.tell(null, 'lock');
        open();
        // Held until the tab closes.
        return new Promise(function() {});
      };
      navigator.locks.request('korvalen-game-folder', {ifAvailable: true}, function(lock) {
        if (lock) return keep();
        tab.tell('Korvalen is already open in another tab of this browser: it starts here once ' +
                 'that tab is closed.', 'lock');
        navigator.locks.request('korvalen-game-folder', keep);
      });
    });
  },

  korvalen_web_save_folder__deps: ['$KorvalenTab', '$FS'],
  korvalen_web_save_folder: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (!KorvalenTab.folderKept) return wakeUp(0);
      try {
        FS.syncfs(false, function(error) { wakeUp(error ? 1 : 0); });
      } catch (error) {
        wakeUp(1);
      }
    });
  },

  korvalen_web_tell__deps: ['$KorvalenTab'],
  korvalen_web_tell: function(text) {
    KorvalenTab.tell(UTF8ToString(text));
  },

  korvalen_web_ended: function(status, output, errors) {
    if (Module['onGameEnded'])
      Module['onGameEnded'](status, UTF8ToString(output), UTF8ToString(errors));
  },
});
