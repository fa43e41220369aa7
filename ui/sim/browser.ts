/**
 * The page script of the simulated mouse: loaded before the app (Playwright's
 * init script, or the host's simulate option), it puts the fake WebHID in
 * place as `navigator.hid` and leaves the simulator at `window.__j7sim` for
 * tests and curious users. Options may be set beforehand in `window.__j7simConfig`.
 */
import { createJ7Sim, type J7Sim, type J7SimOptions } from './J7Sim';
import { decodeMacroImage } from './macroMemory';
import { installFakeHid } from './install';

declare global {
  interface Window {
    __j7sim?: J7Sim & { decodeMacroImage: typeof decodeMacroImage };
    __j7simConfig?: J7SimOptions;
  }
}

if (typeof window !== 'undefined' && !window.__j7sim) {
  const sim = createJ7Sim(window.__j7simConfig ?? {});
  installFakeHid(sim.hid, window.navigator);
  window.__j7sim = Object.assign(sim, { decodeMacroImage });
  console.info('[j7sim] simulated KORVELINE J7 in place of WebHID');
}
