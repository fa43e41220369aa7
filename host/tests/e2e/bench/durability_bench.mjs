// How many changes of local storage outlive each way the program ends: the tray's Quit, closing
// the window (on a desktop without a tray, where that ends the program), and SIGTERM, SIGINT and
// SIGHUP to the main process alone or to its whole process group (a terminal's Ctrl+C or
// hang-up, a session's shutdown), each 0, 100 and 500 ms after the page stored the change.
// A change counts as kept when the next start reads it back.
import { execFile, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { buildDir, isolatedHome, testHostBinary, waitFor } from '../lib/index.mjs';
import { desktopWithoutTray, gdbusCall, menuEntries, privateBus, startWatcher } from '../tray_desktop.mjs';

const run = promisify(execFile);
const REPEATS = Number(process.env.J7_DURABILITY_REPEATS || 2);
const DELAYS = [0, 100, 500];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function script(root, body) {
  const file = join(root, `page-${Math.random().toString(36).slice(2)}.js`);
  writeFileSync(file, body);
  return file;
}

// The program in a process group of its own, so that the group can be signalled like a terminal's.
function start(root, env, body) {
  const child = spawn(testHostBinary(), [`--page-script=${script(root, body)}`], {
    env: { ...process.env, NO_AT_BRIDGE: '1', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const posted = () => waitFor(() => {
    const line = out.split('\n').find((l) => l.startsWith('page-script: '));
    return line && { value: JSON.parse(line.slice(13)) };
  }, { timeout: 60000, what: 'the page script' }).catch((error) => {
    throw new Error(`${error.message}; the program's stderr:\n${err}`);
  });
  return { child, exited, posted };
}

// Waits for the program to end (ending it with `signal` when it still runs after the method
// ran), then removes what is left of its group.
async function end(host, signal) {
  const timer = setTimeout(() => { try { process.kill(-host.child.pid, 'SIGKILL'); } catch {} }, 10000);
  if (signal === 'SIGTERM' && host.child.exitCode === null && host.child.signalCode === null) host.child.kill('SIGTERM');
  await host.exited;
  clearTimeout(timer);
  // The engine's processes of the group end on their own once the program is gone; what is
  // left after 3 s is removed.
  const groupGone = () => { try { process.kill(-host.child.pid, 0); return false; } catch { return true; } };
  await waitFor(groupGone, { timeout: 3000, what: 'the engine processes to end' }).catch(() => {});
  try { process.kill(-host.child.pid, 'SIGKILL'); } catch {}
}

async function readBack(root, env) {
  const host = start(root, env, `window.__hostChannel('j7test')(localStorage.getItem('bench'));`);
  const { value } = await host.posted();
  await end(host, 'SIGTERM');
  return value;
}

// One trial: the page stores a fresh token once it has settled (1.5 s after its start); `delay`
// ms after it said so, the program is ended by `how`; the next start reads the token back.
async function trial(how, delay) {
  const home = isolatedHome('j7-durability-');
  const env = { ...home.env, ...how.env };
  const token = `t${Date.now()}${Math.random()}`;
  try {
    const mark = watcher.lines.length;
    const host = start(home.root, env, `
      setTimeout(() => {
        localStorage.setItem('bench', ${JSON.stringify(token)});
        window.__hostChannel('j7test')('stored');
      }, 1500);`);
    await how.prepare?.(host, mark);
    await host.posted();
    await how.ready?.(host);
    await sleep(delay);
    await how.end(host);
    await end(host, 'SIGKILL');
    return (await readBack(home.root, env)) === token;
  } finally {
    home.cleanup();
  }
}

const bus = await privateBus();
const watcher = await startWatcher(bus);
const bare = await desktopWithoutTray();
const closeWindow = join(buildDir(), 'tests', 'app', 'tray_close_window');

const methods = [];
methods.push({ name: 'Quit (tray menu)', env: bus.env,
  // The tray item this program registered (the watcher has seen the earlier trials' too).
  async prepare(host, mark) {
    const line = await waitFor(() => watcher.lines.slice(mark).find((l) => l.startsWith('registered ')), { timeout: 60000, what: 'the tray item' });
    host.item = line.split(' ')[2];
  },
  // The page has renamed the menu's entry by now (a new menu, new ids).
  async ready(host) { host.entries = await menuEntries(bus, host.item); },
  async end(host) {
  const { item, entries } = host;
  await gdbusCall(bus, item, '/MenuBar', 'com.canonical.dbusmenu.Event', entries[0].id, 'clicked', '<0>', 0);
} });
methods.push({ name: 'close the window (no tray)', env: bare.env, async end(host) {
  const ids = (await bare.xdotool('search', '--onlyvisible', '--pid', host.child.pid, '--name', '^KORVELINE J7$')).split('\n').filter(Boolean);
  await run(closeWindow, [ids[0]], { env: { ...process.env, ...bare.env } });
} });
// On the private bus: without one, GLib starts a bus of its own inside the program's group, and
// a group signal that ends it leaves the next start waiting on a bus that is gone.
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  methods.push({ name: `${signal} to the main process`, env: bus.env, end: (host) => host.child.kill(signal) });
  methods.push({ name: `${signal} to the process group`, env: bus.env, end: (host) => process.kill(-host.child.pid, signal) });
}

console.log(`changes kept after the program ends (of ${REPEATS} per cell), by when it ends after the change:`);
console.log(`  ${'how it ends'.padEnd(32)}${DELAYS.map((d) => `${d} ms`.padStart(8)).join('')}`);
try {
  const only = process.env.J7_DURABILITY_ONLY ? new RegExp(process.env.J7_DURABILITY_ONLY) : null;
  for (const method of methods.filter((m) => !only || only.test(m.name))) {
    const cells = [];
    for (const delay of DELAYS) {
      let kept = 0;
      for (let i = 0; i < REPEATS; i++) kept += (await trial(method, delay)) ? 1 : 0;
      cells.push(`${kept}/${REPEATS}`.padStart(8));
    }
    console.log(`  ${method.name.padEnd(32)}${cells.join('')}`);
  }
} finally {
  await watcher.stop();
  await bus.stop();
  await bare.stop();
}
