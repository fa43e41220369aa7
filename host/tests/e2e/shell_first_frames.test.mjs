// What the window shows from the moment it is on the screen until well after the page's first
// load: its first frame is the UI's dark colour, no frame is the toolkit's light grey, and the
// page's first painted frame already carries its labels in the UI's own font.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { accentLabelPixels, startFrameReader, waitForMainWindow } from './lib/frames.mjs';
import { isolatedHome, startHost, stopHost, waitFor } from './lib/index.mjs';
import { artifactsDir } from './lib/ui.mjs';

const CAPTURE_SECONDS = 40;
// After the first load the page goes on painting (fonts, hydration, the particle canvas).
const WATCH_AFTER_LOAD_MS = 2000;
const WINDOW_COLOUR = [0x1a, 0x20, 0x2c]; // the UI's gray.800

let host;
let home;
const saved = mkdtempSync(join(tmpdir(), 'j7-frames-saved-'));
after(async () => {
  if (host) await stopHost(host);
  home?.cleanup();
  rmSync(saved, { recursive: true, force: true });
});

test('from its first frame the window is dark, and the page paints its labels in its own font at once', async () => {
  home = isolatedHome('j7-frames-');
  const reader = startFrameReader(CAPTURE_SECONDS, saved);
  host = startHost({ env: { ...home.env, J7_REPORT_FIRST_LOAD: '1' } });

  reader.watch(await waitForMainWindow(host.pid));

  const loadedAt = Number(
    (await waitFor(() => host.stdout().match(/first_load_finished_epoch_ms=(\d+)/), { timeout: 30000, what: 'the first load' }))[1],
  );
  await waitFor(() => reader.frames().some((frame) => frame.viewable && frame.at > loadedAt + WATCH_AFTER_LOAD_MS), {
    timeout: 30000,
    what: 'frames well after the first load',
  });
  await reader.stop();

  // Every window setting of the program means something here: none is reported as ignored.
  assert.doesNotMatch(host.stderr(), /has no meaning with WebKitGTK/);

  // A window read before it is on the screen comes back black; nobody sees that frame.
  const shown = reader.frames().filter((frame) => frame.viewable);
  assert.ok(shown.length > 0, `no frame was read: ${reader.errors()}`);
  const isWindowColour = (frame) => frame.mean.every((value, i) => Math.abs(value - WINDOW_COLOUR[i]) <= 3);
  assert.ok(isWindowColour(shown[0]), `the first frame on the screen is not the window's own colour: ${shown[0].mean}`);
  for (const frame of shown.filter((f) => f.at <= loadedAt + WATCH_AFTER_LOAD_MS)) {
    const when = `${frame.at - loadedAt} ms from the first load (mean colour ${frame.mean})`;
    // The page's light parts (logo, texts) are a few per cent of it; the toolkit's grey is all of it.
    assert.ok(frame.light < 0.05, `light frame ${when}: ${Math.round(frame.light * 100)} % light`);
    assert.ok(frame.dark > 0.5, `frame not dark ${when}: ${Math.round(frame.dark * 100)} % dark`);
  }

  // The first frame with the page in it, beside the last one read (seconds later, fonts long
  // loaded): the accent button's label is there, pixel for pixel the same glyphs.
  const firstPainted = shown.find((frame) => !isWindowColour(frame));
  assert.ok(firstPainted?.saved, 'the page never painted, or its first frame was not saved');
  const last = reader.last();
  assert.ok(last, 'no last frame was saved');
  const text = accentLabelPixels(firstPainted.saved, last.path);
  const where = `first painted frame ${firstPainted.at - loadedAt} ms from the first load: ${JSON.stringify(text)}`;
  const sameLabel = text.both >= 0.9 * text.reference && text.frame <= 1.1 * text.reference;
  if (!sameLabel) {
    // Both pictures stay, so a failure on another machine can be looked at.
    mkdirSync(artifactsDir, { recursive: true });
    copyFileSync(firstPainted.saved, join(artifactsDir, 'first-frames-first-painted.png'));
    copyFileSync(last.path, join(artifactsDir, 'first-frames-settled.png'));
  }
  assert.ok(text.box && text.reference > 100, `the settled page shows no accent button with a label: ${where}`);
  assert.ok(sameLabel, `the first painted frame lacks the label (both pictures are in ${artifactsDir}): ${where}`);
});
