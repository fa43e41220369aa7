import { afterEach, describe, expect, it, vi } from 'vitest';
import { batteryAndWired, type BatterySource } from './batteryAndWired';
import { isInsideFrame, parentDeviceName } from './parentFrame';
import { usesTenButtonView } from '../tabs/keyView';
import { sidebarTitle } from '../frame/DeviceSidebar';

const open = (change: Partial<BatterySource>): BatterySource => ({
  deviceStatus: true,
  connectedMouse: {},
  battery: 80,
  chargeFlag: 0,
  connectMode: '有线连接',
  mouseStatus: 1,
  ...change,
});

describe('getBatteryAndWired answer', () => {
  it.each([
    { state: open({ deviceStatus: false }), answer: { battery: 100, wired: 1, charge: 0, online: 0 } },
    { state: open({ connectedMouse: undefined }), answer: { battery: 100, wired: 1, charge: 0, online: 0 } },
    { state: open({}), answer: { battery: 80, wired: 1, charge: 0, online: 1 } },
    { state: open({ battery: 0, mouseStatus: 0, chargeFlag: 1 }), answer: { battery: 100, wired: 1, charge: 1, online: 0 } },
    { state: open({ connectMode: '2.4G连接', battery: 35, chargeFlag: 2 }), answer: { battery: 35, wired: 0, charge: 1, online: 1 } },
    // Before the mode is read the context holds neither text: that counts as the receiver.
    { state: open({ connectMode: 'USB' }), answer: { battery: 80, wired: 0, charge: 0, online: 1 } },
  ])('$answer', ({ state, answer }) => {
    expect(batteryAndWired(state)).toEqual(answer);
  });
});

describe('parent frame', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('outside a frame names no mouse', () => {
    expect(isInsideFrame()).toBe(false);
    expect(parentDeviceName()).toBe('');
  });

  it('reads the name a same-origin parent offers', () => {
    vi.stubGlobal('window', { parent: { deviceName: 'USB DONGLE' } });
    expect(isInsideFrame()).toBe(true);
    expect(parentDeviceName()).toBe('USB DONGLE');
  });

  it.each([
    { what: 'a parent of another origin', parent: new Proxy({}, { get: () => { throw new DOMException('Blocked a frame', 'SecurityError'); } }) },
    { what: 'a name that is no text', parent: { deviceName: 42 } },
  ])('gives an empty name for $what', ({ parent }) => {
    vi.stubGlobal('window', { parent });
    expect(parentDeviceName()).toBe('');
  });
});

describe('key view and sidebar title', () => {
  it.each([
    ['Y8', true],
    ['KORVELINE Y8 Pro', true],
    ['KORVELINE J7', false],
    ['y8', false],
    ['', false],
  ] as const)('%j uses the ten-button view: %s', (name, ten) => {
    expect(usesTenButtonView(name)).toBe(ten);
  });

  it.each([
    ['KORVELINE J7', 'J7'],
    ['USB DONGLE', 'J7'],
    ['', 'J7'],
    [undefined, ''],
  ] as const)('%j is titled %j', (name, title) => {
    expect(sidebarTitle(name)).toBe(title);
  });
});
