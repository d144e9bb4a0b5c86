// SPDX-License-Identifier: GPL-3.0-or-later
// Korvalen's tab in headless Chromium for the tests and the benchmark: the site served on
// 127.0.0.1, the browser started with a profile of its own, the page's screen read through its
// test hook, and keys sent as real key events (DevTools' Input.dispatchKeyEvent).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {start} = require('./serve.js');

const kSite = process.env.KORVALEN_SITE ||
              path.resolve(__dirname, '..', '..', 'build-web', 'site');
const kChromium = process.env.KORVALEN_CHROMIUM || '/usr/bin/chromium';
// As the other platforms' end-to-end tests speed the game's clock up.
const kClockSpeed = 8;

async function serveSite() {
  if (!fs.existsSync(path.join(kSite, 'index.html'))) {
    throw new Error(`no site in ${kSite}: run scripts/web first`);
  }
  return start(kSite);
}

function newProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-chromium-'));
}

async function launch(profile) {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--autoplay-policy=no-user-gesture-required'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: kChromium, headless: true, args,
                           userDataDir: profile, defaultViewport: {width: 960, height: 800}});
}

// The page's test hooks, set before the page's own script runs.
function hooks(options) {
  window.korvalenTest = Object.assign(window.korvalenTest || {}, {
    clockSpeed: options.clockSpeed,
    tones: [],
    logs: [],
    tone(hz, atMs) { this.tones.push({hz, atMs}); },
    audio(a) { window.korvalenAudio = a; },
    started(instance) { window.korvalenInstance = instance; },
    ended(status, output, errors) { window.korvalenEnded = {status, output, errors}; },
    log(text) { this.logs.push(text); },
  });
  if (options.refuseStorage) {
    Object.defineProperty(window, 'indexedDB', {
      get() { throw new DOMException('The user denied permission', 'SecurityError'); },
    });
  }
}

// A tab of the game. `query` is the page's query (the command line), without its '?'.
async function openGame(browser, url, {query = '', clockSpeed = kClockSpeed, refuseStorage = false,
                                       page = null} = {}) {
  page = page || await browser.newPage();
  await page.evaluateOnNewDocument(hooks, {clockSpeed, refuseStorage});
  await page.goto(url + (query ? '?' + query : ''));
  return new Game(page);
}

class Game {
  constructor(page) { this.page = page; }

  // The screen as 25 lines of 80 characters; empty while no game runs.
  async screen() {
    return this.page.evaluate(() => {
      const game = window.korvalenInstance;
      return game && game.screenText ? game.screenText() : '';
    });
  }
  // The text at a row and column (1-based) of a screen.
  static text(screen, row, column, length) {
    const line = screen.split('\n')[row - 1] || '';
    return line.substr(column - 1, length);
  }
  async waitFor(predicate, what, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    let screen = '';
    for (;;) {
      screen = await this.screen();
      if (predicate(screen)) return screen;
      if (Date.now() > until) throw new Error(`waited for ${what}; the screen:\n${screen}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }
  async waitForText(text, timeoutMs) {
    return this.waitFor((s) => s.includes(text), JSON.stringify(text), timeoutMs);
  }
  async press(key, times = 1) {
    for (let i = 0; i < times; ++i) await this.page.keyboard.press(key);
  }
  async type(text) { await this.page.keyboard.type(text); }
  // Sends a key until the screen shows it was taken (a prompt that beeps first throws away what
  // came during its beep).
  async pressUntil(key, predicate, what) {
    for (let attempt = 0; attempt < 20; ++attempt) {
      await this.press(key);
      try {
        return await this.waitFor(predicate, what, 600);
      } catch (error) {
        if (attempt === 19) throw error;
      }
    }
  }
  async notices() {
    return this.page.evaluate(() => document.getElementById('notices').innerText);
  }
  // A file of the game folder as the tab sees it, in hex; null when there is none.
  async file(name) {
    return this.page.evaluate((n) => {
      try {
        const bytes = window.korvalenInstance.FS.readFile('/korvalen/' + n);
        return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
      } catch (error) {
        return null;
      }
    }, name);
  }
  async fileText(name) {
    const hex = await this.file(name);
    return hex === null ? null : Buffer.from(hex, 'hex').toString('latin1');
  }
  async ended() {
    await this.page.waitForFunction(() => window.korvalenEnded !== undefined, {timeout: 20000});
    return this.page.evaluate(() => window.korvalenEnded);
  }
}

// Plays whole games from the title to the closing screen, answering every question with the
// first letter that its answers show, for the names given; F5 once after the first wrong answer.
// Returns what the game showed of the scores.
async function playWholeGame(game, names) {
  const T = Game.text;
  await game.waitForText('Hit any key to start');
  await game.press('Space');
  await game.pressUntil('y', (s) => s.includes('How many players (1-4)?'), 'the players prompt');
  await game.pressUntil(String(names.length), (s) => s.includes('Player #1'), 'the first name');
  for (let i = 0; i < names.length; ++i) {
    await game.waitForText(`Player #${i + 1}`);
    await game.type(names[i]);
    await game.waitFor((s) => T(s, 3, 32, names[i].length) === names[i], 'the name typed');
    await game.press('Enter');
  }
  let revealed = false;
  let turns = 0;
  for (let step = 0; step < 2000; ++step) {
    const s = await game.screen();
    if (s.includes('Play again (Y/N)')) break;
    if (/[A-Z]+, hit any key to start spinner\./.test(T(s, 3, 20, 60))) {
      ++turns;
      await game.pressUntil('Space', (n) => n.includes('Hit any key to stop spinner.') ||
                            !/hit any key to start spinner/.test(T(n, 3, 20, 60)), 'the spinner');
      await game.press('Space');
      continue;
    }
    if (s.includes('F5 for correct answer')) {
      if (!revealed) {
        revealed = true;
        await game.press('F5');
        await game.waitForText('The correct answer is:');
      }
      await game.press('Space');
      await game.waitFor((n) => !n.includes('F5 for correct answer') &&
                         !n.includes('The correct answer is:'), 'the turn to end');
      continue;
    }
    if (T(s, 7, 20, 3) === 'A. ' && T(s, 10, 20, 3) === 'D. ' && /\bTIME\b|\d/.test(s)) {
      await game.press('a');
      await game.waitFor((n) => T(n, 7, 20, 3) !== 'A. ' || n.includes('CORRECT') ||
                         n.includes('F5 for correct answer') || n.includes('WRONG'),
                         'the answer taken', 5000).catch(() => {});
      continue;
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  const final = await game.waitForText('Play again (Y/N)');
  return {screen: final, turns, revealed};
}

module.exports = {serveSite, launch, newProfile, openGame, playWholeGame, Game, kClockSpeed,
                  kSiteDir: kSite};
