// The home page's particle field in our window: it fades each frame with a translucent fill of its
// background, which must wear whatever was drawn down to that background, as it does in Chromium.
// Where a fill rounds each step to the nearest level (the engine's GL canvas did), anything within
// a few levels of the background never moves again, and every particle leaves a faint trail for good.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startSimulatedHost } from './lib/simulate.mjs';
import { waitForHomePage } from './lib/ui.mjs';

// A canvas of the field's size, cleared to its background, with columns of brighter colours, then
// faded as the field fades it; returns the distinct colours left, each as "r,g,b".
const FADED_COLOURS = `
  const canvas = document.createElement('canvas');
  canvas.width = innerWidth;
  canvas.height = innerHeight;
  canvas.style.cssText = 'position: fixed; inset: 0';
  document.body.appendChild(canvas);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = 'rgb(0, 4, 40)';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  for (let i = 1; i <= 64; i++) {
    ctx.fillStyle = 'rgb(' + 2 * i + ', ' + (4 + 2 * i) + ', ' + (40 + 2 * i) + ')';
    ctx.fillRect(8 * i, 0, 8, 8);
  }
  for (let step = 0; step < 300; step++) {
    ctx.fillStyle = 'rgba(0, 4, 40, 0.1)';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  }
  const pixels = ctx.getImageData(0, 0, 8 * 66, 8).data;
  canvas.remove();
  const colours = new Set();
  for (let i = 0; i < pixels.length; i += 4) colours.add(pixels[i] + ',' + pixels[i + 1] + ',' + pixels[i + 2]);
  return [...colours];`;

describe('the home page field in our window', () => {
  let host;
  let session;

  before(async () => {
    ({ host, session } = await startSimulatedHost());
    await waitForHomePage(session);
  });
  after(async () => {
    await host?.close();
  });

  test('a drawing faded as the field fades it wears down to the background', async () => {
    const colours = await session.execute(FADED_COLOURS);
    assert.equal(colours.length, 1, `the columns stopped above the background: ${colours.join(' | ')}`);
  });
});
