// What the window shows from the moment it is mapped until well after the page's first load:
// every frame is the UI's dark colour or the dark page itself, never the toolkit's light grey.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { startFrameReader, waitForMainWindow } from './lib/frames.mjs';
import { isolatedHome, startHost, stopHost, waitFor } from './lib/index.mjs';

const CAPTURE_SECONDS = 10;
// After the first load the page goes on painting (fonts, hydration, the particle canvas).
const WATCH_AFTER_LOAD_MS = 2000;

let host;
let home;
after(async () => {
  if (host) await stopHost(host);
  home?.cleanup();
});

test('from its first frame the window is dark: no light frame before or after the first paint', async () => {
  home = isolatedHome('j7-frames-');
  const reader = startFrameReader(CAPTURE_SECONDS);
  host = startHost({ env: { ...home.env, J7_REPORT_FIRST_LOAD: '1' } });

  reader.watch(await waitForMainWindow(host.pid));

  const loadedAt = Number(
    (await waitFor(() => host.stdout().match(/first_load_finished_epoch_ms=(\d+)/), { timeout: 30000, what: 'the first load' }))[1],
  );
  await waitFor(() => reader.frames().some((frame) => frame.at > loadedAt + WATCH_AFTER_LOAD_MS), {
    timeout: 30000,
    what: 'frames after the first load',
  });
  await reader.stop();

  // Every window setting of the program means something here: none is reported as ignored.
  assert.doesNotMatch(host.stderr(), /has no meaning with WebKitGTK/);

  const frames = reader.frames().filter((frame) => frame.at <= loadedAt + WATCH_AFTER_LOAD_MS);
  assert.ok(frames.length > 0, `no frame was read: ${reader.errors()}`);
  // Before the page paints, the window shows its own colour, the UI's gray.800 (#1a202c).
  const windowColour = (frame) => frame.mean.every((value, i) => Math.abs(value - [0x1a, 0x20, 0x2c][i]) <= 3);
  assert.ok(frames.some(windowColour), `no frame showed the window's own colour: ${frames.slice(0, 5).map((f) => f.mean).join(' | ')}`);
  for (const frame of frames) {
    const when = `${frame.at - loadedAt} ms from the first load (mean colour ${frame.mean})`;
    // The page's light parts (logo, texts) are a few per cent of it; the toolkit's grey is all of it.
    assert.ok(frame.light < 0.05, `light frame ${when}: ${Math.round(frame.light * 100)} % light`);
    assert.ok(frame.dark > 0.5, `frame not dark ${when}: ${Math.round(frame.dark * 100)} % dark`);
  }
});
