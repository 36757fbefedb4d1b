// The page's half of the web platform (web_platform.cpp calls qorPage.*):
// downloads the program (qor.wasm) and its data package (qor.data.gz,
// decompressed here with the browser's DecompressionStream) with a progress
// bar, then runs qor.js on them; puts each presented picture (320x200, bytes
// R, G, B, 255 in the module's memory) into the canvas; turns keys, clicks
// and taps into the demo's start, its end and full screen; plays the
// soundtrack with an <audio> element (through an AudioContext, which tells
// its output's latency), and after each start that the player asks for
// reads where the element stands against performance.now(), from which the
// program measures how late the sound starts (web_viewer.cpp); registers
// the service worker (sw.js) that keeps the page for playing offline. The viewer's keys, and the
// controls of viewer.js (seek bar, the moment in the address, a hidden tab,
// media keys), are queued as controls that the player takes between frames;
// it tells where it stands through position() and chapters().
//
// The address's fragment starts the demo at a moment: #t=63.5 (seconds) or
// #chapter=parade (a chapter's name, or its beginning, or its number).
//
// Query parameters: the flags autoplay (start without a click) and
// frame-hashes (the FNV-1a 64 hash of every presented frame as read back
// from the canvas, the headless run's frame hashes, for tests, in
// qorPage.frameHashes) are the page's own; every other parameter is a word
// of the command line (?fps=30 gives --fps 30, ?help gives --help), which
// web_main.cpp checks.
'use strict';

