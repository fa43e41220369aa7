import type { HidInputReportEvent } from '../hid/webhid';
import { reportDataBytes } from '../hid/webhid';
import { writeMacroImage, type MacroWriteResult } from '../macros/writer';
import type { Macro } from '../macros/macro';
import { findProduct, loadProductConfig } from '../tables/products';
import type { ModelDefaults } from '../tables/types';
import type { CommandTransport } from '../transport/CommandTransport';
import {
  connectModeOf,
  decodeConfig,
  decodeKeys,
  decodeMouseInfo,
  decodeUnsolicited,
  decodeVersion,
  validateDpiValue,
} from './decoders';
import {
  batteryRequest,
  configRequest,
  configWriteFrame,
  keysRequest,
  keysResetFrame,
  keysWriteFrame,
  mouseInfoRequest,
  versionRequest,
} from './frames';
import type {
  BatteryInfo,
  ConfigBlock,
  ConnectMode,
  KeyBinding,
  ListenerEntry,
  MouseEventName,
  MouseEventRecords,
  MouseKey,
  VersionInfo,
} from './types';

/**
 * The battery request completes on the next 0x30 report. A mouse asleep behind
 * its receiver may never send one, and the opening sequence waits on it, so
 * past this bound the request completes with a zero level (which callers treat
 * as "no reading").
 */
export const BATTERY_WAIT_MS = 2000;

/**
 * What became of a write: whether it reached the mouse within the transport's bound, and for a
 * send that had not settled by then, whether it landed after all (see `CommandOutcome.late`).
 */
export interface WriteResult {
  sent: boolean;
  late?: Promise<boolean>;
}

const NOT_WRITTEN: WriteResult = Object.freeze({ sent: false });

/** The configuration command set of one opened mouse (or of the receiver standing for it). */
export class MouseDevice {
  readonly api: CommandTransport;
  readonly vendorId: number;
  readonly productId: number;
  readonly productName: string;
  onListeners: ListenerEntry[] = [];

  constructor(api: CommandTransport) {
    this.api = api;
    const hid = api.getHID();
    this.vendorId = hid.vendorId;
    this.productId = hid.productId;
    this.productName = hid.productName;
    this.addListeners();
  }

  /** Installs the unsolicited-report dispatcher; a newer MouseDevice for the device replaces it. */
  addListeners(): void {
    this.api.getHID().addListeners((event: HidInputReportEvent) => this.dispatchReport(reportDataBytes(event.data)));
  }

  /** Raises the report's event on the FIRST listener of that name only. */
  dispatchReport(data: number[]): void {
    const event = decodeUnsolicited(data);
    if (!event) return;
    if (event.name === 'statu') console.log('DPI&ReportRate————', event.record);
    const entry = this.onListeners.find((l) => l.name === event.name);
    if (entry) (entry.fb as (record: unknown) => void)(event.record);
  }

  /** Registers a listener entry (appended: earlier entries of the same name win). */
  on<K extends MouseEventName>(name: K, fb: (record: MouseEventRecords[K]) => void): ListenerEntry<K> {
    const entry: ListenerEntry<K> = { name, fb };
    this.onListeners.push(entry as unknown as ListenerEntry);
    return entry;
  }

  async getVersionInfo(): Promise<VersionInfo> {
    const answer = await this.api.sendDeviceData(versionRequest());
    return { version: decodeVersion(answer) };
  }

  async getMouseInfo(): Promise<string> {
    const answer = await this.api.sendDeviceData(mouseInfoRequest());
    return decodeMouseInfo(answer);
  }

