// SPDX-License-Identifier: GPL-3.0-or-later
// The browser tab's figures, in headless Chromium on the site that scripts/web built, beside the
// window's goals: the load to the title's first frame (a new profile, a reload), the bytes sent
// (gzipped), the processor and the wake-ups of the game's waits at the blinking title and at
// prompts, a key to its pixels, and the countdown's length on the game's real clock.
//   node bench/web/bench.js [IDLE_SECONDS]
// Prints one FIGURE line a figure (figure, measured, limit, verdict, reference) for bench/run.sh;
// exits 1 when a figure misses its limit.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const harness = require('../../tests/web/harness.js');

const idleSeconds = Number(process.argv[2] || 10);
let missed = 0;

function figure(name, measured, limit, met, reference = '-') {
  const verdict = met === null ? '-' : met ? 'met' : 'MISSED';
  if (met === false) ++missed;
  console.log(['FIGURE', name, measured, limit, verdict, reference].join('\t'));
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The hooks the benchmark adds to the tests' own: when the title is first in the canvas, and
// every put with the time bar's cells at that moment.
function benchHooks() {
  const test = window.korvalenTest;
  test.puts = [];
  test.put = function(atMs) {
    const game = window.korvalenInstance;
    if (!game) return;
    if (this.titleAt === undefined && game.screenText().includes('Hit any key to start')) {
      this.titleAt = atMs;
    }
    let bar = 0;
    for (let row = 3; row <= 22; ++row) bar += (game.cell(row, 10) & 255) === 178 ? 1 : 0;
    this.puts.push({atMs, bar});
  };
}

async function open(browser, url, options = {}) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { window.korvalenTest = {}; });
  await page.evaluateOnNewDocument(benchHooks);
  return harness.openGame(browser, url, {page, clockSpeed: 0, ...options});
}

async function titleAt(game) {
  await game.page.waitForFunction(() => window.korvalenTest.titleAt !== undefined);
  return game.page.evaluate(() => window.korvalenTest.titleAt);
}

// The game's wake-ups and the page's processor time (its main thread) over `seconds`.
async function idle(game, seconds) {
  const cdp = await game.page.createCDPSession();
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics
                               .find((m) => m.name === 'TaskDuration').value;
  const wakeups = () => game.page.evaluate(() => window.korvalenInstance.wakeups());
  const w0 = await wakeups();
  const t0 = await task();
  await sleep(seconds * 1000);
  const w1 = await wakeups();
  const t1 = await task();
  await cdp.detach();
  return {wakeups: w1 - w0, cpuPercent: (t1 - t0) / seconds * 100};
}

