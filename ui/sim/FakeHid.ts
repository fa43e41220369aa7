import type { HidConnectionEvent, HidConnectionListener, HidDeviceFilter, HidLike, HidRequestOptions } from '../device/hid/webhid';
import { domError } from './schedule';
import type { SimHidDevice } from './SimHidDevice';

/**
 * What the simulated chooser does on the next request:
 * - 'first': the user picks the first matching device (the default);
 * - 'cancel': the user closes the chooser (an empty list);
 * - 'no-gesture': the request is refused, as without a user gesture;
 * - 'gesture': like the engine, 'first' during a user gesture and refused outside one
 *   (where the page cannot tell, through `navigator.userActivation`, it counts as one);
 * - a function: gets the matching devices and the filters, returns the chosen ones.
 */
export type ChooserAnswer =
  | 'first'
  | 'cancel'
  | 'no-gesture'
  | 'gesture'
  | ((candidates: SimHidDevice[], filters: HidDeviceFilter[]) => SimHidDevice[] | Promise<SimHidDevice[]>);

function inUserGesture(): boolean {
  const activation = (globalThis as { navigator?: { userActivation?: { isActive?: boolean } } }).navigator?.userActivation;
  return activation?.isActive ?? true;
}

export function matchesFilter(device: SimHidDevice, filter: HidDeviceFilter): boolean {
  if (filter.vendorId !== undefined && device.vendorId !== filter.vendorId) return false;
  if (filter.productId !== undefined && device.productId !== filter.productId) return false;
  if (filter.usagePage === undefined && filter.usage === undefined) return true;
  return device.collections.some(
    (c) => (filter.usagePage === undefined || c.usagePage === filter.usagePage) && (filter.usage === undefined || c.usage === filter.usage),
  );
}

/**
 * A stand-in for `navigator.hid`: connected devices, the grants the page holds
 * (kept per physical device, so they survive a replug), a chooser that tests
 * steer, and the connect and disconnect events of granted devices.
 */
export class FakeHid implements HidLike {
  onconnect: HidConnectionListener | null = null;
  ondisconnect: HidConnectionListener | null = null;
  /** The default answer of the chooser; `chooseNext` queues one-off answers ahead of it. */
  chooserDefault: ChooserAnswer = 'first';
  /** Every chooser request, with its filters. */
  readonly chooserRequests: HidDeviceFilter[][] = [];

  private connected: SimHidDevice[] = [];
  private grants = new Set<string>();
  private chooserQueue: ChooserAnswer[] = [];
  private listeners: Record<'connect' | 'disconnect', HidConnectionListener[]> = { connect: [], disconnect: [] };

  async getDevices(): Promise<SimHidDevice[]> {
    return this.connected.filter((d) => this.grants.has(d.identity));
  }

  async requestDevice(options: HidRequestOptions): Promise<SimHidDevice[]> {
    const filters = options?.filters ?? [];
    this.chooserRequests.push(filters);
    let answer = this.chooserQueue.shift() ?? this.chooserDefault;
    if (answer === 'gesture') answer = inUserGesture() ? 'first' : 'no-gesture';
    if (answer === 'no-gesture') {
      throw domError('SecurityError', "Failed to execute 'requestDevice' on 'HID': Must be handling a user gesture to show a permission request.");
    }
    const candidates = this.connected.filter((d) => filters.length === 0 || filters.some((f) => matchesFilter(d, f)));
    let chosen: SimHidDevice[];
    if (answer === 'cancel') chosen = [];
    else if (answer === 'first') chosen = candidates.slice(0, 1);
    else chosen = await answer(candidates, filters);
    // Choosing a device grants every interface of it; the answer holds those that match the filters.
    const identities = new Set(chosen.map((d) => d.identity));
    identities.forEach((id) => this.grants.add(id));
    return candidates.filter((d) => identities.has(d.identity));
  }

  /** Queues the chooser's answer to the next request. */
  chooseNext(answer: ChooserAnswer): void {
    this.chooserQueue.push(answer);
  }

  addEventListener(type: 'connect' | 'disconnect', listener: HidConnectionListener): void {
    if (!this.listeners[type].includes(listener)) this.listeners[type].push(listener);
  }

  removeEventListener(type: 'connect' | 'disconnect', listener: HidConnectionListener): void {
    this.listeners[type] = this.listeners[type].filter((l) => l !== listener);
  }

  listenerCount(type: 'connect' | 'disconnect'): number {
    return this.listeners[type].length;
  }

  grant(identity: string): void {
    this.grants.add(identity);
  }

  revoke(identity: string): void {
    this.grants.delete(identity);
  }

  isGranted(identity: string): boolean {
    return this.grants.has(identity);
  }

  /** Plugs a device in; granted devices announce themselves with "connect". */
  attach(device: SimHidDevice): void {
    device.connected = true;
    this.connected.push(device);
    if (this.grants.has(device.identity)) this.fire('connect', device);
  }

  /** Unplugs a device; it is closed and gone for good (a replug brings a new object). */
  detach(device: SimHidDevice): void {
    if (!this.connected.includes(device)) return;
    this.connected = this.connected.filter((d) => d !== device);
    device.connected = false;
    device.opened = false;
    if (this.grants.has(device.identity)) this.fire('disconnect', device);
  }

  connectedDevices(): SimHidDevice[] {
    return [...this.connected];
  }

  private fire(type: 'connect' | 'disconnect', device: SimHidDevice): void {
    const event: HidConnectionEvent & { type: string } = { type, device };
    for (const listener of [...this.listeners[type]]) listener(event);
    (type === 'connect' ? this.onconnect : this.ondisconnect)?.(event);
  }
}
