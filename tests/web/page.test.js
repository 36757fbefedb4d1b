// The web page in a real browser: Debian's headless Chromium, driven over the
// DevTools protocol by puppeteer-core, with the page served from 127.0.0.1.
//
// Environment: QOR_WEB_DIR, the built page (build-web/); QOR_FRAME_HASHES, the
// headless run's frames at 60 fps as "SEQ ENTRY HASH" lines (qor --headless
// --frame-hashes), SEQ from 1 for the loading picture; QOR_EXE, the host's
// qor beside its data, for the headless run's first picture of a --start.
// The page numbers its pictures from 0.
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
  '.data': 'application/octet-stream',
};

// A static server of the page; the names in `missing` answer 404.
function serve(missing = []) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) ||
                 'index.html';
    const file = path.join(webDir, path.normalize(name));
    if (missing.includes(name) || !file.startsWith(webDir) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'text/plain'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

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

// Opens the page at `query` and collects what its console says in error.
async function open(browser, server, query) {
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 480});
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
  return {page, errors};
}

// The picture number the headless run starts its record with for --start `when`.
function startPicture(when) {
  const file = path.join(os.tmpdir(), `qor-start-${process.pid}.txt`);
  execFileSync(process.env.QOR_EXE, ['--headless', '--start', when, '--frame-hashes', file],
               {cwd: path.dirname(process.env.QOR_EXE), stdio: 'ignore'});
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
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The page believes it is hidden, or shown again, as a tab in the background is.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible',
                                                      configurable: true});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

const waitForState = (page, wanted, timeout = 30000) =>
    page.waitForFunction((s) => qorPage.state === s, {timeout, polling: 50}, wanted);
const visible = (page, id) => page.$eval('#' + id, (e) => !e.hidden);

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

  await t.test('#chapter= starts at the chapter\'s first picture', async () => {
    const {page, errors} = await open(browser, server, '?autoplay&frame-hashes#chapter=parade');
    await playerReady(page);
    const hashes = await page.evaluate(() => qorPage.frameHashes);
    assert.strictEqual(firstAfterLoading(hashes), startPicture('parade'));
    await checkShown(page, '#chapter=parade');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('says what is wrong with a query parameter', async () => {
    const {page} = await open(browser, server, '?fps=fast');
    await waitForState(page, 'failed');
    assert.match(await page.$eval('#message-text', (e) => e.textContent),
                 /--fps takes a whole number from 0, not 'fast'/);
  });

  await t.test('shows a message when the data package cannot be downloaded', async () => {
    const broken = await serve(['qor.data']);
    t.after(() => broken.close());
    const {page} = await open(browser, broken, '');
    await waitForState(page, 'failed');
    assert.ok(await visible(page, 'message'));
    assert.match(await page.$eval('#message-text', (e) => e.textContent), /qor\.data/);
    assert.strictEqual(await page.evaluate(() => qorPage.presentations), 0);
  });
});

test('the page, data included, is well under 10 MB as a server sends it (gzip)', () => {
  let total = 0;
  for (const name of fs.readdirSync(webDir))
    total += zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), {level: 9}).length;
  console.log(`page size, gzip-compressed: ${(total / 1048576).toFixed(2)} MB`);
  assert.ok(total < 8 * 1048576, `${total} bytes`);
});