(async () => {
  const site = await harness.serveSite();
  const profiles = [];
  const newBrowser = async () => {
    const p = harness.newProfile();
    profiles.push(p);
    return harness.launch(p);
  };
  try {
    // Load to the title's first frame: a new profile each time (the first visit fills IndexedDB),
    // then reloads of one of them.
    const fresh = [];
    const reload = [];
    let bytes = 0;
    for (let i = 0; i < 5; ++i) {
      const browser = await newBrowser();
      await browser.newPage();  // the browser's own start is not the page's
      const sentBefore = site.sent.length;
      const game = await open(browser, site.url);
      fresh.push(await titleAt(game));
      if (i === 0) {
        await sleep(300);
        bytes = site.sent.slice(sentBefore).reduce((n, s) => n + s.bytes, 0);
      }
      for (let j = 0; j < (i === 0 ? 5 : 0); ++j) {
        await game.page.reload();
        reload.push(await titleAt(game));
      }
      await browser.close();
    }
    figure('Load to the title\'s first frame, a new profile (median of 5)',
           `${median(fresh).toFixed(0)} ms`, '<= 150 ms', median(fresh) <= 150,
           `${Math.min(...fresh).toFixed(0)}-${Math.max(...fresh).toFixed(0)} ms`);
    figure('Load to the title\'s first frame, a reload (median of 5)',
           `${median(reload).toFixed(0)} ms`, '-', null,
           `${Math.min(...reload).toFixed(0)}-${Math.max(...reload).toFixed(0)} ms`);
    const files = fs.readdirSync(harness.kSiteDir).map((f) => {
      const size = fs.statSync(path.join(harness.kSiteDir, f)).size;
      return `${f} ${(size / 1024).toFixed(0)} KB`;
    });
    figure('Bytes sent for a visit (gzipped, every file of the site)',
           `${(bytes / 1024).toFixed(0)} KB`, '<= 300 KB', bytes <= 300 * 1024,
           `unpacked: ${files.join(', ')}`);

    // The waits, on the game's own clock.
    const browser = await newBrowser();
    const title = await open(browser, site.url);
    await title.waitForText('Hit any key to start');
    await sleep(500);
    const atTitle = await idle(title, idleSeconds);
    const edges = idleSeconds * 1e9 / (16 * 1e9 / 70);
    figure(`Wake-ups waiting: the title, its line blinking (${idleSeconds} s)`,
           `${atTitle.wakeups}`, `<= ${edges.toFixed(0)} (one a blink edge)`,
           atTitle.wakeups <= Math.ceil(edges) + 1,
           `CPU ${atTitle.cpuPercent.toFixed(2)} % of a core (the page's main thread)`);
    await title.page.close();

    const prompt = await open(browser, site.url, {query: 'NOSOUND&P:ANN'});
    await prompt.waitForText('Hit any key to start');
    await prompt.press('Space');
    await prompt.waitForText('ANN, hit any key to start spinner.');
    await sleep(500);
    const atPrompt = await idle(prompt, idleSeconds);
    figure(`Wake-ups waiting: the start-of-turn prompt, nothing blinking (${idleSeconds} s)`,
           `${atPrompt.wakeups}`, '0', atPrompt.wakeups === 0,
           `CPU ${atPrompt.cpuPercent.toFixed(2)} % of a core (the page's main thread)`);

    // The countdown on the real clock: from the time bar's first cell to its last.
    await prompt.page.evaluate(() => { window.korvalenTest.puts = []; });
    await prompt.pressUntil('Space', (s) => s.includes('Hit any key to stop spinner.'), 'spin');
    await prompt.press('Space');
    await prompt.waitForText('F5 for correct answer', 40000);
    const puts = await prompt.page.evaluate(() => window.korvalenTest.puts);
    const first = puts.find((p) => p.bar === 1);
    const last = puts.find((p) => p.bar === 20);
    const measured = (last.atMs - first.atMs) / 1000;
    const expected = 361 * 65536 / 1193180;
    figure('Timing: the countdown, the time bar\'s first cell to its last (361 ticks)',
           `${measured.toFixed(3)} s`, `${expected.toFixed(3)} s +- 1 %`,
           Math.abs(measured - expected) <= expected * 0.01,
           `${((measured / expected - 1) * 100).toFixed(2)} % off`);
    await prompt.page.close();

    // A key to its pixels: a letter typed in the name field, to the canvas' put.
    const typing = await open(browser, site.url, {query: 'NOSOUND'});
    await typing.waitForText('Hit any key to start');
    await typing.press('Space');
    await typing.pressUntil('1', (s) => s.includes('Player #1'), 'the name field');
    await sleep(300);
    const delays = [];
    for (const letter of 'ABCDEFGHI') {
      await typing.page.evaluate(() => {
        window.korvalenTest.puts = [];
        window.addEventListener('keydown', (e) => { window.keyAt = e.timeStamp; },
                                {once: true, capture: true});
      });
      await typing.press(letter);
      await typing.page.waitForFunction(() => window.korvalenTest.puts.length > 0);
      delays.push(await typing.page.evaluate(
          () => window.korvalenTest.puts[0].atMs - window.keyAt));
      await sleep(100);
    }
    figure('Key to pixels: a letter in the name field (median of 9)',
           `${median(delays).toFixed(1)} ms`, '<= 16.7 ms (one frame)', median(delays) <= 16.7,
           `worst ${Math.max(...delays).toFixed(1)} ms`);
    await browser.close();
  } finally {
    site.server.close();
    for (const p of profiles) fs.rmSync(p, {recursive: true, force: true});
  }
  process.exit(missed > 0 ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
