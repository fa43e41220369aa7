// Helpers of the tray tests: a private D-Bus session (with or without a test
// StatusNotifierWatcher), gdbus calls, the tray's X windows and a program wrapper that keeps
// the exit code of a host started by WebKitWebDriver.
import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { buildDir, waitFor, x11 } from './lib/index.mjs';

const run = promisify(execFile);

export const WARNING_LINE = '⚠️ 无法加载图标 icons/favicon.png';

function lineReader(stream, lines) {
  let rest = '';
  stream.on('data', (chunk) => {
    rest += chunk;
    const parts = rest.split('\n');
    rest = parts.pop();
    lines.push(...parts);
  });
}

async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.on('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
}

/**
 * Removes an isolatedHome() folder. Best effort: the web process may still be writing its
 * caches for a moment after the host ended, and a left-over temporary folder fails nothing.
 */
export function removeHome(home) {
  try {
    rmSync(home.root, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  } catch {
    // Left for the system's temporary-file cleanup.
  }
}

// A session bus without service activation: nothing (the accessibility bus, say) is started
// on it that could outlive the test.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${tmpdir()}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

/** A private session bus: { address, env, stop() }. */
export async function privateBus() {
  const folder = mkdtempSync(join(tmpdir(), 'j7-tray-bus-'));
  const config = join(folder, 'bus.conf');
  writeFileSync(config, BUS_CONFIG);
  const child = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = [];
  lineReader(child.stdout, lines);
  const address = await waitFor(() => lines[0], { what: 'the session bus address' });
  const stop = async () => {
    await stopChild(child);
    rmSync(folder, { recursive: true, force: true });
  };
  return { address, env: { DBUS_SESSION_BUS_ADDRESS: address }, stop };
}

/**
 * The test StatusNotifierWatcher on a bus: { lines, registered(), stop() }. registered() waits
 * for the first item and returns its bus name.
 */
export async function startWatcher(bus, { refuse = false } = {}) {
  const binary = join(buildDir(), 'tests', 'app', 'tray_fake_sni_watcher');
  const child = spawn(binary, refuse ? ['--refuse'] : [], {
    env: { ...process.env, ...bus.env },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = [];
  lineReader(child.stdout, lines);
  await waitFor(() => lines.includes('ready'), { what: 'the test watcher' });
  return {
    lines,
    async registered(timeout = 60000) {
      const line = await waitFor(() => lines.find((l) => l.startsWith('registered ')), {
        timeout,
        what: 'an item registration',
      });
      return line.split(' ')[2];
    },
    stop: () => stopChild(child),
  };
}

/** gdbus call on the bus; resolves to its printed reply. */
export async function gdbusCall(bus, dest, path, method, ...args) {
  const { stdout } = await run(
    'gdbus',
    ['call', '--session', '--dest', dest, '--object-path', path, '--method', method, '--', ...args.map(String)],
    { env: { ...process.env, ...bus.env }, timeout: 20000 },
  );
  return stdout.trim();
}

/** The revision of the dbusmenu layout (it grows with every new menu). */
export async function menuRevision(bus, dest) {
  const layout = await gdbusCall(bus, dest, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', 0, -1, '[]');
  return Number(/^\(uint32 (\d+),/.exec(layout)[1]);
}

/** The labels and ids of the dbusmenu layout: [{ id, label }]. */
export async function menuEntries(bus, dest) {
  const layout = await gdbusCall(bus, dest, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', 0, -1, '[]');
  const entries = [];
  for (const match of layout.matchAll(/<\((\d+), \{([^}]*)\}/g)) {
    const label = /'label': <'((?:[^'\\]|\\.)*)'>/.exec(match[2]);
    entries.push({ id: Number(match[1]), label: label ? label[1] : null });
  }
  return entries;
}

/**
 * A script that runs binary and writes its exit code to a file, for hosts that WebKitWebDriver
 * starts (the driver does not report it). { path, exitCode() } where exitCode() is null until
 * the host ended.
 */
export function exitRecordingWrapper(binary, folder) {
  const path = join(folder, 'host-wrapper.sh');
  const codeFile = join(folder, 'host-exit-code');
  // The host runs as a child so its code can be kept; a signal to the wrapper is passed on.
  writeFileSync(path, `#!/bin/sh
"${binary}" "$@" &
child=$!
trap 'kill "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child"; code=$?
  kill -0 "$child" 2>/dev/null || break
done
echo "$code" > "${codeFile}"
`);
  chmodSync(path, 0o755);
  return {
    path,
    exitCode: () => (existsSync(codeFile) ? Number(readFileSync(codeFile, 'utf8').trim()) : null),
  };
}

/** { main, tray } window ids of a host whose program file is called programName. */
export async function hostWindows(programName) {
  // The program's only visible window of its class at start is window "main".
  const main = await x11.waitForWindow({ className: `^${programName}$`, onlyVisible: true }, { timeout: 60000 });
  // Mapped once the tray host embedded it: only then does a close hide rather than quit.
  const tray = await x11.waitForWindow({ className: `^${programName}-tray$`, onlyVisible: true }, { timeout: 60000 });
  return { main, tray };
}

/** True when the window is mapped (neither hidden nor minimized: openbox unmaps both). */
export async function isShown(programName, id) {
  const visible = await x11.findWindows({ className: `^${programName}$`, onlyVisible: true });
  return visible.includes(id);
}

async function pointerLocation() {
  const { stdout } = await run('xdotool', ['getmouselocation', '--shell']);
  const values = Object.fromEntries(stdout.trim().split('\n').map((line) => line.split('=')));
  return { x: Number(values.X), y: Number(values.Y) };
}

/**
 * Clicks at a point, or at its left neighbour when the pointer is already there: xdotool's
 * synchronous move waits 15 s for a motion that never comes when the pointer does not move.
 */
export async function clickNear(x, y, button) {
  const now = await pointerLocation();
  const at = now.x === x && now.y === y ? x - 1 : x;
  await x11.clickAt(at, y, button);
}

/** Clicks the middle of the tray icon with a button. */
export async function clickTray(trayId, button) {
  const g = await x11.windowGeometry(trayId);
  await clickNear(g.x + Math.floor(g.width / 2), g.y + Math.floor(g.height / 2), button);
}

/** The program's open popup menus (not its tooltips, which share the class). */
export async function openMenus(programName, { main, tray }) {
  const visible = await x11.findWindows({ className: `^${programName}$`, onlyVisible: true });
  const menus = [];
  for (const id of visible.filter((w) => w !== main && w !== tray)) {
    const type = await run('xprop', ['-id', String(id), '_NET_WM_WINDOW_TYPE']).then((r) => r.stdout, () => '');
    if (type.includes('_NET_WM_WINDOW_TYPE_POPUP_MENU')) menus.push(id);
  }
  return menus;
}

/** Waits for the program's tray menu to open; returns its window id. */
export async function menuOpens(programName, windows) {
  const menus = await waitFor(async () => {
    const open = await openMenus(programName, windows);
    return open.length ? open : null;
  }, { what: 'the tray menu to open' });
  return menus[0];
}

/**
 * Chooses the only entry (Quit) of an open tray menu. GTK ignores a click that comes too soon
 * after a menu opened, so it clicks until the menu closes.
 */
export async function chooseOnlyEntry(programName, windows, menu) {
  const g = await x11.windowGeometry(menu);
  await waitFor(async () => {
    await clickNear(g.x + Math.floor(g.width / 2), g.y + Math.floor(g.height / 2), 1);
    return waitFor(async () => (await openMenus(programName, windows)).length === 0, { timeout: 1500, interval: 100 }).then(() => true, () => false);
  }, { what: 'the menu entry to be chosen', interval: 0 });
}

/**
 * Closes an open popup menu: Escape, or a click on the bare desktop (the bottom-left corner,
 * which window "main", centred, never covers) when the keyboard went elsewhere.
 */
export async function dismissMenus(programName, windows) {
  const closed = async () => (await openMenus(programName, windows)).length === 0;
  let attempt = 0;
  await waitFor(async () => {
    if (await closed()) return true;
    if (attempt++ % 2 === 0) await run('xdotool', ['key', 'Escape']);
    else await clickNear(2, 1078, 1);
    return waitFor(closed, { timeout: 1500, interval: 100 }).then(() => true, () => false);
  }, { what: 'the menu to close', interval: 0 });
}

/**
 * Closes a window through the window manager as its title-bar button does, without input to
 * the page: a key press there would count as user activation and let the page open the HID
 * chooser on its own once the window is back, which takes the focus and closes an open menu.
 */
export async function closeThroughWindowManager(id) {
  await run(join(buildDir(), 'tests', 'app', 'tray_close_window'), [String(id)]);
}

/** Closes a window as a user would: Alt+F4 through the window manager. */
export async function closeWithAltF4(id) {
  await x11.activateWindow(id);
  await run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
}

/**
 * A second private X desktop with a window manager and no tray host at all (no trayer):
 * { display, env, xdotool(...args), stop() }. xdotool runs against that display.
 */
export async function desktopWithoutTray() {
  let number;
  for (let n = 141; n < 200; n++) {
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) { number = n; break; }
  }
  if (number === undefined) throw new Error('no free X display number');
  const display = `:${number}`;
  const server = spawn('Xvfb', [display, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  await waitFor(() => existsSync(`/tmp/.X11-unix/X${number}`), { what: `Xvfb on ${display}` });
  const env = { DISPLAY: display };
  const manager = spawn('openbox', [], { env: { ...process.env, ...env }, stdio: 'ignore' });
  const xdotool = async (...args) => {
    try {
      const { stdout } = await run('xdotool', args.map(String), { env: { ...process.env, ...env } });
      return stdout.trim();
    } catch (error) {
      if (error.code === 1 && args[0] === 'search') return '';
      throw error;
    }
  };
  // The window manager is up once it owns the screen's WM selection (openbox sets its name).
  await waitFor(async () => (await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env: { ...process.env, ...env } })).stdout.includes('window id'),
    { what: 'openbox' });
  return {
    display,
    env,
    xdotool,
    stop: async () => { await stopChild(manager); await stopChild(server); },
  };
}
