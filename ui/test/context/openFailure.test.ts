import { beforeEach, describe, expect, it, vi } from 'vitest';
import { initialDeviceState } from '../../device/context';
import { makeRig, useContextTestSetup } from './rig';

useContextTestSetup();
beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const HOST_REFUSAL =
  'Cannot open KORVELINE J7 (a8a4:4001) at /dev/hidraw3: permission denied. Allow access with the udev rule: sudo install -m 644 packaging/udev/69-korveline-j7.rules /etc/udev/rules.d/';

describe('an opening that fails', () => {
  it.each([
    { name: 'NotAllowedError', message: HOST_REFUSAL, kind: 'noAccess' },
    { name: 'SecurityError', message: 'Access to the feature "hid" is disallowed by permissions policy.', kind: 'noAccess' },
    { name: 'NotFoundError', message: 'The device was disconnected.', kind: 'gone' },
    { name: 'InvalidStateError', message: 'The device is busy.', kind: 'other' },
    { name: 'TypeError', message: 'something broke', kind: 'other' },
  ])('keeps why in the state: $name is "$kind", with the words of the refusal', async ({ name, message, kind }) => {
    const { sim, controller, commands } = makeRig({ cable: { openError: { name, message } } });
    sim.log.clear();
    expect(await controller.connectMouse()).toBe(false);
    expect(controller.getState()).toEqual({ ...initialDeviceState(), openFailure: { kind, productName: 'KORVELINE J7', message } });
    expect(commands()).toEqual([]);
    expect(console.log).toHaveBeenCalledWith('connectedMouse undefined, not find device!');
  });

  it.each([
    { what: 'no granted mouse', options: { cable: { connected: true, granted: false } }, name: '', productName: '' },
    { what: 'no granted mouse of that name', options: { dongle: { connected: true, granted: true } }, name: 'KORVELINE X', productName: 'KORVELINE X' },
  ])('with $what, says the mouse is gone', async ({ options, name, productName }) => {
    const { sim, controller } = makeRig(options);
    sim.hid.chooserDefault = 'cancel';
    expect(await controller.connectMouse([], name)).toBe(false);
    expect(controller.getState().openFailure).toEqual({ kind: 'gone', productName, message: '' });
  });

  it('forgets the failure once the mouse opens, and opens it only when asked again', async () => {
    const { sim, controller } = makeRig({ cable: { openError: { name: 'NotAllowedError', message: 'denied' } } });
    expect(await controller.connectMouse()).toBe(false);
    const device = sim.product('cable').config!;
    expect(device.openCalls).toBe(1);
    sim.product('cable').openError = undefined;
    expect(await controller.connectMouse()).toBe(true);
    expect(device.openCalls).toBe(2);
    expect(controller.getState()).toMatchObject({ deviceStatus: true, openFailure: undefined, deviceName: 'KORVELINE J7' });
  });

  it('a refusal outlives a replug until the access is given', async () => {
    const { sim, controller } = makeRig({ cable: { openError: { name: 'NotAllowedError', message: 'denied' } } });
    await controller.connectMouse();
    sim.disconnect('cable');
    sim.connect('cable');
    expect(await controller.connectMouse()).toBe(false);
    expect(controller.getState().openFailure?.kind).toBe('noAccess');
    expect(sim.product('cable').config!.opened).toBe(false);
  });
});
