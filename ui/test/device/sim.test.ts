import { afterEach, describe, expect, it, vi } from 'vitest';
import { macroWriteFrame } from '../../device/commands/frames';
import { createJ7Sim } from '../../sim/J7Sim';
import { installFakeHid } from '../../sim/install';
import { J7Mouse } from '../../sim/J7Mouse';
import { MacroMemory, MacroStatus, decodeMacroImage } from '../../sim/macroMemory';

/** Data offsets of a frame, as the mouse receives them. */
const data = (frame: number[]) => frame.slice(1);
const piece = (n: number, fill = 1) => new Array(n).fill(fill);

describe('macro memory checks', () => {
  it('takes consecutive packets from a slot base and keeps the image at the commit', () => {
    const memory = new MacroMemory();
    expect(memory.writePacket(data(macroWriteFrame(piece(56, 1), 0)))).toBe(MacroStatus.OK);
    expect(memory.writePacket(data(macroWriteFrame(piece(12, 2), 56)))).toBe(MacroStatus.OK);
    expect(memory.image(0)).toBeUndefined();
    expect(memory.commit(data([0xf0, 0x10, 0xa5, 0x22, 0, 0, 0, 5]))).toBe(MacroStatus.OK);
    expect(memory.image(0)).toEqual([...piece(56, 1), ...piece(12, 2)]);
  });

  it.each([
    ['a wrong sum', () => {
      const frame = data(macroWriteFrame(piece(8), 0));
      frame[2] ^= 1;
      return [frame];
    }, MacroStatus.BAD_SUM],
    ['a length of 0', () => [data(macroWriteFrame([], 0))], MacroStatus.BAD_LENGTH],
    ['a length over 56', () => {
      const frame = data(macroWriteFrame(piece(56), 0));
      frame[3] = 57;
      frame[2] = (frame[2] + 1) & 0xff;
      return [frame];
    }, MacroStatus.BAD_LENGTH],
    ['a gap between packets', () => [data(macroWriteFrame(piece(56), 0)), data(macroWriteFrame(piece(8), 60))], MacroStatus.NOT_CONSECUTIVE],
    ['a continuation without a start', () => [data(macroWriteFrame(piece(8), 56))], MacroStatus.NOT_CONSECUTIVE],
    ['a piece that runs past the slot', () => {
      const frames = [];
      for (let a = 0; a < 2016; a += 56) frames.push(data(macroWriteFrame(piece(56), a)));
      frames.push(data(macroWriteFrame(piece(40), 2016)));
      return frames;
    }, MacroStatus.OVERFLOW],
  ])('refuses %s', (_name, frames, status) => {
    const memory = new MacroMemory();
    const verdicts = frames().map((f) => memory.writePacket(f));
    expect(verdicts[verdicts.length - 1]).toBe(status);
    expect(memory.rejected).toHaveLength(1);
  });

  it('refuses a commit with other fixed bytes and keeps the old image', () => {
    const memory = new MacroMemory();
    memory.writePacket(data(macroWriteFrame(piece(8), 0)));
    expect(memory.commit(data([0xf0, 0x10, 0xa5, 0x22, 0, 0, 0, 4]))).toBe(MacroStatus.BAD_COMMIT);
    expect(memory.image(0)).toBeUndefined();
  });

  it('decodes an image: table entries, empty macros and the last-event mark', () => {
    const image = [0x44, 0, 0x40, 0, ...new Array(60).fill(0), 0, 0, 0x80, 0, 0x1e, 0, 0x41, 0x40, 0x02, 0, 0x82, 0x04];
    expect(decodeMacroImage(image)).toEqual([
      { index: 0, offset: 68, events: [{ delay: 30, kind: 1, press: true, last: false, code: 0x40 }, { delay: 2, kind: 2, press: false, last: true, code: 4 }] },
      { index: 1, offset: 64, events: [] },
    ]);
  });
});

