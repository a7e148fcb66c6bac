// The browser build played in headless Chromium: serves build/web on 127.0.0.1, opens the page
// in a phone-sized portrait view with touch, waits for the first frame, taps to start, holds
// (touch) while a vehicle stands open and lets go, and reads from the page's hook that
// passengers boarded and a vehicle left. It plays on until the level is won and saved, reloads,
// and checks that the game comes back at the saved level. Prints the frame time of the busiest
// moment and saves a screenshot.
//   node web/test-web.mjs <build/web> <chromium> <puppeteer-core folder> <screenshot.png>
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [rootArg, chromium, puppeteerDir, shot] = process.argv.slice(2);
const root = path.resolve(rootArg);
const puppeteer = (await import(pathToFileURL(path.join(puppeteerDir, 'lib/esm/puppeteer/puppeteer-core.js')))).default;

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream'};
const server = http.createServer((req, res) => {
  const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.resolve(root, '.' + (rel === '/' ? '/index.html' : rel));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404); res.end(); return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});
await new Promise(r => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rushstop-web-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
         '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding'],
});
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };
const sleep = ms => new Promise(r => setTimeout(r, ms));
let page;
try {
  page = await browser.newPage();
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
  const log = globalThis.pageLog = [];
  page.on('console', m => log.push(m.text()));
  page.on('pageerror', e => log.push('page error: ' + e.message));
  const rs = (expr) => page.evaluate(expr);
  const start = async () => {
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => window.rushstop && window.rushstop.frames() > 0, {timeout: 30000});
  };

  await start();
  check(true, 'first frame drawn');
  check(await rs(() => rushstop.store()) === 'idb' && await rs(() => rushstop.saveStatus()) === 'ok',
        'saved data on IndexedDB (' + await rs(() => rushstop.store()) + ', ' + await rs(() => rushstop.saveStatus()) + ')');
  const size = await rs(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  check(size[0] === 390 && size[1] === 844, `canvas fills the portrait screen (${size})`);
  const startLevel = await rs(() => rushstop.level());

  const cx = 195, cy = 560;  // the street below the stop, where a hold is a hold
  const tap = async () => { await page.touchscreen.touchStart(cx, cy); await sleep(80); await page.touchscreen.touchEnd(); };
  // Home screen: a tap starts the level.
  for (let i = 0; i < 20 && !(await rs(() => rushstop.playing())); ++i) { await tap(); await sleep(500); }
  check(await rs(() => rushstop.playing()), 'a tap starts the level');

  // Play: hold while a vehicle stands open, let go at about 85 % of its seats; on to the win.
  let firstChecked = false, worstFrameMs = 0;
  const deadline = Date.now() + 150000;
  while (Date.now() < deadline && (await rs(() => rushstop.savedLevel())) <= startLevel) {
    const v = await rs(() => rushstop.openVehicle());
    if (!(await rs(() => rushstop.playing())) ) {
      await tap();  // an end screen or a prompt: a tap moves on
      await sleep(700);
      continue;
    }
    if (v.aboard < 0) { await sleep(100); continue; }
    const before = await rs(() => rushstop.boarded());
    await page.touchscreen.touchStart(cx, cy);
    const target = Math.max(1, Math.floor(v.capacity * 0.85));
    // Frame time while passengers pour in: the busiest the stop gets.
    const t = await page.evaluate(async (target) => {
      const times = [];
      let last = performance.now();
      while (rushstop.openVehicle().aboard >= 0 && rushstop.openVehicle().aboard < target && times.length < 1800) {
        await new Promise(r => requestAnimationFrame(r));
        const now = performance.now(); times.push(now - last); last = now;
      }
      times.sort((a, b) => a - b);
      return {median: times[Math.floor(times.length / 2)] || 0, p95: times[Math.floor(times.length * 0.95)] || 0, n: times.length};
    }, target);
    worstFrameMs = Math.max(worstFrameMs, t.p95);
    if (!firstChecked) console.log(`bench: frame time while boarding: median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms over ${t.n} frames`);
    if (!firstChecked) await page.screenshot({path: shot});  // the stop at its busiest, mid-hold
    await page.touchscreen.touchEnd();
    if (!firstChecked) {
      firstChecked = true;
      const boarded = await rs(() => rushstop.boarded());
      check(boarded > before, `passengers boarded during the hold (${before} -> ${boarded})`);
      await page.waitForFunction(() => rushstop.departures() > 0, {timeout: 30000, polling: 200}).catch(() => {});
      check(await rs(() => rushstop.departures()) > 0, 'the vehicle left after the release');
    }
    await sleep(300);
  }
  const saved = await rs(() => rushstop.savedLevel());
  check(saved > startLevel, `the level was won and saved (level ${startLevel} -> saved ${saved})`);
  check(await rs(() => rushstop.flush()), 'the save was written to IndexedDB');

  await page.reload({waitUntil: 'load'});
  await page.waitForFunction(() => window.rushstop && window.rushstop.frames() > 0, {timeout: 30000});
  const after = await rs(() => [rushstop.level(), rushstop.savedLevel()]);
  check(after[0] === saved && after[1] === saved, `after a reload the game is at the saved level (${after})`);
  // A browser that blocks storage: the game still starts, plays from memory and says so.
  const blockedPage = await browser.newPage();
  await blockedPage.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true});
  await blockedPage.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('blocked by the test', 'SecurityError'); }});
  });
  await blockedPage.goto(url, {waitUntil: 'load'});
  await blockedPage.waitForFunction(() => window.rushstop && window.rushstop.frames() > 0, {timeout: 30000});
  const blocked = await blockedPage.evaluate(() => [rushstop.store(), document.getElementById('note').textContent,
                                                     getComputedStyle(document.getElementById('note')).display]);
  check(blocked[0] === 'memory' && /Saving is off/.test(blocked[1]) && blocked[2] !== 'none',
        `blocked storage plays from memory with a note (${blocked[0]}: "${blocked[1]}")`);
  await blockedPage.close();

  const errors = log.filter(l => /page error|\[error\]|Aborted|RuntimeError/.test(l));
  check(errors.length === 0, 'no errors on the page' + (errors.length ? ': ' + errors.slice(0, 5).join(' | ') : ''));
  if (failures.length) console.log('page log:\n  ' + log.slice(-40).join('\n  '));
} catch (e) {
  failures.push(String(e));
  if (page) console.log('page log:\n  ' + (globalThis.pageLog || []).slice(-30).join('\n  '));
  console.log('FAIL ' + e);
  if (page) await page.screenshot({path: shot}).catch(() => {});
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
console.log(failures.length ? `web test: ${failures.length} failed` : 'web test: all passed');
process.exit(failures.length ? 1 : 0);
