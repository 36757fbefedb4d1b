// The page's picture against its sound on a real sound server: a PulseAudio
// daemon of this test's own whose default sink is a null sink at 44100 Hz,
// its monitor recorded (parec) with the time of every read on the wall
// clock that performance.timeOrigin + performance.now() keeps in node and
// in the browser alike. Headless Chromium plays the page into it, unmuted.
// The recording is matched against the soundtrack as the page itself
// decodes it: the moment the music's start was heard, against the moment
// the page asked for it plus the delay the page measured, which the
// pictures wait (test 'the pictures wait for the measured start of the
// music' in page.test.js). Skipped where pulseaudio or parec is missing.
//
// Environment: QOR_WEB_DIR, the built page (build-web/).
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const {execFileSync, execSync, spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {performance} = require('node:perf_hooks');
const puppeteer = require('puppeteer-core');

const webDir = process.env.QOR_WEB_DIR;
const RATE = 44100;
// Pictures after their sound by this much (ms): measured 2 to 19; without
// the context's latency they came 32 to 36 ms early, with the element alone
// 58 ms early. A run with a stall (a loaded machine) may fall outside: up
// to three runs are measured, one in the bounds passes.
const EARLY_MS = 15, LATE_MS = 25;

const has = (program) => {
  try {
    execSync(`command -v ${program}`, {stdio: 'ignore'});
    return true;
  } catch {
    return false;
  }
};

// The page's folder over HTTP, as any static server sends it.
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) ||
                 'index.html';
    const file = path.join(webDir, path.normalize(name));
    if (!file.startsWith(webDir) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
    response.writeHead(200, {'Content-Type': type[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Mono samples of s16le stereo.
function mono(bytes) {
  const out = new Float32Array(bytes.length >> 2);
  for (let i = 0; i < out.length; ++i)
    out[i] = 0.5 * (bytes.readInt16LE(4 * i) + bytes.readInt16LE(4 * i + 2));
  return out;
}

// The recording's index at which `music` (from 0.3 s to 2.3 s of it) lies,
// by normalised correlation: coarse steps of 16 samples, then each.
function matchAt(recording, music) {
  const a = Math.round(0.3 * RATE), b = Math.round(2.3 * RATE);
  const score = (lag) => {
    let dot = 0, energy = 0;
    for (let i = a; i < b; ++i) {
      const r = recording[lag + i];
      dot += r * music[i];
      energy += r * r;
    }
    return dot / Math.sqrt(energy + 1);
  };
  let best = -Infinity, at = 0;
  const consider = (lag) => {
    const s = score(lag);
    if (s > best) [best, at] = [s, lag];
  };
  for (let lag = 0; lag + b < recording.length; lag += 16) consider(lag);
  const coarse = at;
  for (let lag = Math.max(0, coarse - 16); lag <= coarse + 16 && lag + b < recording.length; ++lag)
    consider(lag);
  return at;
}

// One run from the start prompt: how much later than their sound the
// page's pictures after the music's start are shown, in ms.
async function measure(browser, server, env, children) {
  // The monitor: "when the bytes so far had arrived" for every read.
  const chunks = [], stamps = [];
  let bytes = 0;
  const parec = spawn('parec', ['--device=qor_sink.monitor', '--raw', '--format=s16le',
                                `--rate=${RATE}`, '--channels=2', '--latency-msec=5'],
                      {env, stdio: ['ignore', 'pipe', 'ignore']});
  children.push(parec);
  parec.stdout.on('data', (chunk) => {
    chunks.push(chunk);
    bytes += chunk.length;
    stamps.push([performance.timeOrigin + performance.now(), bytes]);
  });

  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForFunction(() => qorPage.state === 'waiting', {timeout: 30000, polling: 50});
  await page.evaluate(() => {
    window.asked = [];
    const musicAt = qorPage.musicAt;
    qorPage.musicAt = (seconds, playing) => {
      if (playing) window.asked.push([performance.timeOrigin + performance.now(), seconds]);
      musicAt(seconds, playing);
    };
  });
  await page.mouse.click(320, 240);
  await page.waitForFunction(() => qorPage.musicDelays.length > 0, {timeout: 10000, polling: 20});
  await new Promise((resolve) => setTimeout(resolve, 2800));
  const run = await page.evaluate(async () => {
    // The soundtrack as this browser decodes it, its first 3 s.
    const file = await (await fetch(qorPage.musicUrl)).arrayBuffer();
    const decoded = await new OfflineAudioContext(2, 44100, 44100).decodeAudioData(file);
    const l = decoded.getChannelData(0), r = decoded.getChannelData(1);
    const music = [];
    for (let i = 0; i < 3 * 44100; ++i) music.push(Math.round(16384 * (l[i] + r[i])));
    return {asked: window.asked[0], delay: qorPage.musicDelays[0],
            latency: qorPage.outputLatencyMs(), music, rate: decoded.sampleRate};
  });
  parec.kill();
  await page.close();
  assert.deepStrictEqual(errors, []);
  assert.strictEqual(run.rate, RATE);

  const recording = mono(Buffer.concat(chunks));
  const at = matchAt(recording, Float32Array.from(run.music));
  // The recorded sample `at` came with the read that brought byte 4 * at + 4.
  const byte = 4 * at + 4;
  const [arrived, total] = stamps.find(([, b]) => b >= byte);
  const heardMs = arrived - (total - byte) / 4 / RATE * 1000 + run.asked[1] * 1000;
  const shownMs = run.asked[0] + run.delay;
  const late = shownMs - heardMs;
  console.log(`on a PulseAudio sink: the music heard ${(heardMs - run.asked[0]).toFixed(1)} ms ` +
              `after the page asked; the page measured ${run.delay.toFixed(1)} ms ` +
              `(the output's latency now ${run.latency.toFixed(1)} ms): the pictures ` +
              `${late.toFixed(1)} ms after their sound`);
  return late;
}

test('on a PulseAudio sink the page\'s music is heard when its pictures say',
     {skip: !(has('pulseaudio') && has('parec') && has('pactl')) &&
           'pulseaudio, parec or pactl is not installed (scripts/setup.sh installs them)'},
     async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qor-pulse-'));
  fs.mkdirSync(path.join(work, 'pulse'));
  fs.writeFileSync(path.join(work, 'pulse.pa'),
                   'load-module module-null-sink sink_name=qor_sink rate=44100 channels=2\n' +
                   'set-default-sink qor_sink\n' +
                   `load-module module-native-protocol-unix socket=${work}/pulse/native ` +
                   'auth-anonymous=1\n');
  const env = {...process.env, HOME: work, PULSE_RUNTIME_PATH: path.join(work, 'pulse'),
               PULSE_STATE_PATH: path.join(work, 'pulse'),
               PULSE_SERVER: `unix:${work}/pulse/native`};
  const children = [];
  const server = await serve();
  let browser = null;
  t.after(async () => {
    if (browser) await browser.close();
    server.close();
    for (const child of children.reverse()) child.kill();
    fs.rmSync(work, {recursive: true, force: true});
  });
  children.push(spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
                                     '--use-pid-file=no', '--disable-shm=yes', '-F',
                                     path.join(work, 'pulse.pa')], {env, stdio: 'ignore'}));
  let up = false;
  for (let i = 0; i < 100 && !up; ++i) {
    try {
      execFileSync('pactl', ['info'], {env, stdio: 'ignore'});
      up = true;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  if (!up) {
    t.skip('pulseaudio does not start here');
    return;
  }

  browser = await puppeteer.launch({
    executablePath: execSync('command -v chromium', {encoding: 'utf8'}).trim(),
    headless: true,
    ignoreDefaultArgs: ['--mute-audio'],
    env,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
           ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  const runs = [];
  for (let attempt = 0; attempt < 3; ++attempt) {
    const late = await measure(browser, server, env, children);
    runs.push(late.toFixed(1));
    if (late > -EARLY_MS && late < LATE_MS) break;
  }
  const late = Number(runs.at(-1));
  assert.ok(late > -EARLY_MS && late < LATE_MS,
            `the pictures ${runs.join(', ')} ms after their sound in three runs`);
});
