// The page's half of the web platform (web_platform.cpp calls qorPage.*):
// loads qor.js with its data package and shows the progress, puts each
// presented picture (320x200, bytes R, G, B, 255) into the canvas, turns keys
// and clicks into the demo's start, its end and full screen, and plays the
// soundtrack with an <audio> element. The viewer's keys, and the controls of
// viewer.js (seek bar, the moment in the address, a hidden tab, media keys),
// are queued as controls that the player takes between frames; it tells
// where it stands through position() and chapters().
//
// The address's fragment starts the demo at a moment: #t=63.5 (seconds) or
// #chapter=parade (a chapter's name, or its beginning, or its number).
//
// Query parameters: autoplay starts without a click; frame-hashes keeps the
// FNV-1a 64 hash of every presented frame as read back from the canvas (the
// headless run's frame hashes, for tests) in qorPage.frameHashes; every other
// parameter is a word of the command line (?fps=30 gives --fps 30).
'use strict';

const qorPage = (() => {
  const WIDTH = 320, HEIGHT = 200;
  const EVENT_CLOSE = 1;
  const $ = (id) => document.getElementById(id);
  const query = new URLSearchParams(location.search);
  const screen = $('screen');
  // Read back after every frame when hashing: kept in memory for that.
  const screenContext =
      screen.getContext('2d', {alpha: false, willReadFrequently: query.has('frame-hashes')});
  // The presented picture at its own size; drawn from here onto the screen
  // canvas, which may be a whole multiple of it (sharp scaling).
  const frame = document.createElement('canvas');
  frame.width = WIDTH;
  frame.height = HEIGHT;
  const frameContext = frame.getContext('2d', {alpha: false});
  const frameImage = frameContext.createImageData(WIDTH, HEIGHT);
  const audio = new Audio();
  const channel = new MessageChannel();
  const yields = [];
  channel.port1.onmessage = () => yields.shift()();

  const page = {
    state: 'loading', // loading, waiting (for the click), playing, ended, failed
    started: query.has('autoplay'),
    presentations: 0,   // the last picture's number + 1
    shownCount: 0,      // pictures put on the canvas
    frameHashes: query.has('frame-hashes') ? [] : null,
    errors: [], // lines the program wrote to its error output
    audio,
    audioPlayed: false,
    cursorHidden: false,
    events: [],
    musicUrl: null,
    musicStartedAt: 0,
    musicBlocked: false,
    controls: [],       // [kind, value] for the player: 1 key, 2 seek (ms), 3 pause
    now: null,          // where the player stands: {ms, lengthMs, picture, chapter, paused}
    chapterList: [],    // [{ms, name}], once the player has them
    seekLatencies: [],  // ms from a seek asked for to its first picture shown
    seekAskedAt: 0,
    seekTakenAt: 0,
  };
  const viewer = qorViewer(page);
  page.mediaActions = viewer.mediaActions;

  function show(id, visible) {
    $(id).hidden = !visible;
  }

  // FNV-1a 64 over the picture as 64000 little-endian words 0x00RRGGBB, read
  // at every (x * kx, y * ky) of an RGBA canvas that is a whole multiple of
  // it. In two 32-bit halves, with only integer operations: the prime is
  // 2^40 + 0x1B3, so hi:lo * prime = lo * 0x1B3 + (hi * 0x1B3 + lo << 8) << 32.
  function frameHash(rgba, width) {
    const kx = width / WIDTH, ky = rgba.length / 4 / width / HEIGHT;
    let lo = 0x84222325 | 0, hi = 0xCBF29CE4 | 0;
    const bytes = [0, 0, 0, 0];
    for (let y = 0; y < HEIGHT; ++y)
      for (let x = 0; x < WIDTH; ++x) {
        const i = ((y * ky) * width + x * kx) * 4;
        bytes[0] = rgba[i + 2];
        bytes[1] = rgba[i + 1];
        bytes[2] = rgba[i];
        for (let k = 0; k < 4; ++k) {
          lo ^= bytes[k];
          const a = (lo & 0xFFFF) * 0x1B3;            // below 2^25
          const b = (lo >>> 16) * 0x1B3 + (a >>> 16); // below 2^25
          hi = (Math.imul(hi, 0x1B3) + (lo << 8) + (b >>> 16)) | 0;
          lo = (b << 16) | (a & 0xFFFF);
        }
      }
    return (hi >>> 0).toString(16).padStart(8, '0') + (lo >>> 0).toString(16).padStart(8, '0');
  }

  function drawFrame() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frame, 0, 0, screen.width, screen.height);
  }

  // `presentation` is the picture's number (0: the loading picture).
  page.present = (rgba, presentation) => {
    frameImage.data.set(rgba);
    frameContext.putImageData(frameImage, 0, 0);
    drawFrame();
    if (page.seekTakenAt) {
      page.seekLatencies.push(performance.now() - page.seekTakenAt);
      page.seekTakenAt = 0;
    }
    page.presentations = presentation + 1;
    ++page.shownCount;
    if (page.frameHashes) {
      const shown = screenContext.getImageData(0, 0, screen.width, screen.height);
      page.frameHashes[presentation] = frameHash(shown.data, screen.width);
    }
    if (presentation > 0) return;
    screen.style.display = 'block';
    show('loading', false);
    page.state = page.started ? 'playing' : 'waiting';
    show('start', !page.started);
    updateCursor();
  };

  page.outputSize = () => {
    const dpr = window.devicePixelRatio || 1;
    return [Math.round(window.innerWidth * dpr), Math.round(window.innerHeight * dpr)];
  };

  // Rectangles in device pixels; method 0 nearest, 1 linear, 2 sharp (the
  // screen canvas is then `intermediate`, a whole multiple of the picture,
  // smoothed by the browser on the way to the window).
  page.layout = (box, picture, method, intermediate) => {
    const dpr = window.devicePixelRatio || 1;
    screen.style.left = picture[0] / dpr + 'px';
    screen.style.top = picture[1] / dpr + 'px';
    screen.style.width = picture[2] / dpr + 'px';
    screen.style.height = picture[3] / dpr + 'px';
    screen.width = method === 2 ? intermediate[0] : WIDTH;
    screen.height = method === 2 ? intermediate[1] : HEIGHT;
    screen.classList.toggle('nearest', method === 0);
    drawFrame();
  };

  page.start = () => {
    if (page.started || page.state !== 'waiting') return;
    page.started = true;
    page.state = 'playing';
    show('start', false);
    updateCursor();
  };

  // A turn of the event loop without the 4 ms that nested timers cost.
  page.yieldToBrowser = () => new Promise((resolve) => {
    yields.push(resolve);
    channel.port2.postMessage(0);
  });

  page.takeEvent = () => page.events.shift() || 0;

  // Controls for the player; a seek or a key is timed until its picture.
  const CONTROL_KEY = 1;
  page.control = (kind, value) => {
    if (page.state !== 'playing') return;
    page.controls.push([kind, value]);
    if (kind !== 3 && !page.seekAskedAt) page.seekAskedAt = performance.now();
  };
  page.takeControl = () => {
    const control = page.controls.shift();
    if (!control) return [0, 0];
    if (control[0] !== 3 && page.seekAskedAt) {
      page.seekTakenAt = page.seekAskedAt;
      page.seekAskedAt = 0;
    }
    return control;
  };
  page.position = (ms, lengthMs, picture, chapter, paused) => {
    page.now = {ms, lengthMs, picture, chapter, paused};
    viewer.position(page.now);
  };
  page.chapters = (lines) => {
    page.chapterList = lines.trim().split('\n').map((line) => {
      const space = line.indexOf(' ');
      return {ms: Number(line.slice(0, space)), name: line.slice(space + 1)};
    });
    viewer.chapters(page.chapterList);
  };
  page.overlay = (text) => {
    $('overlay').textContent = text.replace(/\n$/, '');
    show('overlay', text !== '');
  };

  page.close = () => {
    if (page.state === 'playing') page.events.push(EVENT_CLOSE);
  };

  page.hideCursor = () => {
    page.cursorHidden = true;
    updateCursor();
  };

  page.musicOpen = (bytes) => {
    page.musicClose();
    page.musicUrl = URL.createObjectURL(new Blob([bytes], {type: 'audio/mpeg'}));
    audio.preload = 'auto';
    audio.src = page.musicUrl;
  };

  page.musicPlay = () => {
    page.musicStartedAt = performance.now();
    audio.currentTime = 0;
    audio.play().catch((error) => {
      // Without a click first (autoplay), a browser may refuse; the next
      // click or key brings the music in where it would be by then.
      page.musicBlocked = true;
      console.warn('qor: the browser holds the music back until a click or a key (' +
                   error.message + ')');
    });
  };

  function resumeBlockedMusic() {
    if (!page.musicBlocked || page.state !== 'playing') return;
    page.musicBlocked = false;
    audio.currentTime = (performance.now() - page.musicStartedAt) / 1000;
    audio.play().catch(() => {});
  }

  // The player's music: the soundtrack at `seconds`, playing or held there;
  // negative: silence.
  page.musicAt = (seconds, playing) => {
    page.musicBlocked = false;
    if (seconds < 0) {
      audio.pause();
      return;
    }
    audio.currentTime = seconds;
    if (!playing) {
      audio.pause();
      return;
    }
    page.musicStartedAt = performance.now() - seconds * 1000;
    audio.play().catch(() => { page.musicBlocked = true; });
  };

  page.musicStop = () => {
    page.musicBlocked = false;
    audio.pause();
  };

  page.musicClose = () => {
    if (!page.musicUrl) return;
    audio.removeAttribute('src');
    audio.load();
    URL.revokeObjectURL(page.musicUrl);
    page.musicUrl = null;
  };

  function message(title, text, plain) {
    screen.style.display = 'none';
    show('loading', false);
    show('start', false);
    show('end', false);
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    $('message').classList.toggle('plain', !!plain);
    show('message', true);
    updateCursor();
  }

  page.failed = (title, detail) => {
    if (page.state === 'failed') return;
    page.state = 'failed';
    page.musicStop();
    message(title, detail);
  };

  // How main() ended: 0 the demo ran out or was closed, else an error.
  page.finished = (status) => {
    page.musicStop();
    if (status !== 0) {
      // 2: the command line, that is the page's query string, is wrong.
      page.failed(status === 2 ? 'The address asks for something the demo does not know' :
                                 'The demo stopped',
                  page.errors.join('\n') || 'exit status ' + status);
      return;
    }
    page.state = 'ended';
    screen.style.display = 'none';
    show('start', false);
    show('end', true);
    updateCursor();
  };

  page.showText = (text) => {
    page.state = 'ended';
    message('QOR 1.0', text, true);
  };

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch((error) => {
        console.warn('qor: no full screen here (' + error.message + ')');
      });
    }
  }

  // While the demo plays, the pointer hides (as the program asks) except for
  // a moment after it moves, when the full-screen button shows too.
  let pointerMoved = false, idleTimer = 0;
  function updateCursor() {
    const hide = page.cursorHidden && page.state === 'playing' && !pointerMoved;
    document.body.classList.toggle('cursor-hidden', hide);
    document.body.classList.toggle('active', pointerMoved);
  }
  function active() {
    pointerMoved = true;
    updateCursor();
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      pointerMoved = false;
      updateCursor();
    }, 2000);
  }

  // The viewer's keys (shell/player.h's PlayerKey numbers).
  const KEYS = {
    ' ': 0, 'ArrowLeft': 1, 'ArrowRight': 2, 'PageUp': 3, 'PageDown': 4, 'Home': 5, 'End': 6,
    ',': 8, '.': 9, 'h': 10, 'H': 10, 'F1': 10,
  };
  const PERCENT = 7;
  function viewerKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey || page.state !== 'playing') return false;
    // A held key repeats only for the frame steps.
    if (event.repeat && event.key !== ',' && event.key !== '.') return event.key in KEYS;
    if (event.key in KEYS) {
      page.control(CONTROL_KEY, KEYS[event.key]);
      return true;
    }
    if (/^[0-9]$/.test(event.key)) {
      page.control(CONTROL_KEY, PERCENT + 256 * Number(event.key));
      return true;
    }
    return false;
  }

  window.addEventListener('keydown', (event) => {
    if (viewerKey(event)) {
      event.preventDefault();
      return;
    }
    const fullscreenKey = (event.key === 'f' || event.key === 'F') && !event.ctrlKey &&
                          !event.metaKey && !event.altKey;
    if (fullscreenKey || (event.key === 'Enter' && event.altKey)) {
      event.preventDefault();
      toggleFullscreen();
    }
    if (event.key === 'Escape') page.close();
    else if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) page.start();
    resumeBlockedMusic();
  });
  window.addEventListener('pointerdown', (event) => {
    if (event.target.id === 'fullscreen' || event.target.id === 'again') return;
    page.start();
    resumeBlockedMusic();
  });
  window.addEventListener('pointermove', active);
  window.addEventListener('touchstart', active, {passive: true});
  window.addEventListener('pagehide', page.close);
  $('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    page.start();
  });
  $('again').addEventListener('click', () => location.reload());
  audio.addEventListener('playing', () => { page.audioPlayed = true; });

  // A download that fails (the data package, the wasm file) throws out of
  // Emscripten's loader; the page says so instead of staying blank.
  window.addEventListener('error', (event) => {
    if (page.state === 'loading')
      page.failed('The demo could not be loaded', String(event.message || event.error));
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (page.state === 'loading')
      page.failed('The demo could not be loaded', String(event.reason));
  });

  // Emscripten's module: the command line from the query string, output
  // to the console, the download's progress to the bar.
  const words = [];
  for (const [key, value] of query) {
    if (key === 'autoplay' || key === 'frame-hashes') continue;
    words.push('--' + key);
    if (value !== '') words.push(value);
  }
  const moment = viewer.momentOf(location.hash);
  if (moment !== null && !query.has('start')) words.push('--start', moment);
  window.Module = {
    arguments: words,
    print: (line) => console.log(line),
    printErr: (line) => {
      if (line.startsWith('qor: warning:')) {
        console.warn(line);
        return;
      }
      page.errors.push(line);
      console.error(line);
    },
    setStatus: (text) => {
      const progress = /\((\d+)\/(\d+)\)/.exec(text);
      if (progress && Number(progress[2]) > 0) {
        $('progress').max = Number(progress[2]);
        $('progress').value = Number(progress[1]);
        $('status').textContent = 'Loading… ' + Math.floor(progress[1] / 1048576) + ' of ' +
                                  Math.ceil(progress[2] / 1048576) + ' MB';
      }
    },
    onAbort: (what) => page.failed('The demo could not run', String(what)),
  };

  const script = document.createElement('script');
  script.src = 'qor.js';
  script.onerror = () => page.failed('The demo could not be loaded', 'qor.js: download failed');
  document.body.appendChild(script);
  return page;
})();
