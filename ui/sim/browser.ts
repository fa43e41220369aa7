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

/** The mice keep their settings over a page reload, as a real one keeps them in flash. */
const STATE_KEY = 'j7sim-state';

function restoredOptions(): J7SimOptions {
  const options: J7SimOptions = { ...(window.__j7simConfig ?? {}) };
  try {
    const saved = JSON.parse(window.sessionStorage.getItem(STATE_KEY) ?? 'null') as Record<'cable' | 'dongle', unknown> | null;
    if (saved && typeof saved === 'object') {
      for (const key of ['cable', 'dongle'] as const) {
        const state = saved[key];
        if (state && typeof state === 'object') options[key] = { ...options[key], state: { ...options[key]?.state, ...state } };
      }
    }
  } catch {
    // No storage (or a damaged entry): start from the defaults.
  }
  return options;
}

function keepState(sim: J7Sim): void {
  const save = () => {
    try {
      window.sessionStorage.setItem(STATE_KEY, JSON.stringify({ cable: sim.cable.mouse.state, dongle: sim.dongle.mouse.state }));
    } catch {
      // Storage full or unavailable: the state lives until the page goes.
    }
  };
  sim.cable.mouse.onStateChange = save;
  sim.dongle.mouse.onStateChange = save;
}

if (typeof window !== 'undefined' && !window.__j7sim) {
  const sim = createJ7Sim(restoredOptions());
  keepState(sim);
  installFakeHid(sim.hid, window.navigator);
  window.__j7sim = Object.assign(sim, { decodeMacroImage });
  console.info('[j7sim] simulated KORVELINE J7 in place of WebHID');
}
