// The web page in a real browser: Debian's headless Chromium, driven over the
// DevTools protocol by puppeteer-core, with the page served from 127.0.0.1.
//
// Environment: QOR_WEB_DIR, the built page (build-web/); QOR_FRAME_HASHES, the
// headless run's frames at 60 fps as "SEQ ENTRY HASH" lines (qor --headless
// --frame-hashes), SEQ from 1 for the loading picture. The page numbers its
// pictures from 0. QOR_HEADLESS, the host's qor beside its data: its headless
// run is timed beside the page's (reported, not judged), and gives the first
// picture of a --start.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const {execFileSync, execSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const webDir = process.env.QOR_WEB_DIR;
const referenceHashes = [];
for (const line of fs.readFileSync(process.env.QOR_FRAME_HASHES, 'utf8').trim().split('\n')) {
  const [seq, , hash] = line.split(' ');
  referenceHashes[Number(seq) - 1] = hash;
}

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.gz': 'application/gzip', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// A static server of the page as python3 -m http.server is one: files as
// they are, uncompressed, with their length and time (Last-Modified,
// answering If-Modified-Since with 304). The names in `missing` answer
// 404; server.sent counts the bytes of the files sent, server.requests
// their names.
function serve(missing = []) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) ||
                 'index.html';
    const file = path.join(webDir, path.normalize(name));
    server.requests.push(name);
    if (missing.includes(name) || !file.startsWith(webDir) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const stat = fs.statSync(file);
    const modified = new Date(Math.floor(stat.mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers['if-modified-since'] || '');
    if (since >= modified.getTime()) {
      response.writeHead(304).end();
      return;
    }
    server.sent += stat.size;
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'text/plain',
                             'Content-Length': stat.size,
                             'Last-Modified': modified.toUTCString()});
    fs.createReadStream(file).pipe(response);
  });
  server.sent = 0;
  server.requests = [];
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const stop = (server) => new Promise((resolve) => {
  server.close(resolve);
  server.closeAllConnections();
});

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qor-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync'];
  // Chromium's sandbox cannot start as root.
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: execSync('command -v chromium', {encoding: 'utf8'}).trim(),
    headless: true,
    userDataDir,
    args,
  });
  return {browser, userDataDir};
}

// Opens the page at `query` (in `browser`, or a browser context) and
// collects what its console says in error.
async function open(browser, server, query, viewport = {width: 640, height: 480},
                    prepare = async () => {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await prepare(page);
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
  return {page, errors};
}

// The picture number the headless run starts its record with for --start `when`.
function startPicture(when) {
  const file = path.join(os.tmpdir(), `qor-start-${process.pid}.txt`);
  execFileSync(process.env.QOR_HEADLESS, ['--headless', '--start', when, '--frame-hashes', file],
               {cwd: path.dirname(process.env.QOR_HEADLESS), stdio: 'ignore'});
  const seq = Number(fs.readFileSync(file, 'utf8').split(' ')[0]);
  fs.rmSync(file);
  return seq - 1;
}

// The first picture the page showed after the loading picture.
const firstAfterLoading = (hashes) => hashes.findIndex((h, i) => i > 0 && h);
const playerReady = (page) =>
    page.waitForFunction(() => qorPage.now && qorPage.now.picture > 0, {polling: 50,
                                                                        timeout: 30000});
// Every picture the page showed is the headless run's of the same number.
async function checkShown(page, what) {
  const hashes = await page.evaluate(() => qorPage.frameHashes);
  const wrong = [...hashes.keys()].filter((i) => hashes[i] && hashes[i] !== referenceHashes[i]);
  assert.deepStrictEqual(wrong, [], `${what}: pictures unlike the headless run's`);
}
// The page believes it is hidden, or shown again, as a tab in the background is.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible',
                                                      configurable: true});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

const waitForState = (page, wanted, timeout = 30000) =>
    page.waitForFunction((s) => qorPage.state === s, {timeout, polling: 50}, wanted);
const visible = (page, id) => page.$eval('#' + id, (e) => !e.hidden);
const text = (page, id) => page.$eval('#' + id, (e) => e.textContent);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// An element's box against the window's.
const box = (page, id) => page.$eval('#' + id, (e) => {
  const r = e.getBoundingClientRect();
  return {top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: innerWidth,
          height: innerHeight, scrolls: e.scrollHeight > e.clientHeight};
});