  /**
   * Completes from the next "battery" event; queues the 0x30 request after registering for
   * it. The bound of the wait starts when the frame goes out, not while it waits in the queue;
   * a request that could not be sent completes at once with no reading.
   */
  /** The mouse's next battery report, or null when none came (a level of 0 is an empty battery). */
  getBatteryInfo(): Promise<BatteryInfo | null> {
    return new Promise<BatteryInfo | null>((resolve, reject) => {
      let done = false;
      let timer: ReturnType<typeof setTimeout> | undefined;
      const removeBatteryEntries = () => {
        this.onListeners = this.onListeners.filter((l) => l.name !== 'battery');
      };
      const finish = (info: BatteryInfo | null) => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        resolve(info);
      };
      const entry = this.on('battery', (record) => {
        removeBatteryEntries();
        finish({ battery_value: record.battery, charge_flag: record.charge_flag });
      }) as unknown as ListenerEntry;
      const giveUp = () => {
        this.onListeners = this.onListeners.filter((l) => l !== entry);
        finish(null);
      };
      const onSent = () => {
        timer = setTimeout(giveUp, BATTERY_WAIT_MS);
      };
      this.api.sendCommand(batteryRequest(), { onSent }).then(
        (outcome) => {
          if (!outcome.sent) giveUp();
        },
        (error: unknown) => {
          removeBatteryEntries();
          if (done) return;
          done = true;
          clearTimeout(timer);
          reject(error);
        },
      );
    });
  }

  async getMouseKeys(): Promise<MouseKey[] | undefined> {
    const answer = await this.api.sendDeviceData(keysRequest());
    return decodeKeys(answer);
  }

  async getMouseConfigInfo(): Promise<ConfigBlock | undefined> {
    const answer = await this.api.sendDeviceData(configRequest());
    return decodeConfig(answer);
  }

  /**
   * Writes the first five keys; the DPI button and the wheel always go out as DPI loop,
   * wheel up, wheel down. Resolves true when the frame reached the mouse (an answer that does
   * not come in time still counts), false when it was refused or the device is closed or gone.
   */
  async setMouseKeys(keys: readonly KeyBinding[]): Promise<boolean> {
    return (await this.writeKeys(keys)).sent;
  }

  /** The key reset frame; resolves whether it reached the mouse. */
  async resetAllMouseKeys(): Promise<boolean> {
    return (await this.writeKeyReset()).sent;
  }

  /** The settings write; resolves whether it reached the mouse. */
  async setMouseConfigData(block: Partial<ConfigBlock>): Promise<boolean> {
    return (await this.writeConfig(block)).sent;
  }

  /** `setMouseKeys` with the late word of a slow send. */
  writeKeys(keys: readonly KeyBinding[]): Promise<WriteResult> {
    let frame: number[];
    try {
      frame = keysWriteFrame(keys);
    } catch (error) {
      console.error('[setMouseKeys]', error);
      return Promise.resolve(NOT_WRITTEN);
    }
    console.log('key_data', frame.map((b) => b.toString(16).padStart(2, '0')).join(' '));
    return this.write(frame);
  }

  /** `resetAllMouseKeys` with the late word of a slow send. */
  writeKeyReset(): Promise<WriteResult> {
    return this.write(keysResetFrame());
  }

  /** `setMouseConfigData` with the late word of a slow send. */
  writeConfig(block: Partial<ConfigBlock>): Promise<WriteResult> {
    return this.write(configWriteFrame(block ?? {}));
  }

  /** Queues a write; never throws for a refused send or a gone device, it says not sent. */
  private async write(frame: number[]): Promise<WriteResult> {
    try {
      const { sent, late } = await this.api.sendCommand(frame);
      return late ? { sent, late } : { sent };
    } catch (error) {
      console.error('[MouseDevice.write]', error);
      return NOT_WRITTEN;
    }
  }

  /** Writes the image of the whole macro list (packets, then the commit). */
  setMacro(macros: readonly Macro[], slot = 0): Promise<MacroWriteResult> {
    return writeMacroImage(this.api, macros, slot);
  }

  async getConnectMode(): Promise<ConnectMode> {
    return connectModeOf(this.vendorId, this.productId, this.productName);
  }

  validateDpiValue(value: unknown): number {
    return validateDpiValue(value);
  }

  /** The model's default data, or undefined when its file cannot be loaded. */
  async loadDefaultConfig(): Promise<ModelDefaults | undefined> {
    try {
      const product = findProduct(this.productName);
      console.log('displayName', product.displayName);
      const loaded = await loadProductConfig(product);
      const file = loaded?.default;
      if (!file) throw new Error('Invalid config file format for ' + product.displayName);
      // Copies: the file is loaded once and shared, and a screen that edits what it got in
      // place must not change the defaults of a later factory restore.
      return structuredClone({
        keysLayout: file.keysLayout,
        keys: file.DefaultProfile.mouseKeys,
        config: file.DefaultProfile.defaultConfig,
        dpi: file.dpi,
        dpiConfig: file.dpiConfig,
      });
    } catch (error) {
      console.error('Failed to load mouse config:', error);
      return undefined;
    }
  }
}
