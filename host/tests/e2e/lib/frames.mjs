// What an X window shows, frame by frame, from the moment it exists (scripts/window-frames.py
// reads its pixels as often as it can), for the first-frame test and bench/startup.
import { execFileSync, spawn } from 'node:child_process';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { waitFor } from './env.mjs';
import * as x11 from './x11.mjs';

const repoRoot = resolve(fileURLToPath(new URL('../../../../', import.meta.url)));

/** The program's main window as soon as it exists, mapped or not (the tray icon's window is small). */
export function waitForMainWindow(pid, timeout = 30000) {
  return waitFor(async () => {
    for (const id of await x11.findWindows({ pid, name: '^KORVELINE J7$' })) {
      if ((await x11.windowGeometry(id)).width >= 1000) return id;
    }
    return null;
  }, { interval: 10, timeout, what: 'window "main"' });
}

/**
 * Reads a window's frames for `seconds` once watch(windowId) names the window; frames() gives
 * what it measured so far: { at (epoch ms), width, height, viewable (on the screen), light, dark
 * (shares), mean [r, g, b], saved (a PNG, with saveDir, for the first few distinct frames) }.
 * With saveDir, last() gives the last frame on the screen ({ path, at }) once the reader ended.
 */
export function startFrameReader(seconds, saveDir) {
  const args = [join(repoRoot, 'scripts', 'window-frames.py'), String(seconds), ...(saveDir ? [saveDir] : [])];
  const reader = spawn('/usr/bin/python3', args, {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const frames = [];
  let last = null;
  let pending = '';
  let errors = '';
  reader.stdout.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      if (!line.trim()) continue;
      const entry = JSON.parse(line);
      if (entry.last) last = { path: entry.last, at: entry.at };
      else frames.push(entry);
    }
  });
  reader.stderr.on('data', (chunk) => (errors += chunk));
  const exited = new Promise((done) => reader.on('exit', done));
  return {
    watch: (windowId) => reader.stdin.end(`${windowId}\n`),
    frames: () => frames,
    last: () => last,
    errors: () => errors,
    /** Ends the reading; with saveDir the reader then saves the last frame before it exits. */
    stop: async () => {
      if (reader.exitCode === null) reader.kill('SIGTERM');
      await exited;
    },
  };
}

/**
 * The accent button's label in a saved frame beside a settled reference frame (scripts/frame-text.py):
 * { box, frame, reference, both }, the light pixels inside the button in each and in both.
 */
export function accentLabelPixels(framePath, referencePath) {
  return JSON.parse(execFileSync('/usr/bin/python3', [join(repoRoot, 'scripts', 'frame-text.py'), framePath, referencePath], { encoding: 'utf8' }));
}
