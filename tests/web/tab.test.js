// SPDX-License-Identifier: GPL-3.0-or-later
// Korvalen's browser tab end to end in headless Chromium, by real key events, with the game's
// clock sped up as the other platforms' end-to-end tests speed it up: the title in the cells and
// in the canvas' pixels, a whole game for two players, help and the manual in the same tab, F2 and
// the speaker, files that outlive a reload and the browser, one tab at a time, and a browser that
// keeps nothing.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {serveSite, launch, newProfile, openGame, playWholeGame, Game} = require('./harness.js');

const T = Game.text;
let site;
const profiles = [];

before(async () => { site = await serveSite(); });
after(() => {
  site.server.close();
  for (const p of profiles) fs.rmSync(p, {recursive: true, force: true});
});

async function browserWithProfile(profile = null) {
  if (!profile) {
    profile = newProfile();
    profiles.push(profile);
  }
  return {browser: await launch(profile), profile};
}

// The canvas' pixel at (x, y) as [r, g, b], and its size.
async function canvasPixel(page, x, y) {
  return page.evaluate((px, py) => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(px, py, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, x, y);
}

test('the title is drawn: its cells, and the canvas at the screen\'s own pixels in 4:3', async () => {
  const {browser} = await browserWithProfile();
  try {
    const page = await browser.newPage();
    // Twice the pixels of the page's own, and a page wider than 4:3: black at the sides.
    await page.setViewport({width: 1200, height: 700, deviceScaleFactor: 2});
    const game = await openGame(browser, site.url, {page});
    const screen = await game.waitForText('Hit any key to start');
    assert.match(screen, /T H E {3}S P O R T S {3}T R I V I A {3}Q U I Z/);
    // Row 2, column 2 of the title: on its blue.
    const cell = await page.evaluate(() => window.korvalenInstance.cell(2, 2));
    assert.equal((cell >> 8) >> 4 & 7, 1, 'a blue background');

    const size = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const box = c.getBoundingClientRect();
      return {width: c.width, height: c.height, cssWidth: box.width, cssHeight: box.height};
    });
    assert.equal(size.width, Math.round(size.cssWidth * 2));
    assert.equal(size.height, Math.round(size.cssHeight * 2));
    // The picture 4:3, centred: its height the canvas' height.
    const pictureWidth = Math.round(size.height * 4 / 3);
    const left = Math.round((size.width - pictureWidth) / 2);
    assert.deepEqual(await canvasPixel(page, 4, size.height / 2), [0, 0, 0], 'black beside it');
    assert.deepEqual(await canvasPixel(page, left + 40, 80), [0, 0, 170], 'the title\'s blue');
    // The page keeps the game's keys: the canvas has the focus.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  } finally {
    await browser.close();
  }
});

test('a whole game for two players; a second tab waits and then finds the first one\'s scores',
     async () => {
  const {browser} = await browserWithProfile();
  try {
    const first = await openGame(browser, site.url);
    await first.waitForText('Hit any key to start');
    const second = await openGame(browser, site.url);
    await second.page.waitForFunction(
        () => document.getElementById('notices').innerText.includes('another tab'));
    assert.equal(await second.screen(), '', 'the second tab has not started');
    await first.page.bringToFront();

    const played = await playWholeGame(first, ['ANN', 'BOB']);
    assert.equal(played.turns, 20, 'ten rounds of two players');
    assert.ok(played.revealed, 'F5 showed a right answer');
    assert.match(played.screen, /And the winner is/);
    await first.press('n');
    await first.waitForText('Exit to DOS (Y/N)?');
    await first.press('y');
    await first.waitForText('Thanks for Playing Korvalen 95');
    const ended = await first.ended();
    assert.equal(ended.status, 0);
    const scores = await first.fileText('KORVALEN.WIN');
    assert.match(scores, /ANN/);
    assert.match(scores, /BOB/);

    // Play again: a fresh instance of the program, the same folder.
    const instance = await first.page.evaluate(() => {
      window.korvalenEnded = undefined;
      window.oldInstance = window.korvalenInstance;
      document.getElementById('again').click();
      return true;
    });
    assert.ok(instance);
    await first.waitForText('Hit any key to start');
    assert.ok(await first.page.evaluate(() => window.oldInstance !== window.korvalenInstance));
    assert.equal(await first.fileText('KORVALEN.WIN'), scores);

    // The second tab starts once the first has closed, and its folder holds those scores.
    await first.page.close();
    await second.waitForText('Hit any key to start');
    assert.equal(await second.fileText('KORVALEN.WIN'), scores);
    assert.doesNotMatch(await second.notices(), /another tab/);
  } finally {
    await browser.close();
  }
});

