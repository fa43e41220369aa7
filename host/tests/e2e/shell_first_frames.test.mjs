// What the window shows from the moment it is mapped until well after the page's first load:
// every frame is the UI's dark colour or the dark page itself, never the toolkit's light grey.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';

import { isolatedHome, startHost, stopHost, waitFor, x11 } from './lib/index.mjs';

const repoRoot = resolve(fileURLToPath(new URL('../../../', import.meta.url)));
const CAPTURE_SECONDS = 10;
// After the first load the page goes on painting (fonts, hydration, the particle canvas).
const WATCH_AFTER_LOAD_MS = 2000;

let host;
let home;
after(async () => {
  if (host) await stopHost(host);
  home?.cleanup();
});

/** A reader of the window's frames; frames() gives what it measured so far. */
function startFrameReader() {
  const reader = spawn('/usr/bin/python3', [join(repoRoot, 'scripts', 'window-frames.py'), String(CAPTURE_SECONDS)], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const frames = [];
  let pending = '';
  let errors = '';
  reader.stdout.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) if (line.trim()) frames.push(JSON.parse(line));
  });
  reader.stderr.on('data', (chunk) => (errors += chunk));
  const exited = new Promise((done) => reader.on('exit', done));
  return {
    watch: (windowId) => reader.stdin.end(`${windowId}\n`),
    frames: () => frames,
    errors: () => errors,
    stop: async () => {
      if (reader.exitCode === null) reader.kill('SIGTERM');
      await exited;
    },
  };
}

test('from its first frame the window is dark: no light frame before or after the first paint', async () => {
  home = isolatedHome('j7-frames-');
  const reader = startFrameReader();
  host = startHost({ env: { ...home.env, J7_REPORT_FIRST_LOAD: '1' } });

  // The main window as soon as it exists, mapped or not (the tray icon's window is small).
  const windowId = await waitFor(async () => {
    for (const id of await x11.findWindows({ pid: host.pid, name: '^KORVELINE J7$' })) {
      if ((await x11.windowGeometry(id)).width >= 1000) return id;
    }
    return null;
  }, { interval: 10, timeout: 30000, what: 'window "main"' });
  reader.watch(windowId);

  const loadedAt = Number(
    (await waitFor(() => host.stdout().match(/first_load_finished_epoch_ms=(\d+)/), { timeout: 30000, what: 'the first load' }))[1],
  );
  await waitFor(() => reader.frames().some((frame) => frame.at > loadedAt + WATCH_AFTER_LOAD_MS), {
    timeout: 30000,
    what: 'frames after the first load',
  });
  await reader.stop();

  const frames = reader.frames().filter((frame) => frame.at <= loadedAt + WATCH_AFTER_LOAD_MS);
  assert.ok(frames.length > 0, `no frame was read: ${reader.errors()}`);
  assert.ok(frames.some((frame) => frame.at <= loadedAt), 'no frame was read before the first load finished');
  for (const frame of frames) {
    const when = `${frame.at - loadedAt} ms from the first load (mean colour ${frame.mean})`;
    // The page's light parts (logo, texts) are a few per cent of it; the toolkit's grey is all of it.
    assert.ok(frame.light < 0.05, `light frame ${when}: ${Math.round(frame.light * 100)} % light`);
    assert.ok(frame.dark > 0.5, `frame not dark ${when}: ${Math.round(frame.dark * 100)} % dark`);
  }
});
