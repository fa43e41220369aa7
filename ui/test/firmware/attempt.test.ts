/**
 * One update attempt as the other-settings tab runs it, on an opened mouse: ended at any await
 * of its start it leaves the mouse's settings working; ended because the mouse went away it
 * says so, once.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FirmwareAttempt, UNPLUG_GRACE_MS, type AttemptEvents } from '../../app/detail/tabs/other/firmwareAttempt';
import { commandQueues } from '../../device/transport/CommandTransport';
import { makeRig, useContextTestSetup } from '../context/rig';
import { IMAGE_SIZE, makeTestImage } from './rig';

useContextTestSetup();

const IMAGE_URL = 'http://127.0.0.1:1/image.fot';
const settled = (ms = 30) => new Promise((resolve) => setTimeout(resolve, ms));

/** Resolves with `promise`'s value, or 'stuck' when it has not settled within `ms`. */
const within = <T,>(promise: Promise<T>, ms: number) =>
  Promise.race([promise, new Promise<'stuck'>((resolve) => setTimeout(() => resolve('stuck'), ms))]);

function recordingEvents() {
  const seen: string[] = [];
  const events: AttemptEvents = {
    onStart: () => seen.push('start'),
    onProgress: () => {},
    onFinish: () => seen.push('finish'),
    onFail: () => seen.push('fail'),
    onInterrupted: () => seen.push('interrupted'),
  };
  return { seen, events };
}

/** The opened cable mouse, a download that serves a good image, and an attempt on it. */
async function openedMouse() {
  const rig = makeRig({ cable: { state: { version: '3.1.1' } } });
  expect(await rig.open()).toBe(true);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const fetchImage = vi.fn(async () => new Response(makeTestImage(IMAGE_SIZE)));
  vi.stubGlobal('fetch', fetchImage);
  const address = rig.controller.getState().connectedMouse!.api.address;
  const ota = rig.sim.product().ota!;
  return { ...rig, address, ota, fetchImage };
}

afterEach(() => vi.unstubAllGlobals());
beforeEach(() => vi.spyOn(console, 'log').mockImplementation(() => {}));

type World = Awaited<ReturnType<typeof openedMouse>>;

/** Makes `end` run while the attempt waits at one await of its start. */
const startSteps: [string, (world: World, end: () => void) => void][] = [
  ['finding the update interface', ({ sim }, end) => {
    const getDevices = sim.hid.getDevices.bind(sim.hid);
    sim.hid.getDevices = async () => {
      end();
      return getDevices();
    };
  }],
  ['opening it', ({ ota }, end) => {
    const open = ota.open.bind(ota);
    ota.open = async () => {
      end();
      return open();
    };
  }],
  ['downloading the image', ({ fetchImage }, end) => {
    fetchImage.mockImplementationOnce(async () => {
      end();
      return new Response(makeTestImage(IMAGE_SIZE));
    });
  }],
  ...['the identification', 'GET_INFO_TLV', 'VERSION'].map((what, i): [string, (world: World, end: () => void) => void] => [
    `sending ${what}`,
    ({ ota }, end) => {
      const sendReport = ota.sendReport.bind(ota);
      let reports = 0;
      ota.sendReport = async (id, data) => {
        if (reports++ === i) end();
        return sendReport(id, data);
      };
    },
  ]),
];

describe('an attempt ended while it starts', () => {
  it.each(startSteps)('while %s gives the queue back, closes the interface, and a DPI write reaches the mouse', async (_step, arrange) => {
    const world = await openedMouse();
    const { seen, events } = recordingEvents();
    const attempt = new FirmwareAttempt(events);
    arrange(world, () => attempt.cancel());
    await attempt.start(world.address, IMAGE_URL);
    await settled();

    // The VERSION request follows the update's start, which was reported before the cancel.
    expect(seen.filter((e) => e !== 'start')).toEqual([]);
    expect(commandQueues.get(world.address)?.holds ?? 0).toBe(0);
    expect(world.ota.opened).toBe(false);
    expect(world.ota.listenerCount).toBe(0);
    world.sim.log.clear();
    const written = await within(world.controller.applyMouseConfig({ dpi2_value: 2000 }), 3000);
    expect(written).toBe(true);
    expect(world.sim.mouse().state.settings.dpi[1]).toBe(2000);
    // Nothing more reaches the update interface once the attempt has ended.
    await settled(200);
    expect(world.sim.log.entries.filter((e) => e.iface === 'ota' && e.dir === 'out')).toEqual([]);
  });

  it('a second attempt after a cancel at the start runs the whole update', async () => {
    const world = await openedMouse();
    const first = new FirmwareAttempt(recordingEvents().events);
    startSteps[0][1](world, () => first.cancel());
    await first.start(world.address, IMAGE_URL);
    const { seen, events } = recordingEvents();
    await new FirmwareAttempt(events).start(world.address, IMAGE_URL);
    await vi.waitFor(() => expect(seen).toContain('finish'), { timeout: 20_000 });
    expect(seen).toEqual(['start', 'finish']);
    expect(world.sim.firmware().completedUpdates).toBe(1);
  });
});

