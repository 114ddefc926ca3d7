// Lookup latency of a running Qt WebEngine program, from the key press to the page's load
// event, over the DevTools protocol (the program runs with QTWEBENGINE_REMOTE_DEBUGGING=<port>).
// The program's window has the keyboard focus; for each word the search text is replaced
// (Ctrl+A, typed), then Enter is pressed and the next load event of any page is awaited.
//
//   node --experimental-websocket cdp_lookups.mjs --port 9301 --words words.txt --count 100 [--offset 0]
//        [--kind N] [--delay MS]
// --kind N first moves the focus back to the search-type list, steps it N entries down (up
// when negative) and comes back (Mervolite: 1 from 字典 to 词典); --delay is xdotool's time between typed
// characters (several Chinese characters in a row need about 200 ms).
//
// Prints one JSON line: {"ms": [latency of each lookup], "missed": n}.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { performance } from 'node:perf_hooks';

const args = { port: 0, words: '', count: 10, offset: 0, timeout: 5000, kind: 0, delay: 40 };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const words = fs.readFileSync(args.words, 'utf8').split('\n').map((w) => w.trim()).filter(Boolean);

const targets = await (await fetch(`http://127.0.0.1:${args.port}/json/list`)).json();
let waiting = null;
const sockets = [];
for (const t of targets.filter((x) => x.type === 'page' && x.webSocketDebuggerUrl)) {
  const ws = new WebSocket(t.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.method === 'Page.loadEventFired' && waiting) waiting(performance.now());
  };
  ws.send(JSON.stringify({ id: 1, method: 'Page.enable' }));
  sockets.push(ws);
}
if (!sockets.length) throw new Error('no page target');
await new Promise((r) => setTimeout(r, 200));

const xdo = (...a) => execFileSync('xdotool', a);
const pause = (t) => new Promise((r) => setTimeout(r, t));
// xdotool types a character by mapping a spare key to it for a moment; the first of these
// after start, and a next one too soon, can reach the program as another key. Type something
// once without looking it up, and give each typed text a moment.
xdo('type', '--delay', '40', words[0]);
await pause(300);
xdo('key', '--clearmodifiers', 'ctrl+a', 'BackSpace');
await pause(300);
if (Number(args.kind) !== 0) {
  xdo('key', '--clearmodifiers', 'shift+Tab');
  await pause(300);
  for (let i = 0; i < Math.abs(Number(args.kind)); i++) {
    xdo('key', Number(args.kind) > 0 ? 'Down' : 'Up');
    await pause(200);
  }
  xdo('key', 'Tab');
  await pause(300);
}
const ms = [];
let missed = 0;
for (let i = 0; i < Number(args.count); i++) {
  const word = words[(Number(args.offset) + i) % words.length];
  xdo('key', '--clearmodifiers', 'ctrl+a');
  xdo('type', '--delay', String(args.delay), word);
  await pause(150); // typing may itself update the page (word lists)
  const loaded = new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), Number(args.timeout));
    waiting = (t) => { clearTimeout(timer); resolve(t); };
  });
  const start = performance.now();
  xdo('key', 'Return');
  const end = await loaded;
  waiting = null;
  if (end === null) missed++;
  else ms.push(+(end - start).toFixed(2));
  await new Promise((r) => setTimeout(r, 20));
}
for (const ws of sockets) ws.close();
process.stdout.write(`${JSON.stringify({ ms, missed })}\n`);
process.exit(0);
