import type { HidCollectionInfo } from '../device/hid/webhid';
import { FakeHid, type ChooserAnswer } from './FakeHid';
import { J7Mouse, type J7Knobs, type J7State } from './J7Mouse';
import { SimHidDevice } from './SimHidDevice';
import { SimOtaFirmware } from './otaFirmware';
import { domError, later } from './schedule';
import { WireLog } from './wireLog';

export type ProductKey = 'cable' | 'dongle';

/** The error every open of a product's interfaces rejects with, by its DOMException name. */
export interface SimOpenError {
  name: string;
  message: string;
}

export interface SimProductOptions {
  connected?: boolean;
  granted?: boolean;
  state?: Partial<J7State>;
  knobs?: Partial<J7Knobs>;
  openError?: SimOpenError;
}

export interface J7SimOptions {
  cable?: SimProductOptions;
  dongle?: SimProductOptions;
  logCapacity?: number;
  /** The chooser's default answer (see `ChooserAnswer`); 'first' unless given. */
  chooser?: 'first' | 'cancel' | 'no-gesture' | 'gesture';
}

/** Answers of the firmware-update interface; `reply` sends an input report on it. */
export type OtaHandler = (reportId: number, data: number[], reply: (reportId: number, data: number[]) => void) => void;

export const OTA_USAGE_PAGE = 0xffab;
export const OTA_REPORT_ID = 0xab;

const productSpecs: Record<ProductKey, { vendorId: number; productId: number; productName: string }> = {
  cable: { vendorId: 0xa8a4, productId: 0x4001, productName: 'KORVELINE J7' },
  dongle: { vendorId: 0xa8a5, productId: 0x4002, productName: 'KORVELINE J7 USB DONGLE' },
};

const collection = (usagePage: number, usage: number, reportId: number): HidCollectionInfo => ({
  usagePage,
  usage,
  type: 1,
  children: [],
  inputReports: [{ reportId }],
  outputReports: [{ reportId }],
  featureReports: [],
});

/**
 * One physical product (the mouse on its cable, or the receiver): its firmware
 * model and, while plugged in, its two WebHID device objects — the
 * configuration interface (0xFF01/0x10) and the firmware-update interface (0xFFAB).
 */
export class SimProduct {
  readonly key: ProductKey;
  readonly vendorId: number;
  readonly productId: number;
  readonly productName: string;
  readonly mouse: J7Mouse;
  config: SimHidDevice | undefined;
  ota: SimHidDevice | undefined;
  /** Left for the firmware update to fill in; without it the update interface answers nothing. */
  otaHandler: OtaHandler | undefined;
  /** How long each write to the update interface takes to settle (see `SimHidDevice.writeDelay`). */
  otaWriteDelay: ((reportId: number, data: Uint8Array) => number | null | undefined) | undefined;
  /** While set, every open of either interface is refused so, also after a replug (no udev rule). */
  openError: SimOpenError | undefined;

  constructor(
    key: ProductKey,
    private readonly log: WireLog,
    options: SimProductOptions,
  ) {
    this.key = key;
    Object.assign(this, productSpecs[key]);
    this.vendorId = productSpecs[key].vendorId;
    this.productId = productSpecs[key].productId;
    this.productName = productSpecs[key].productName;
    this.mouse = new J7Mouse(options.state, options.knobs);
    this.openError = options.openError;
    this.mouse.sink = (reportId, data) => {
      const delivered = this.config?.deliverInputReport(reportId, data) ?? false;
      this.log.add({ at: Date.now(), product: key, iface: 'config', dir: 'in', reportId, data, note: delivered ? undefined : 'not delivered' });
    };
    this.mouse.observer = (reportId, data, note) =>
      this.log.add({ at: Date.now(), product: key, iface: 'config', dir: 'out', reportId, data, note });
  }

  get identity(): string {
    return this.key;
  }

  get plugged(): boolean {
    return this.config !== undefined;
  }

  /** Fresh device objects, as a replug gives. */
  makeDevices(): [SimHidDevice, SimHidDevice] {
    const base = { vendorId: this.vendorId, productId: this.productId, productName: this.productName, identity: this.identity };
    const config = new SimHidDevice({ ...base, iface: 'config', collections: [collection(0xff01, 0x10, 0xf0)] });
    const ota = new SimHidDevice({ ...base, iface: 'ota', collections: [collection(OTA_USAGE_PAGE, 0x01, OTA_REPORT_ID)] });
    const refusal = () => (this.openError ? domError(this.openError.name, this.openError.message) : undefined);
    config.openRefusal = refusal;
    ota.openRefusal = refusal;
    config.onOutputReport = (reportId, data) => this.mouse.receive(reportId, data);
    ota.writeDelay = (reportId, data) => this.otaWriteDelay?.(reportId, data);
    ota.onOutputReport = (reportId, data) => {
      const bytes = Array.from(data);
      this.log.add({ at: Date.now(), product: this.key, iface: 'ota', dir: 'out', reportId, data: bytes, note: this.otaHandler ? undefined : 'no handler' });
      this.otaHandler?.(reportId, bytes, (id, reply) => this.sendOtaReport(id, reply));
    };
    this.config = config;
    this.ota = ota;
    return [config, ota];
  }