test('help, and the manual in the same tab: F1, F1 again, Esc', async () => {
  const {browser} = await browserWithProfile();
  try {
    const game = await openGame(browser, site.url);
    await game.waitForText('Hit any key to start');
    await game.press('F1');
    await game.waitForText('F1 for on-line Manual or any other key to return');
    await game.press('F1');
    const manual = await game.waitFor((s) => !s.includes('F1 for on-line Manual') &&
                                      s.includes('KORVALEN'), 'the manual');
    assert.doesNotMatch(manual, /Hit any key to start/);
    await game.press('PageDown');
    await game.press('Escape');
    await game.waitForText('Hit any key to start');
    // F1 never reached the browser: the page is where it was, the canvas has the keys.
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'screen');
  } finally {
    await browser.close();
  }
});

test('F2 switches the sound; the speaker is a square wave at the game\'s frequency', async () => {
  const {browser} = await browserWithProfile();
  try {
    const game = await openGame(browser, site.url);
    await game.waitForText('Hit any key to start');
    await game.press('Space');
    await game.pressUntil('y', (s) => s.includes('How many players (1-4)?'), 'the players');
    // The prompt beeps at 400 Hz.
    await game.page.waitForFunction(() => window.korvalenTest.tones.some((t) => t.hz === 400));
    const audio = await game.page.evaluate(() => {
      const a = window.korvalenAudio;
      return {type: a.osc.type, frequency: a.osc.frequency.value};
    });
    assert.deepEqual(audio, {type: 'square', frequency: 400});

    // The prompt throws away what comes during its beep: F2 until it is taken.
    await game.pressUntil('F2', (s) => T(s, 25, 71, 9) === 'Sound OFF', 'Sound OFF');
    const silentFrom = await game.page.evaluate(() => window.korvalenTest.tones.length);
    await game.pressUntil('F2', (s) => T(s, 25, 71, 9) === 'Sound ON ', 'Sound ON');
    await game.page.waitForFunction(
        (n) => window.korvalenTest.tones.slice(n).some((t) => t.hz === 400), {}, silentFrom);
    // Between sounds the audio rests: suspended once the prompt waits.
    await game.page.waitForFunction(() => window.korvalenAudio.ctx.state === 'suspended',
                                    {timeout: 5000});
  } finally {
    await browser.close();
  }
});

test('the command line is the page\'s query, each & a blank', async () => {
  const {browser} = await browserWithProfile();
  try {
    const game = await openGame(browser, site.url, {query: 'NOSOUND&P:ANN'});
    await game.waitForText('Hit any key to start');
    await game.press('Space');
    // P: names the one player: the game goes straight to the first turn, without sound.
    const screen = await game.waitForText('ANN, hit any key to start spinner.');
    assert.equal(T(screen, 25, 71, 9), 'Sound OFF');
  } finally {
    await browser.close();
  }
});

test('files outlive a reload and a restart of the browser', async () => {
  const first = await browserWithProfile();
  let order;
  try {
    const game = await openGame(first.browser, site.url);
    await game.waitForText('Hit any key to start');
    order = await game.file('KORVALEN.QUE');
    assert.ok(order && order.length > 0, 'the first visit drew an order');
    assert.equal(await game.file('KORVALEN.CFG'), '0100', 'and plays it from the start');
    await game.page.reload();
    await game.waitForText('Hit any key to start');
    assert.equal(await game.file('KORVALEN.QUE'), order);
  } finally {
    await first.browser.close();
  }
  const again = await browserWithProfile(first.profile);
  try {
    const game = await openGame(again.browser, site.url);
    await game.waitForText('Hit any key to start');
    assert.equal(await game.file('KORVALEN.QUE'), order);
    assert.equal(await game.notices(), '');
  } finally {
    await again.browser.close();
  }
});

for (const refused of [
  {name: 'storage refused', refuseStorage: true, notice: /keeps no files/},
  {name: 'no lock offered', noLocks: true, notice: /one tab at a time/},
]) {
  test(`${refused.name}: the game plays, keeps nothing, and the page says so once`, async () => {
    const {browser} = await browserWithProfile();
    try {
      const page = await browser.newPage();
      if (refused.noLocks) {
        await page.evaluateOnNewDocument(() => {
          Object.defineProperty(Navigator.prototype, 'locks', {get() { return undefined; }});
        });
      }
      const game = await openGame(browser, site.url, {page, refuseStorage: !!refused.refuseStorage});
      await game.waitForText('Hit any key to start');
      const notices = await game.notices();
      assert.match(notices, refused.notice);
      assert.equal(notices.split('\n').filter((l) => l.trim() !== '').length, 1, notices);
      await game.press('Space');
      await game.pressUntil('y', (s) => s.includes('How many players (1-4)?'), 'the players');
      // Nothing of it is kept for the next visit.
      assert.equal(await page.evaluate(() => window.korvalenInstance.FS.lookupPath('/korvalen')
                                                 .node.mount.type === window.korvalenInstance.FS
                                                 .filesystems.IDBFS), false);
    } finally {
      await browser.close();
    }
  });
}