const qorPage = (() => {
  const WIDTH = 320, HEIGHT = 200;
  const EVENT_CLOSE = 1;
  const $ = (id) => document.getElementById(id);
  const query = new URLSearchParams(location.search);
  const ADDRESS_ERROR = 'The address asks for something the demo does not know';

  // A flag is on when named bare or as 1, yes, true, on; off as 0, no,
  // false, off; undefined for any other value.
  const FLAGS = ['autoplay', 'frame-hashes', 'help', 'version', 'loop', 'no-overlay'];
  function flag(name) {
    if (!query.has(name)) return false;
    const value = query.get(name).toLowerCase();
    if (['', '1', 'yes', 'true', 'on'].includes(value)) return true;
    if (['0', 'no', 'false', 'off'].includes(value)) return false;
    return undefined;
  }
  const badFlag = FLAGS.find((name) => flag(name) === undefined);

  // Touch screens get "tap" for "click" and the controls after a tap.
  const touch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

  const screen = $('screen');
  // Read back after every frame when hashing: kept in memory for that.
  const screenContext =
      screen.getContext('2d', {alpha: false, willReadFrequently: flag('frame-hashes') === true});
  // For sharp scaling: the picture at its own size, drawn from here onto the
  // screen canvas, which is then a whole multiple of it.
  const frame = document.createElement('canvas');
  frame.width = WIDTH;
  frame.height = HEIGHT;
  const frameContext = frame.getContext('2d', {alpha: false});
  const audio = new Audio();
  const channel = new MessageChannel();
  const yields = [];
  channel.port1.onmessage = () => yields.shift()();

  const page = {
    state: 'loading', // loading, waiting (for the click), playing, ended, failed
    started: flag('autoplay') === true,
    touch,
    presentations: 0,   // the last picture's number + 1
    shownCount: 0,      // pictures put on the canvas
    frameHashes: flag('frame-hashes') === true ? [] : null,
    errors: [], // lines the program wrote to its error output
    audio,
    audioPlayed: false,
    cursorHidden: false,
    events: [],
    musicUrl: null,
    musicStartedAt: 0,
    musicBlocked: false,
    // After each musicAt that plays: [performance.now() ms, currentTime s]
    // readings for the program, taken at the start of a task, where
    // currentTime is fresh (within a task the element keeps one value).
    musicReadings: [],
    musicDelays: [], // ms: how late each timed start was heard, as the program measured it
    // performance.now() (ms from the navigation) at the start prompt, at the
    // start and at the end; bytes of the downloads as they came.
    times: {prompt: 0, start: 0, end: 0},
    downloaded: 0,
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

  // The picture in the module's memory as ImageData over that memory itself:
  // made again only when the memory grows (its buffer changes) or moves.
  let image = null, sharp = false;
  function imageAt(heap, pointer) {
    if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pointer)
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, WIDTH * HEIGHT * 4),
                            WIDTH, HEIGHT);
    return image;
  }

  // The last picture onto the screen canvas: as it is when the canvas is the
  // picture's size, else through the frame canvas, scaled by a whole number.
  function drawFrame() {
    // None yet, or the memory grew since (its old buffer is detached): the
    // next presentation draws.
    if (!image || image.data.buffer.byteLength === 0) return;
    if (!sharp) {
      screenContext.putImageData(image, 0, 0);
      return;
    }
    frameContext.putImageData(image, 0, 0);
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frame, 0, 0, screen.width, screen.height);
  }

  // `presentation` is the picture's number (0: the loading picture).
  page.present = (heap, pointer, presentation) => {
    imageAt(heap, pointer);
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
    page.times.prompt = performance.now();
    if (page.started) page.times.start = page.times.prompt;
    keepOffline();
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
    for (const element of [screen, $('start')]) {
      element.style.left = picture[0] / dpr + 'px';
      element.style.top = picture[1] / dpr + 'px';
      element.style.width = picture[2] / dpr + 'px';
      element.style.height = picture[3] / dpr + 'px';
    }
    sharp = method === 2;
    screen.width = sharp ? intermediate[0] : WIDTH;
    screen.height = sharp ? intermediate[1] : HEIGHT;
    screen.classList.toggle('nearest', method === 0);
    drawFrame();
  };

  page.start = () => {
    if (page.started || page.state !== 'waiting') return;
    wakeSound(); // in the click, tap or key, where the browser allows sound
    page.started = true;
    page.state = 'playing';
    page.times.start = performance.now();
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

  function showSoundOff(off) {
    page.musicBlocked = off;
    show('sound-off', off && page.state === 'playing');
  }

  page.musicPlay = () => {
    page.musicStartedAt = performance.now();
    audio.currentTime = 0;
    audio.play().catch((error) => {
      // Without a click first (autoplay), a browser may refuse; the cue says
      // so, and the next tap or key brings the music in where it would be
      // by then.
      showSoundOff(true);
      console.warn('qor: the browser holds the music back until a click or a key (' +
                   error.message + ')');
    });
  };

  // The element's sound goes through an AudioContext once one runs (made at
  // the first click, tap or key, or at the first start where the browser
  // lets a page play by itself), because the context tells how late its
  // output is heard (baseLatency + outputLatency) and the element alone does
  // not: on a PulseAudio sink the element's sound came 58 ms after its
  // currentTime moved, through a context within 20 ms of what it said.
  // Without a running context the element plays by itself.
  let context = null, routed = false;
  function wakeSound() {
    if (!context && window.AudioContext) {
      try {
        context = new AudioContext();
      } catch (error) {
        console.warn('qor: no AudioContext here (' + error.message + '); the sound\'s output ' +
                     'delay is not known');
        return;
      }
      // Suspended by the browser under the music (a call, another app): the
      // cue, and the next tap or key resumes it.
      context.addEventListener('statechange', () => {
        if (routed && context.state !== 'running' && !audio.paused) showSoundOff(true);
      });
    }
    if (context && context.state !== 'running') context.resume().catch(() => {});
  }
  function routeSound() {
    wakeSound();
    if (routed || !context || context.state !== 'running') return;
    context.createMediaElementSource(audio).connect(context.destination);
    routed = true;
  }
  // ms from the context's output taking a sample to its being heard; 0
  // while the element plays by itself.
  page.outputLatencyMs = () =>
      routed ? ((context.baseLatency || 0) + (context.outputLatency || 0)) * 1000 : 0;

  function resumeBlockedMusic() {
    wakeSound();
    if (!page.musicBlocked || page.state !== 'playing') return;
    showSoundOff(false);
    audio.currentTime = (performance.now() - page.musicStartedAt) / 1000;
    audio.play().catch(() => showSoundOff(true));
  }

  // Readings of the element every few ms for a while after a start; the
  // program stops them once it knows the delay (musicTimed).
  const READ_EVERY_MS = 4, READ_FOR_MS = 1500;
  let readingTimer = 0, startsAsked = 0, startRefused = false;
  function readMusic(untilMs) {
    page.musicReadings.push([performance.now(), audio.currentTime]);
    readingTimer = performance.now() < untilMs ?
        setTimeout(() => readMusic(untilMs), READ_EVERY_MS) : 0;
  }
  function stopReadingMusic() {
    clearTimeout(readingTimer);
    readingTimer = 0;
    page.musicReadings = [];
    startRefused = false;
  }
  // The next reading, null when none waits, or 'refused' when the browser
  // refused to play this start (the sound is off until a click or a key).
  page.takeMusicReading = () => startRefused ? 'refused' : page.musicReadings.shift() || null;
  page.musicTimed = (delayMs) => {
    stopReadingMusic();
    if (delayMs >= 0) page.musicDelays.push(delayMs);
  };

  // The player's music: the soundtrack at `seconds`, playing or held there;
  // negative: silence.
  page.musicAt = (seconds, playing) => {
    showSoundOff(false);
    stopReadingMusic();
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
    routeSound();
    const start = ++startsAsked;
    audio.play().catch(() => {
      showSoundOff(true);
      if (start === startsAsked && readingTimer) startRefused = true;
    });
    readMusic(performance.now() + READ_FOR_MS);
  };

  page.musicStop = () => {
    showSoundOff(false);
    stopReadingMusic();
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
    for (const id of ['loading', 'start', 'end', 'sound-off']) show(id, false);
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
    page.times.end = performance.now();
    if (status !== 0) {
      // 2: the command line, that is the page's query string, is wrong.
      page.failed(status === 2 ? ADDRESS_ERROR : 'The demo stopped',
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
  // a moment after it moves or taps, when the full-screen button shows too.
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
    }, touch ? 3000 : 2000);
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
      resumeBlockedMusic();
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
    if (event.pointerType !== 'mouse') active();
    if (event.target.id === 'fullscreen' || event.target.id === 'again') return;
    page.start();
    resumeBlockedMusic();
  });
  window.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') active();
  });
  window.addEventListener('pagehide', page.close);
  $('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    page.start();
  });
  $('again').addEventListener('click', () => location.reload());
  audio.addEventListener('playing', () => { page.audioPlayed = true; });

  const verb = touch ? 'Tap' : 'Click or press a key';
  $('start-prompt').textContent = verb + ' to start';
  $('sound-off').textContent = 'Sound is off: ' + (touch ? 'tap' : 'click or press a key') +
                               ' for sound';

  // --- Loading

  const OPEN_THROUGH_A_SERVER =
      'A browser loads the demo\'s parts (qor.wasm, qor.data.gz) only from a web server, ' +
      'not from files opened on disk. In the folder that holds index.html, run\n\n' +
      '    python3 -m http.server\n\n' +
      'and open the address it prints, http://localhost:8000/ (README.txt says more).';
  const UNPACK_AGAIN =
      'Unpack the whole web archive again and serve the folder that holds index.html ' +
      'with every file beside it (README.txt says how).';

  class LoadError extends Error {}

  // One of the page's files, whole; onBytes(received, total) as it comes
  // (total 0 when the server does not say).
  async function download(name, onBytes) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      throw new LoadError(name + ' could not be downloaded (' + error.message + '). ' +
                          (navigator.onLine ? UNPACK_AGAIN : 'The network is off.'));
    }
    if (!response.ok)
      throw new LoadError(name + ' is missing from the page\'s folder (HTTP ' + response.status +
                          '). ' + UNPACK_AGAIN);
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      page.downloaded += value.length;
      onBytes(received, total);
    }
    return new Blob(chunks);
  }

  // The data package: gzip, unless the server already undid it (a host that
  // sends .gz files with Content-Encoding: gzip).
  async function inflate(blob) {
    const magic = new Uint8Array(await blob.slice(0, 2).arrayBuffer());
    if (magic[0] !== 0x1F || magic[1] !== 0x8B) return blob.arrayBuffer();
    return new Response(blob.stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  }

  function showProgress(received, total) {
    if (total <= 0) return;
    $('progress').max = total;
    $('progress').value = Math.min(received, total);
    $('status').textContent = 'Loading… ' + (received / 1048576).toFixed(1) + ' of ' +
                              (total / 1048576).toFixed(1) + ' MB';
  }

  function runScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new LoadError(name + ' is missing from the page\'s folder. ' +
                                                  UNPACK_AGAIN));
      document.body.appendChild(script);
    });
  }

  // Emscripten's module: the command line from the query string, the
  // program and the data as downloaded here, output to the console.
  function startModule(wasm, data) {
    const words = [];
    for (const [key, value] of query) {
      if (key === 'autoplay' || key === 'frame-hashes') continue;
      if (FLAGS.includes(key)) {
        if (flag(key)) words.push('--' + key);
        continue;
      }
      words.push('--' + key);
      if (value !== '') words.push(value);
    }
    const moment = viewer.momentOf(location.hash);
    if (moment !== null && !query.has('start')) words.push('--start', moment);
    window.Module = {
      arguments: words,
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      print: (line) => console.log(line),
      printErr: (line) => {
        if (line.startsWith('qor: warning:')) {
          console.warn(line);
          return;
        }
        page.errors.push(line);
        console.error(line);
      },
      onAbort: (what) => page.failed('The demo could not run', String(what)),
    };
    return runScript('qor.js');
  }

  // The service worker keeps the page for playing offline; registered once
  // the page is ready, so that its downloads do not compete with the page's
  // and find the files in the browser's cache.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn('qor: the page cannot be kept for playing offline (' + error.message + ')');
    });
  }

  async function load() {
    if (location.protocol === 'file:') {
      page.failed('Open the page through a web server', OPEN_THROUGH_A_SERVER);
      return;
    }
    if (badFlag) {
      page.failed(ADDRESS_ERROR, 'qor: ' + badFlag + ' is a flag: ?' + badFlag + ' or ' +
                  badFlag + '=1 turns it on, ' + badFlag + '=0 off, not \'' +
                  query.get(badFlag) + '\'');
      return;
    }
    try {
      const [wasm, data] = await Promise.all([
        download('qor.wasm', () => {}).then((blob) => blob.arrayBuffer()),
        download('qor.data.gz', showProgress).then(inflate),
      ]);
      $('status').textContent = 'Starting…';
      await startModule(wasm, data);
    } catch (error) {
      page.failed('The demo could not be loaded', error instanceof LoadError ?
                      error.message : String(error));
    }
  }

  // A failure inside the program while it starts.
  window.addEventListener('error', (event) => {
    if (page.state === 'loading')
      page.failed('The demo could not be loaded', String(event.message || event.error));
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (page.state === 'loading')
      page.failed('The demo could not be loaded', String(event.reason));
  });

  load();
  return page;
})();