  /** An input report on the update interface, after the mouse's latency. */
  sendOtaReport(reportId: number, data: number[]): void {
    const device = this.ota;
    later(() => {
      const delivered = device?.deliverInputReport(reportId, data) ?? false;
      this.log.add({ at: Date.now(), product: this.key, iface: 'ota', dir: 'in', reportId, data: [...data], note: delivered ? undefined : 'not delivered' });
    }, this.mouse.knobs.latencyMs);
  }
}

/**
 * The simulated J7 world: the cable mouse and the receiver, a fake
 * `navigator.hid` over them, and the wire log. Written once for Vitest,
 * Playwright and the host's simulate option.
 */
export class J7Sim {
  readonly hid = new FakeHid();
  readonly log: WireLog;
  readonly cable: SimProduct;
  readonly dongle: SimProduct;
  private readonly firmwares = new Map<ProductKey, SimOtaFirmware>();

  constructor(options: J7SimOptions = {}) {
    this.log = new WireLog(options.logCapacity);
    if (options.chooser) this.hid.chooserDefault = options.chooser;
    const cable = { connected: true, granted: true, ...options.cable };
    const dongle = { connected: false, granted: false, ...options.dongle };
    this.cable = new SimProduct('cable', this.log, cable);
    this.dongle = new SimProduct('dongle', this.log, dongle);
    for (const product of [this.cable, this.dongle]) {
      const firmware = new SimOtaFirmware(product.mouse, (data) => product.sendOtaReport(OTA_REPORT_ID, data), () => this.disconnect(product.key), () => void this.connect(product.key));
      this.firmwares.set(product.key, firmware);
      product.otaHandler = (reportId, data) => firmware.receive(reportId, data);
      product.otaWriteDelay = () => firmware.writeDelay();
    }
    for (const [product, opts] of [
      [this.cable, cable],
      [this.dongle, dongle],
    ] as const) {
      if (opts.granted) this.hid.grant(product.identity);
      if (opts.connected) this.connect(product.key);
    }
  }

  product(key: ProductKey = 'cable'): SimProduct {
    return key === 'dongle' ? this.dongle : this.cable;
  }

  /** The update side of a product's firmware: its knobs and what it received. */
  firmware(key: ProductKey = 'cable'): SimOtaFirmware {
    return this.firmwares.get(key)!;
  }

  /** The mouse model of a product, for steering and for reading its state. */
  mouse(key: ProductKey = 'cable'): J7Mouse {
    return this.product(key).mouse;
  }

  /** Plugs a product in (a no-op when it is in); its device objects are new each time. */
  connect(key: ProductKey = 'cable'): SimHidDevice {
    const product = this.product(key);
    if (product.config) return product.config;
    const [config, ota] = product.makeDevices();
    this.hid.attach(config);
    this.hid.attach(ota);
    return config;
  }

  disconnect(key: ProductKey = 'cable'): void {
    const product = this.product(key);
    if (!product.config) return;
    this.hid.detach(product.config);
    if (product.ota) this.hid.detach(product.ota);
    product.config = undefined;
    product.ota = undefined;
  }

  grant(key: ProductKey = 'cable'): void {
    this.hid.grant(this.product(key).identity);
  }

  revoke(key: ProductKey = 'cable'): void {
    this.hid.revoke(this.product(key).identity);
  }

  /** The chooser's answer to the next request: a product to pick, or a chooser answer. */
  chooseNext(answer: ProductKey | ChooserAnswer): void {
    if (answer === 'cable' || answer === 'dongle') {
      const identity = this.product(answer).identity;
      this.hid.chooseNext((candidates) => candidates.filter((d) => d.identity === identity).slice(0, 1));
    } else {
      this.hid.chooseNext(answer);
    }
  }

  setKnobs(knobs: Partial<J7Knobs>, key: ProductKey = 'cable'): void {
    Object.assign(this.mouse(key).knobs, knobs);
  }
}

export function createJ7Sim(options: J7SimOptions = {}): J7Sim {
  return new J7Sim(options);
}