describe('the simulated products', () => {
  afterEach(() => vi.restoreAllMocks());

  it('answers on the configuration interface and logs both directions with times', async () => {
    const sim = createJ7Sim();
    const device = sim.cable.config!;
    await device.open();
    const got = new Promise<number[]>((resolve) =>
      device.addEventListener('inputreport', (e) => resolve(Array.from(new Uint8Array(e.data.buffer)))),
    );
    await device.sendReport(0xf0, Uint8Array.from([0x04]));
    const answer = await got;
    expect(answer).toHaveLength(63);
    expect(String.fromCharCode(...answer.slice(1, 6))).toBe('3.1.2');
    expect(sim.log.entries.map((e) => [e.dir, e.iface, e.data[0], e.note])).toEqual([
      ['out', 'config', 0x04, 'answered'],
      ['in', 'config', 0x04, undefined],
    ]);
    expect(sim.log.text()).toMatch(/cable\/config out f0: 04/);
  });

  it('refuses reports on a closed device and fails writes on demand', async () => {
    const sim = createJ7Sim();
    const device = sim.cable.config!;
    await expect(device.sendReport(0xf0, new Uint8Array(63))).rejects.toMatchObject({ name: 'InvalidStateError' });
    await device.open();
    sim.setKnobs({ failWrites: 1 });
    await expect(device.sendReport(0xf0, new Uint8Array(63))).rejects.toThrow();
    await expect(device.sendReport(0xf0, new Uint8Array(63))).resolves.toBeUndefined();
  });

  it('leaves the update interface to a handler; without one it only logs', async () => {
    const sim = createJ7Sim();
    const ota = sim.cable.ota!;
    await ota.open();
    // The simulated firmware is the default handler; taken away, reports are only logged.
    sim.cable.otaHandler = undefined;
    await ota.sendReport(0xab, Uint8Array.from([0xab, 1, 0x91]));
    expect(sim.log.entries.at(-1)).toMatchObject({ iface: 'ota', dir: 'out', note: 'no handler' });
    sim.cable.otaHandler = (reportId, bytes, reply) => reply(reportId, [bytes[1], 0x90]);
    const got = new Promise<number[]>((resolve) => (ota.oninputreport = (e) => resolve([e.reportId, ...new Uint8Array(e.data.buffer)])));
    await ota.sendReport(0xab, Uint8Array.from([0xab, 1, 0x91]));
    await expect(got).resolves.toEqual([0xab, 1, 0x90]);
  });

  it('keeps grants across a replug, which brings new device objects', async () => {
    const sim = createJ7Sim({ dongle: { connected: true } });
    expect((await sim.hid.getDevices()).map((d) => d.productName)).toEqual(['KORVELINE J7', 'KORVELINE J7']);
    sim.chooseNext('dongle');
    const chosen = await sim.hid.requestDevice({ filters: [{ usagePage: 0xff01, usage: 0x10 }] });
    expect(chosen).toEqual([sim.dongle.config]);
    const before = sim.dongle.config;
    sim.disconnect('dongle');
    expect(before!.opened).toBe(false);
    sim.connect('dongle');
    expect(sim.dongle.config).not.toBe(before);
    expect(await sim.hid.getDevices()).toContain(sim.dongle.config);
  });

  it('in gesture mode refuses the chooser outside a user gesture and picks inside one', async () => {
    const sim = createJ7Sim({ chooser: 'gesture', cable: { granted: false } });
    const nav = navigator as unknown as { userActivation?: unknown };
    const before = Object.getOwnPropertyDescriptor(nav, 'userActivation');
    try {
      Object.defineProperty(nav, 'userActivation', { value: { isActive: false }, configurable: true });
      await expect(sim.hid.requestDevice({ filters: [] })).rejects.toMatchObject({ name: 'SecurityError' });
      Object.defineProperty(nav, 'userActivation', { value: { isActive: true }, configurable: true });
      await expect(sim.hid.requestDevice({ filters: [{ usagePage: 0xff01, usage: 0x10 }] })).resolves.toEqual([sim.cable.config]);
    } finally {
      if (before) Object.defineProperty(nav, 'userActivation', before);
      else delete nav.userActivation;
    }
  });

  it('installs as navigator.hid and takes itself away again', () => {
    const sim = createJ7Sim();
    const uninstall = installFakeHid(sim.hid);
    expect((navigator as unknown as { hid: unknown }).hid).toBe(sim.hid);
    uninstall();
    expect((navigator as unknown as { hid?: unknown }).hid).not.toBe(sim.hid);
  });
});

describe('fault knobs aimed at one command', () => {
  const frame = (command: number) => Uint8Array.from([command, 0xa5, 0x22, 0x2c, 0, 0, 0, 0x20, 0x01]);

  it('count only the reports of that command and let the others through', () => {
    const mouse = new J7Mouse({}, { failWrites: 1, slowWrites: 1, slowWriteMs: 10, faultCommand: 0x0f });
    expect(mouse.receive(0xf0, frame(0x09))).toBeUndefined();
    expect(() => mouse.receive(0xf0, frame(0x0f))).toThrow();
    expect(mouse.receive(0xf0, frame(0x09))).toBeUndefined();
    expect(mouse.receive(0xf0, frame(0x0f))).toBeInstanceOf(Promise);
    expect(mouse.receive(0xf0, frame(0x0f))).toBeUndefined();
    expect(mouse.knobs).toMatchObject({ failWrites: 0, slowWrites: 0 });
  });
});