test('the web page', async (t) => {
  const {browser, userDataDir} = await launch();
  const server = await serve();
  t.after(async () => {
    await browser.close();
    server.close();
    fs.rmSync(userDataDir, {recursive: true, force: true, maxRetries: 5});
  });

  await t.test('opens on the loading picture, shows every frame of the headless run on its ' +
                   'virtual clock after a click, plays the music and ends on the end card',
               async () => {
    const {page, errors} = await open(browser, server, '?virtual-fps=60&frame-hashes');
    await waitForState(page, 'waiting');
    assert.ok(await visible(page, 'start'), 'no "click to start" on the loading picture');
    assert.ok(!(await page.evaluate(() => document.body.classList.contains('cursor-hidden'))),
              'the pointer hides while the page waits for the click');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepStrictEqual(await page.evaluate(() => qorPage.frameHashes), [referenceHashes[0]],
                           'the loading picture, and nothing after it before the click');

    await page.mouse.click(320, 240);
    await waitForState(page, 'ended', 120000);
    const hashes = await page.evaluate(() => qorPage.frameHashes);
    const first = hashes.findIndex((h, i) => h !== referenceHashes[i]);
    assert.strictEqual(first, -1, `frame ${first} differs from the headless run's`);
    assert.strictEqual(hashes.length, referenceHashes.length);
    assert.ok(await page.evaluate(() => qorPage.audioPlayed), 'the music never played');
    assert.ok(await page.evaluate(() => qorPage.audio.paused), 'the music goes on at the end');
    assert.ok(await visible(page, 'end'));
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('with fps=0 shows a frame per animation frame, toggles full screen on F and ' +
                   'ends on Escape',
               async () => {
    const {page, errors} = await open(browser, server, '?autoplay&fps=0');
    await waitForState(page, 'playing');
    await page.waitForFunction(() => qorPage.presentations > 10, {polling: 50});
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement !== null, {polling: 50});
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement === null, {polling: 50});
    // The key brought in the music that the browser held back without a click.
    await page.waitForFunction(() => qorPage.audioPlayed, {polling: 50});

    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
    assert.ok(await visible(page, 'end'), 'no end card');
    assert.ok(await page.evaluate(() => qorPage.audio.paused), 'the music goes on');
    const shown = await page.evaluate(() => qorPage.presentations);
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.strictEqual(await page.evaluate(() => qorPage.presentations), shown,
                       'frames after the end');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('on the real clock, paced to 60 fps on animation frames, shows frames of the ' +
                   'headless run at 60 fps',
               async () => {
    const {page, errors} = await open(browser, server, '?autoplay&frame-hashes');
    // Into entry 1, timed by the clock and slowed by sleeps (frames 502 on).
    await page.waitForFunction(() => qorPage.presentations > 620, {timeout: 60000, polling: 100});
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
    // A frame that came too late to be shown has no hash; every shown one is the
    // headless run's frame of the same number.
    const hashes = await page.evaluate(() => qorPage.frameHashes);
    const shown = [...hashes.keys()].filter((i) => hashes[i]);
    assert.ok(shown.length > 300, `only ${shown.length} frames shown`);
    for (const i of shown) assert.strictEqual(hashes[i], referenceHashes[i], `frame ${i}`);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('#t= starts on the headless run\'s picture of that time; Space holds it; the seek ' +
                   'bar scrubs to exact pictures; a hidden page pauses and resumes in step',
               async () => {
    const {page, errors} = await open(browser, server, '?autoplay&frame-hashes#t=63.5');
    await playerReady(page);
    const first = firstAfterLoading(await page.evaluate(() => qorPage.frameHashes));
    assert.strictEqual(first, startPicture('63.5'), 'the first picture after #t=63.5');

    await page.keyboard.press('Space');
    await page.waitForFunction(() => qorPage.now.paused, {polling: 20});
    const held = await page.evaluate(() => [qorPage.shownCount, qorPage.now.picture]);
    await sleep(1000);
    assert.deepStrictEqual(await page.evaluate(() => [qorPage.shownCount, qorPage.now.picture]),
                           held, 'pictures shown while paused');
    assert.ok(await page.evaluate(() => qorPage.audio.paused), 'the music plays on paused');
    assert.match(await page.$eval('#overlay', (e) => e.textContent), /paused/);

    // The bar shows when the pointer moves; a drag from 20 % to 60 % of it.
    await page.mouse.move(300, 200);
    await page.mouse.move(320, 240);
    await page.waitForFunction(() => document.body.classList.contains('active'), {polling: 20});
    const box = await page.$eval('#track', (e) => {
      const r = e.getBoundingClientRect();
      return {x: r.x, y: r.y + r.height / 2, w: r.width};
    });
    assert.strictEqual(await page.$$eval('#marks .mark', (m) => m.length), 13, 'chapter marks');
    await page.mouse.move(box.x + box.w * 0.2, box.y);
    await page.mouse.down();
    for (let k = 1; k <= 8; ++k) await page.mouse.move(box.x + box.w * (0.2 + 0.05 * k), box.y);
    await page.mouse.up();
    await page.waitForFunction(() => Math.abs(qorPage.now.ms / qorPage.now.lengthMs - 0.6) < 0.01,
                               {polling: 20});
    assert.ok(await page.evaluate(() => qorPage.now.paused), 'the drag ended the pause');

    await page.keyboard.press('End');
    await page.waitForFunction(() => qorPage.now.chapter === qorPage.chapterList.length - 1,
                               {polling: 20});
    assert.strictEqual(await page.evaluate(() => navigator.mediaSession.metadata.artist),
                       'finale', 'the chapter in the media session');
    await page.keyboard.press('Home');
    await page.waitForFunction(() => qorPage.now.ms === 0, {polling: 20});

    // The moment into the address.
    await page.keyboard.press('Digit5');
    await page.waitForFunction(() => qorPage.now.chapter === 2, {polling: 20}); // the duet
    await page.mouse.move(300, 200);
    await page.click('#copy-link');
    const [hash, ms] = await page.evaluate(() => [location.hash, qorPage.now.ms]);
    assert.strictEqual(hash, '#t=' + (ms / 1000).toFixed(3).replace(/0+$/, '').replace(/\.$/, '.0'));

    // Playing again, then hidden: paused where it was, and on from there.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !qorPage.now.paused, {polling: 20});
    await sleep(300);
    await setHidden(page, true);
    await page.waitForFunction(() => qorPage.now.paused, {polling: 20});
    const hiddenAt = await page.evaluate(() => qorPage.now.ms);
    assert.ok(await page.evaluate(() => qorPage.audio.paused), 'the music plays on hidden');
    await sleep(500);
    assert.strictEqual(await page.evaluate(() => qorPage.now.ms), hiddenAt);
    await setHidden(page, false);
    await page.waitForFunction(() => !qorPage.now.paused, {polling: 20});
    await sleep(500);
    const after = await page.evaluate(() => qorPage.now.ms);
    assert.ok(after > hiddenAt + 300 && after < hiddenAt + 1000, `${hiddenAt} ms, then ${after}`);

    await checkShown(page, 'after the seeks');
    const latencies = await page.evaluate(() => qorPage.seekLatencies);
    console.log(`seeks in the page: ${latencies.length}, first picture after ` +
                `${Math.max(...latencies).toFixed(1)} ms at most, ` +
                `${(latencies.reduce((a, b) => a + b, 0) / latencies.length).toFixed(1)} ms mean`);
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  // Plays from a click, with `prepare` before the page loads, until the
  // music has been asked to start and `during` (by default: until the start
  // is measured) is over: the start delays the page measured (ms), when
  // each start was asked for and when each picture was shown (ms after the
  // click, pictures by number).
  const measured = (page) =>
      page.waitForFunction(() => qorPage.musicDelays.length > 0, {polling: 20});
  async function timedRun(prepare, during = measured) {
    const {page, errors} = await open(browser, server, '', undefined, prepare);
    await waitForState(page, 'waiting');
    await page.evaluate(() => {
      window.shownAt = [];
      window.musicAskedAt = [];
      const present = qorPage.present, musicAt = qorPage.musicAt;
      qorPage.present = (heap, pointer, presentation) => {
        window.shownAt[presentation] = performance.now();
        present(heap, pointer, presentation);
      };
      qorPage.musicAt = (seconds, playing) => {
        if (playing) window.musicAskedAt.push(performance.now());
        musicAt(seconds, playing);
      };
    });
    await page.mouse.click(320, 240);
    await page.waitForFunction(() => window.musicAskedAt.length > 0, {polling: 20,
                                                                      timeout: 10000});
    await during(page);
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
    const run = await page.evaluate(() => ({
      delays: qorPage.musicDelays,
      shownAt: window.shownAt.map((at) => at - qorPage.times.start),
      musicAskedAt: window.musicAskedAt.map((at) => at - qorPage.times.start),
    }));
    assert.deepStrictEqual(errors, []);
    await page.close();
    return run;
  }
  // The element starts playing only this much after play(), as a slow sound
  // output would, and stands at the position asked for until then.
  const HOLD_MS = 250;
  const holdPlay = (p, hold = HOLD_MS) => p.evaluateOnNewDocument((ms) => {
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function() {
      return new Promise((resolve) => setTimeout(resolve, ms)).then(() => play.call(this));
    };
  }, hold);

  await t.test('times each start of the music from the <audio> element against the clock, ' +
                   'plus its output\'s latency; seeks and pauses stay in step', async () => {
    // The pictures' time less the music's, once the music plays: where the
    // music starts in the demo, the same after every seek and pause.
    const offsets = [];
    const inStep = async (page, what) => {
      await sleep(400);
      const [music, picture] = await page.evaluate(() => [qorPage.audio.currentTime * 1000,
                                                           qorPage.now.ms]);
      offsets.push(picture - music);
      assert.ok(Math.abs(offsets.at(-1) - offsets[0]) < 100,
                `${what}: the pictures ${offsets.at(-1)} ms ahead of the music, not ` +
                `${offsets[0]} ms as at the start`);
    };
    let outputLatency = 0;
    const real = await timedRun(async () => {}, async (page) => {
      await measured(page);
      // Through an AudioContext, which tells its output's latency.
      outputLatency = await page.evaluate(() => qorPage.outputLatencyMs());
      await inStep(page, 'from the start');
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(() => qorPage.musicDelays.length > 1, {polling: 20});
      await inStep(page, 'after a seek');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => qorPage.now.paused && qorPage.audio.paused, {polling: 20});
      await sleep(300);
      assert.strictEqual(await page.evaluate(() => qorPage.musicDelays.length), 2,
                         'a start timed while paused');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => qorPage.musicDelays.length > 2, {polling: 20});
      await inStep(page, 'after the pause');
    });
    assert.ok(outputLatency > 0, 'the sound is not heard through an AudioContext');
    for (const delay of real.delays)
      assert.ok(delay >= outputLatency && delay < outputLatency + 200,
                `${real.delays} ms with an output latency of ${outputLatency} ms`);

    const held = await timedRun(holdPlay);
    const extra = held.delays[0] - real.delays[0];
    console.log(`the <audio> element heard ${real.delays.map((d) => d.toFixed(1))} ms after ` +
                `a start, seek, resume (${outputLatency.toFixed(1)} ms of it the output's ` +
                `latency); held back ${HOLD_MS} ms: ${held.delays[0].toFixed(1)} ms`);
    assert.ok(Math.abs(extra - HOLD_MS) < 40, `held back ${HOLD_MS} ms, measured ${extra} ms more`);
  });

  await t.test('the pictures wait for the measured start of the music', async () => {
    const playFor = async () => sleep(5000);
    const real = await timedRun(async () => {}, playFor);
    // Within the quarter second that the player waits for the measure.
    const held = await timedRun((p) => holdPlay(p, 150), playFor);
    const extra = held.delays[0] - real.delays[0];
    // Pictures both runs showed from just after the held start on, timed
    // from the start's ask (at the same moment of the demo in both; the
    // click's moment is known only to an animation frame).
    const from = held.musicAskedAt[0] + held.delays[0] + 50;
    const shifts = [];
    for (let i = 1; i < held.shownAt.length; ++i)
      if (held.shownAt[i] > from && held.shownAt[i] < from + 2500 && real.shownAt[i] !== undefined)
        shifts.push(held.shownAt[i] - held.musicAskedAt[0] -
                    (real.shownAt[i] - real.musicAskedAt[0]));
    shifts.sort((a, b) => a - b);
    const shift = shifts[Math.floor(shifts.length / 2)];
    console.log(`start delays ${real.delays[0].toFixed(1)} and ${held.delays[0].toFixed(1)} ms: ` +
                `the pictures ${shift.toFixed(1)} ms later (median of ${shifts.length})`);
    assert.ok(shifts.length > 100, `${shifts.length} pictures in both runs`);
    assert.ok(Math.abs(shift - extra) < 5,
              `the pictures moved ${shift} ms for a start measured ${extra} ms later`);
  });

  // Refused, the element never moves: the pictures went on only after the
  // player's quarter second of waiting for the measure, at every start.
  await t.test('a start the browser refuses to play holds no picture back', async () => {
    const refuse = (p) => p.evaluateOnNewDocument(() => {
      HTMLMediaElement.prototype.play = () =>
          Promise.reject(new DOMException('no sound here', 'NotAllowedError'));
    });
    const run = await timedRun(refuse, async (page) => {
      await sleep(1500);
      assert.ok(await visible(page, 'sound-off'), 'no cue that the sound is off');
    });
    const asked = run.musicAskedAt[0];
    const next = run.shownAt.find((at) => at > asked);
    assert.deepStrictEqual(run.delays, []);
    console.log(`refused start: the next picture ${(next - asked).toFixed(1)} ms after it`);
    assert.ok(next - asked < 100, `the next picture ${next - asked} ms after the refused start`);
  });

  await t.test('a context suspended under the music shows the sound-off cue; a key brings ' +
                   'the sound back', async () => {
    const keepContexts = (p) => p.evaluateOnNewDocument(() => {
      window.contexts = [];
      const Context = window.AudioContext;
      window.AudioContext = class extends Context {
        constructor(...options) {
          super(...options);
          window.contexts.push(this);
        }
      };
    });
    await timedRun(keepContexts, async (page) => {
      await measured(page);
      assert.ok(!(await visible(page, 'sound-off')), 'the cue with the sound on');
      await page.evaluate(() => window.contexts[0].suspend());
      await page.waitForFunction(() => qorPage.musicBlocked, {polling: 20, timeout: 5000});
      assert.ok(await visible(page, 'sound-off'), 'no cue with the context suspended');
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.contexts[0].state === 'running' &&
                                       !qorPage.musicBlocked && !qorPage.audio.paused,
                                 {polling: 20, timeout: 5000});
      assert.ok(!(await visible(page, 'sound-off')), 'the cue stays');
    });
  });

  await t.test('#chapter= starts at the chapter\'s first picture', async () => {
    const {page, errors} = await open(browser, server, '?autoplay&frame-hashes#chapter=parade');
    await playerReady(page);
    const hashes = await page.evaluate(() => qorPage.frameHashes);
    assert.strictEqual(firstAfterLoading(hashes), startPicture('parade'));
    await checkShown(page, '#chapter=parade');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('reads the address\'s moment strictly: a whole number of seconds is a time, ' +
                   'anything else starts at the beginning with a warning',
               async () => {
    const cases = [
      ['#t=5', startPicture('5.0')],
      ['#t=12;alert(1)', 1],
      ['#chapter=%3Cimg%20src%3Dx%3E', 1],
      ['#t=1e9', 1],
    ];
    for (const [hash, want] of cases) {
      const warnings = [];
      const {page, errors} = await open(
          browser, server, '?autoplay&frame-hashes' + hash, undefined,
          async (p) => p.on('console', (m) => { if (m.type() === 'warn') warnings.push(m.text()); }));
      await playerReady(page);
      const hashes = await page.evaluate(() => qorPage.frameHashes);
      assert.strictEqual(firstAfterLoading(hashes), want, hash);
      if (want === 1) assert.ok(warnings.some((w) => /not a moment of the demo/.test(w)), hash);
      await checkShown(page, hash);
      assert.deepStrictEqual(errors, [], hash);
      await page.close();
    }
  });

  await t.test('says what is wrong with a query parameter', async () => {
    const {page} = await open(browser, server, '?fps=fast');
    await waitForState(page, 'failed');
    assert.match(await page.$eval('#message-text', (e) => e.textContent),
                 /--fps takes a whole number from 0 to 100000, not 'fast'/);
  });

  await t.test('shows a message when the data package cannot be downloaded', async () => {
    const broken = await serve(['qor.data.gz']);
    t.after(() => broken.close());
    const {page} = await open(browser, broken, '');
    await waitForState(page, 'failed');
    assert.ok(await visible(page, 'message'));
    assert.match(await page.$eval('#message-text', (e) => e.textContent), /qor\.data/);
    assert.strictEqual(await page.evaluate(() => qorPage.presentations), 0);
  });

  await t.test('names a missing qor.wasm and says what to do', async () => {
    const broken = await serve(['qor.wasm']);
    t.after(() => broken.close());
    const {page} = await open(browser, broken, '');
    await waitForState(page, 'failed');
    const said = await text(page, 'message-text');
    assert.match(said, /qor\.wasm is missing from the page's folder \(HTTP 404\)/);
    assert.match(said, /Unpack the whole web archive/);
    await page.close();
  });

  // Opened from disk it said only "Script error.".
  await t.test('opened from a file, says to serve it and how', async () => {
    const page = await browser.newPage();
    await page.goto('file://' + path.join(webDir, 'index.html'));
    await waitForState(page, 'failed');
    assert.strictEqual(await text(page, 'message-title'), 'Open the page through a web server');
    assert.match(await text(page, 'message-text'), /python3 -m http\.server/);
    await page.close();
  });

  // ?capture=x.mp4, ?frames=out, ?window&scale=2 were taken silently, ?until
  // answered with a hint about --capture, and ?autoplay=no autoplayed.
  await t.test('refuses the options a page cannot honour and reads flags as flags', async () => {
    const refused = [
      ['?capture=x.mp4', /unknown parameter 'capture'/],
      ['?frames=out', /unknown parameter 'frames'/],
      ['?window&scale=2', /unknown parameter 'window'/],
      ['?until=3', /unknown parameter 'until'/],
      ['?headless', /unknown parameter 'headless'/],
      ['?autoplay=maybe', /autoplay is a flag: .* not 'maybe'/],
    ];
    for (const [query, said] of refused) {
      const {page} = await open(browser, server, query);
      await waitForState(page, 'failed');
      assert.strictEqual(await text(page, 'message-title'),
                         'The address asks for something the demo does not know', query);
      assert.match(await text(page, 'message-text'), said, query);
      assert.strictEqual(await page.evaluate(() => qorPage.presentations), 0, query);
      await page.close();
    }
    for (const [query, started] of [['?autoplay=no', false], ['?autoplay=0', false],
                                    ['?autoplay=yes', true]]) {
      const {page, errors} = await open(browser, server, query + '&virtual-fps=60');
      await waitForState(page, started ? 'playing' : 'waiting');
      assert.strictEqual(await visible(page, 'start'), !started, query);
      assert.deepStrictEqual(errors, [], query);
      await page.close();
    }
  });

  // ?help was a 1948-pixel panel with its top at -674 px that could not
  // scroll, listing options the page ignores.
  await t.test('?help shows the page\'s own parameters and keys in a panel that fits and ' +
                   'scrolls', async () => {
    const {page} = await open(browser, server, '?help', {width: 640, height: 360});
    await waitForState(page, 'ended');
    const help = await text(page, 'message-text');
    for (const own of ['fps=N', 'aspect=', 'filter=', 'autoplay', 'virtual-fps', 'Escape'])
      assert.ok(help.includes(own), `no ${own} in the help`);
    for (const foreign of ['--capture', '--snapshots', '--window', '--headless', '--until'])
      assert.ok(!help.includes(foreign), `${foreign} in the help`);
    const b = await box(page, 'message');
    assert.ok(b.top >= 0 && b.bottom <= b.height && b.left >= 0 && b.right <= b.width,
              `the panel ${JSON.stringify(b)} leaves the window`);
    assert.ok(b.scrolls, 'the panel is cut off instead of scrolling');
    await page.close();
  });

  // The waiting picture showed the loading bar stopped under the prompt; on
  // a touch screen the prompt said "Click" and a tap showed no controls.
  await t.test('on a touch screen the ready page says "Tap", dims the loading picture, and ' +
                   'a tap starts the demo and shows the controls', async () => {
    const phone = {width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2};
    const {page, errors} = await open(browser, server, '?virtual-fps=60', phone);
    await waitForState(page, 'waiting');
    assert.strictEqual(await text(page, 'start-prompt'), 'Tap to start');
    const veil = await box(page, 'start'), picture = await box(page, 'screen');
    assert.deepStrictEqual([veil.top, veil.left, veil.bottom, veil.right],
                           [picture.top, picture.left, picture.bottom, picture.right],
                           'the ready veil is not where the picture is');
    assert.ok(await page.$eval('#start', (e) => getComputedStyle(e).backgroundColor !==
                                                'rgba(0, 0, 0, 0)'), 'the veil does not dim');
    await page.touchscreen.tap(400, 200);
    await page.waitForFunction(() => qorPage.state !== 'waiting', {polling: 50});
    assert.ok(await page.evaluate(() => document.body.classList.contains('active')),
              'no controls after the tap');
    await sleep(500);
    assert.ok(await page.$eval('#fullscreen', (e) => Number(getComputedStyle(e).opacity) > 0.5),
              'the full-screen button stays invisible after a tap');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  // With ?autoplay and the sound held back, the demo played silently with
  // only a console warning.
  await t.test('with autoplay and the sound held back, says so and brings the music in at ' +
                   'its place on a key', async () => {
    // Headless Chromium plays sound without a click; here play() refuses as
    // a browser's autoplay policy does, until a click, tap or key in the page.
    const {page, errors} = await open(browser, server, '?autoplay', undefined, (p) =>
        p.evaluateOnNewDocument(() => {
          let touched = false;
          for (const type of ['keydown', 'pointerdown'])
            window.addEventListener(type, () => { touched = true; }, {capture: true});
          const play = HTMLMediaElement.prototype.play;
          HTMLMediaElement.prototype.play = function() {
            if (touched) return play.call(this);
            return Promise.reject(new DOMException('play() needs a click first',
                                                   'NotAllowedError'));
          };
        }));
    await waitForState(page, 'playing');
    await page.waitForFunction(() => qorPage.musicBlocked, {timeout: 10000, polling: 50});
    assert.ok(await visible(page, 'sound-off'), 'no cue that the sound is off');
    assert.match(await text(page, 'sound-off'), /Sound is off: click or press a key for sound/);
    await sleep(1500);
    await page.keyboard.press('Shift');
    await page.keyboard.press('x');
    await page.waitForFunction(() => qorPage.audioPlayed, {polling: 50});
    assert.ok(!(await visible(page, 'sound-off')), 'the cue stays');
    const [position, due] = await page.evaluate(
        () => [qorPage.audio.currentTime, (performance.now() - qorPage.musicStartedAt) / 1000]);
    assert.ok(due > 1.4 && Math.abs(position - due) < 0.4,
              `the music is at ${position} s where the pictures are at ${due} s`);
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  // The manifest had only a 256x256 icon; installers ask for 192x192 and
  // 512x512, and launchers that cut their own shape for a maskable one.
  await t.test('the manifest\'s icons are served, PNGs of the sizes they claim', async () => {
    const base = `http://127.0.0.1:${server.address().port}/`;
    const manifest = await (await fetch(base + 'manifest.webmanifest')).json();
    const claimed = [];
    for (const icon of manifest.icons) {
      const response = await fetch(base + icon.src);
      assert.strictEqual(response.status, 200, icon.src);
      assert.strictEqual(icon.type, 'image/png', icon.src);
      const png = Buffer.from(await response.arrayBuffer());
      assert.ok(png.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])) &&
                png.toString('latin1', 12, 16) === 'IHDR', `${icon.src} is no PNG`);
      assert.strictEqual(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
      claimed.push(`${icon.sizes} ${icon.purpose}`);
    }
    for (const wanted of ['192x192 any', '512x512 any', '512x512 maskable'])
      assert.ok(claimed.includes(wanted), `no ${wanted} icon: ${claimed}`);
  });

  await t.test('plays offline after one visit: the service worker serves it with the server ' +
                   'stopped', async () => {
    const once = await serve();
    const {page, errors} = await open(browser, once, '?virtual-fps=60');
    await waitForState(page, 'waiting');
    const kept = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      for (let i = 0; i < 100 && registration.active.state !== 'activated'; ++i)
        await new Promise((resolve) => setTimeout(resolve, 50));
      const names = await caches.keys();
      const cache = await caches.open(names.find((n) => n.startsWith('qor-')));
      return {names, files: (await cache.keys()).map((r) => new URL(r.url).pathname)};
    });
    assert.match(kept.names.join(' '), /qor-1\.\d+\.\d+-[0-9a-f]{16}/);
    const icons = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'))).icons;
    for (const file of ['/index.html', '/qor.wasm', '/qor.data.gz', '/qor.js', '/page.js',
                        '/manifest.webmanifest', ...icons.map((icon) => '/' + icon.src)])
      assert.ok(kept.files.includes(file), `${file} not kept: ${kept.files}`);
    const port = once.address().port;
    await stop(once);
    await assert.rejects(fetch(`http://127.0.0.1:${port}/index.html`), 'the server still answers');

    await page.reload();
    await waitForState(page, 'waiting');
    await page.mouse.click(320, 240);
    await waitForState(page, 'ended', 120000);
    assert.strictEqual(await page.evaluate(() => qorPage.presentations), referenceHashes.length);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('the bytes to the start prompt, and its time at 10 Mbit/s', async () => {
    const counted = await serve();
    t.after(() => counted.close());
    const context = await browser.createBrowserContext(); // nothing cached
    const page = await context.newPage();
    await page.setViewport({width: 640, height: 480});
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.emulateNetworkConditions({download: 10e6 / 8, upload: 10e6 / 8, latency: 20});
    await page.goto(`http://127.0.0.1:${counted.address().port}/index.html`);
    await waitForState(page, 'waiting', 60000);
    const prompt = await page.evaluate(() => qorPage.times.prompt);
    const sent = counted.sent, requests = counted.requests.length;
    // The service worker then keeps the files, from the browser's cache.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(1000);
    console.log(`to the start prompt: ${(sent / 1e6).toFixed(2)} MB in ${requests} requests, ` +
                `${(prompt / 1000).toFixed(2)} s at 10 Mbit/s; ${counted.sent - sent} bytes more ` +
                `as the service worker keeps the page`);
    // Half of the 9.9 MB that the page took with the uncompressed package.
    assert.ok(sent <= 4.95e6, `${sent} bytes`);
    assert.deepStrictEqual(errors, []);
    await context.close();
  });

  await t.test('the whole demo on the virtual clock against the native headless run',
               async () => {
    const {page, errors} = await open(browser, server, '?virtual-fps=60');
    await waitForState(page, 'waiting');
    await page.mouse.click(320, 240);
    await waitForState(page, 'ended', 120000);
    const t0 = await page.evaluate(() => qorPage.times.end - qorPage.times.start);
    const qor = process.env.QOR_HEADLESS;
    let native = 0;
    if (qor) {
      const runs = [];
      for (let i = 0; i < 3; ++i) {
        const started = process.hrtime.bigint();
        execSync(`"${qor}" --headless --fps 60`, {stdio: 'ignore'});
        runs.push(Number(process.hrtime.bigint() - started) / 1e6);
      }
      native = runs.sort((a, b) => a - b)[1];
    }
    console.log(`whole demo on the virtual clock: page ${(t0 / 1000).toFixed(2)} s` +
                (native ? `, native headless ${(native / 1000).toFixed(2)} s (median of 3 ` +
                          `whole processes), page/native ${(t0 / native).toFixed(2)}` : ''));
    assert.deepStrictEqual(errors, []);
    await page.close();
  });
});

test('the page, data included, is well under 10 MB as a server sends it (gzip)', () => {
  let total = 0;
  for (const name of fs.readdirSync(webDir))
    total += zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), {level: 9}).length;
  console.log(`page size, gzip-compressed: ${(total / 1048576).toFixed(2)} MB`);
  assert.ok(total < 8 * 1048576, `${total} bytes`);
});