describe('an attempt that ends because the mouse went away', () => {
  it.each([
    ['in the middle of a block', (world: World) => void (world.sim.firmware().knobs.unplugAfterPayloads = 100)],
    ['while the update interface is being opened', (world: World) => {
      const open = world.ota.open.bind(world.ota);
      world.ota.open = async () => {
        world.sim.disconnect();
        return open();
      };
    }],
    ['while the image downloads', (world: World) => {
      world.fetchImage.mockImplementationOnce(async () => {
        world.sim.disconnect();
        return new Response(makeTestImage(IMAGE_SIZE));
      });
    }],
  ])('%s says it was interrupted, once, and gives the queue back', async (_name, arrange) => {
    const world = await openedMouse();
    arrange(world);
    const { seen, events } = recordingEvents();
    const attempt = new FirmwareAttempt(events);
    await attempt.start(world.address, IMAGE_URL);
    await vi.waitFor(() => expect(attempt.isEnded).toBe(true), { timeout: 10_000 });
    // The tab going away after the unplug adds nothing.
    attempt.cancel();
    await settled(100);
    expect(seen.filter((e) => e !== 'start')).toEqual(['interrupted']);
    expect(commandQueues.get(world.address)?.holds ?? 0).toBe(0);
  });

  it('a write that fails as the mouse goes, heard gone only later, says it was interrupted', async () => {
    const world = await openedMouse();
    const sendReport = world.ota.sendReport.bind(world.ota);
    let reports = 0;
    world.ota.sendReport = async (id, data) => {
      if (++reports < 60) return sendReport(id, data);
      // As a hidraw node does once the mouse is pulled: the write fails at once, the unplug is heard later.
      if (reports === 60) setTimeout(() => world.sim.disconnect(), 300);
      throw new DOMException('The device was disconnected.', 'NotFoundError');
    };
    const { seen, events } = recordingEvents();
    const attempt = new FirmwareAttempt(events);
    await attempt.start(world.address, IMAGE_URL);
    await vi.waitFor(() => expect(seen.filter((e) => e !== 'start')).toEqual(['interrupted']), { timeout: 10_000 });
    await settled(UNPLUG_GRACE_MS);
    expect(seen.filter((e) => e !== 'start')).toEqual(['interrupted']);
  });

  it('a failure with the mouse still there is a failure, after the wait for an unplug', async () => {
    const world = await openedMouse();
    world.ota.sendReport = async () => {
      throw new DOMException('The write was refused.', 'NotAllowedError');
    };
    const { seen, events } = recordingEvents();
    await new FirmwareAttempt(events).start(world.address, IMAGE_URL);
    await vi.waitFor(() => expect(seen).toContain('fail'), { timeout: 10_000 });
    expect(seen).toEqual(['fail']);
  });

  it('a cancel that comes first (the page leaving on the unplug) still says it was interrupted', async () => {
    const world = await openedMouse();
    const { seen, events } = recordingEvents();
    const attempt = new FirmwareAttempt(events);
    await attempt.start(world.address, IMAGE_URL);
    // The registry forgets the mouse on the unplug; the tab is unmounted before the transport hears of it.
    const { forgetDevice } = await import('../../device/hid/HidRegistry');
    forgetDevice(world.address);
    attempt.cancel();
    expect(seen).toEqual(['start', 'interrupted']);
  });

  it('a restart after a finished update is no interruption', async () => {
    const world = await openedMouse();
    world.sim.firmware().knobs.restart = { afterMs: 10, downMs: 50 };
    const { seen, events } = recordingEvents();
    await new FirmwareAttempt(events).start(world.address, IMAGE_URL);
    await vi.waitFor(() => expect(seen).toContain('finish'), { timeout: 20_000 });
    await settled(200);
    expect(seen).toEqual(['start', 'finish']);
    expect(world.sim.product().plugged).toBe(true);
  });
});
