// The web page in a real browser: Debian's headless Chromium, driven over the
// DevTools protocol by puppeteer-core, with the page served from 127.0.0.1.
//
// Environment: QOR_WEB_DIR, the built page (build-web/); QOR_FRAME_HASHES, the
// headless run's frames at 60 fps as "SEQ ENTRY HASH" lines (qor --headless
// --frame-hashes), SEQ from 1 for the loading picture. The page numbers its
// presentations from 0.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const {execSync} = require('node:child_process');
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

  await t.test('says what is wrong with a query parameter', async () => {
    const {page} = await open(browser, server, '?fps=fast');
    await waitForState(page, 'failed');
    assert.match(await page.$eval('#message-text', (e) => e.textContent),
                 /--fps takes a whole number from 0 to 100000, not 'fast'/);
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
