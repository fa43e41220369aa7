// Helpers of the host tests that run the UI against the simulated mouse (--simulate): the host
// run, calls into the page's simulator, and, for tests that use the real X pointer, the main
// window and where the page lies on the screen.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { waitFor } from './env.mjs';
import { startUiHost } from './ui.mjs';
import * as x11 from './x11.mjs';

const run = promisify(execFile);
const xdotool = (...args) => run('xdotool', args.map(String));

/** The device page of the simulated cable mouse. */
export const DETAIL_PAGE = 'app://localhost/detail?productName=KORVELINE%20J7';

/** Runs fn(sim, arg) in the page against window.__j7sim; fn is written out as its source. */
export const sim = (session, fn, arg = null) => session.execute(`return (${fn})(window.__j7sim, arguments[0]);`, arg);

/**
 * Starts the host with --simulate (and any further args and env). With `window`, also finds
 * its main window and activates it, for tests that press keys or move the X pointer.
 * Returns { host, session, window }.
 */
export async function startSimulatedHost({ args = [], env = {}, window: withWindow = false } = {}) {
  const host = await startUiHost({ args: ['--simulate', ...args], env });
  const window = withWindow ? await mainWindow() : null;
  if (window !== null) await x11.activateWindow(window);
  return { host, session: host.session, window };
}

/**
 * The host's main window: its title, and larger than the tray icon's window. The desktop is
 * private to the test run, so its name finds it; pid narrows it to one program's.
 */
export function mainWindow({ pid } = {}) {
  return waitFor(async () => {
    for (const id of await x11.findWindows({ pid, name: '^KORVELINE J7$', onlyVisible: true })) {
      if ((await x11.windowGeometry(id)).width >= 1000) return id;
    }
    return null;
  }, { what: 'the main window' });
}

/**
 * Where the page's (0, 0) is on the screen: the pointer is put on a point of the window and the
 * page says where it saw it, so window frames and the view's place in the window do not matter.
 */
export async function pageOrigin(session, window) {
  await session.execute(`window.__lastPointer = null;
    addEventListener('mousemove', (e) => { window.__lastPointer = { x: e.clientX, y: e.clientY }; }, { once: true });`);
  const g = await x11.windowGeometry(window);
  const screen = { x: g.x + Math.round(g.width / 2), y: g.y + Math.round(g.height / 2) };
  await xdotool('mousemove', '--sync', screen.x - 5, screen.y - 5);
  await xdotool('mousemove', '--sync', screen.x, screen.y);
  const seen = await waitFor(() => session.execute('return window.__lastPointer'), { what: 'the pointer in the page' });
  return { x: screen.x - seen.x, y: screen.y - seen.y };
}
