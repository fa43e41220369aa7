// The program's native dialogs as a screen reader reads them (AT-SPI): the title and button
// labels of a GTK dialog, which X alone does not tell. A test starts an accessibility bus of its
// own on a private session bus; a program started with its env joins it, and the reader
// (a11y_dialog.py, Debian's python3-gi) asks it.
import { execFile, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { gdbusCall, privateBus } from '../tray_desktop.mjs';
import { waitFor } from './env.mjs';

const run = promisify(execFile);
const reader = fileURLToPath(new URL('./a11y_dialog.py', import.meta.url));
const LAUNCHER = '/usr/libexec/at-spi-bus-launcher';

/**
 * A session bus with an accessibility bus on it: { env, stop() }. env goes to the program: the
 * session bus, the runtime folder of `home` for the accessibility bus's socket, and that bus's
 * address, which wins over an AT_SPI_BUS mark on the X desktop (an earlier program's bus,
 * started through a session bus autolaunched on the display, may have left a stale one). The
 * launcher gets no DISPLAY, so it leaves no such mark itself.
 */
export async function accessibilityBus(home) {
  const bus = await privateBus();
  const env = { ...bus.env, XDG_RUNTIME_DIR: home.env.XDG_RUNTIME_DIR };
  const launcherEnv = { ...process.env, ...env };
  delete launcherEnv.DISPLAY;
  const launcher = spawn(LAUNCHER, ['--launch-immediately'], { env: launcherEnv, stdio: 'ignore' });
  const stop = async () => {
    if (launcher.exitCode === null && launcher.signalCode === null) {
      const exited = new Promise((resolve) => launcher.on('exit', resolve));
      launcher.kill('SIGTERM');
      await exited;
    }
    await bus.stop();
  };
  try {
    // The reply reads ('unix:path=...,guid=...',).
    const reply = await waitFor(() => gdbusCall(bus, 'org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus.GetAddress'),
      { what: 'the accessibility bus' });
    env.AT_SPI_BUS_ADDRESS = /'([^']+)'/.exec(reply)[1];
  } catch (error) {
    await stop();
    throw error;
  }
  return { env, stop };
}

/** The dialogs whose title matches the pattern (a regular expression): [{ title, buttons }]. */
export async function dialogs(bus, titlePattern) {
  const { stdout } = await run('/usr/bin/python3', [reader, titlePattern], { env: { ...process.env, ...bus.env }, timeout: 20000 });
  return JSON.parse(stdout);
}

/** Waits for exactly one dialog whose title matches, and returns it. */
export async function waitForDialog(bus, titlePattern, options = {}) {
  const found = await waitFor(async () => {
    const list = await dialogs(bus, titlePattern);
    return list.length === 1 && list;
  }, { what: `a dialog titled ${titlePattern}`, ...options });
  return found[0];
}
