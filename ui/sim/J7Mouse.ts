import { MacroMemory } from './macroMemory';
import { later } from './schedule';

/** The mouse's settings as its firmware keeps them (indexes 0-based). */
export interface J7Settings {
  lightMode: number;
  /** 0..3 = 125, 250, 500, 1000 Hz. */
  reportRate: number;
  dpiCount: number;
  dpiIndex: number;
  dpi: number[];
  scroll: number;
  lod: number;
  sensor: number;
  keyRespond: number;
  sleepMinutes: number;
  highspeed: number;
  wakeup: number;
  moveLight: number;
}

export interface J7State {
  version: string;
  /** The 24-character information text. */
  info: string;
  battery: number;
  charging: number;
  mouseStatus: number;
  /** Eight 4-byte key records: five buttons, the DPI button, wheel up, wheel down. */
  bindings: number[][];
  settings: J7Settings;
  /** Answer the settings read with an empty block, as a freshly flashed mouse does. */
  blankSettings: boolean;
}

/** Knobs that make the mouse misbehave the ways a real one can. */
export interface J7Knobs {
  /** Delay of every answer and unsolicited report, in ms. */
  latencyMs: number;
  /** Acts on commands but sends no answers. */
  silent: boolean;
  /** Answers carry this code at offset 0 instead of the echo (undefined: echo properly). */
  wrongEcho: number | undefined;
  /** The next n output reports are lost on the way: no effect, no answer. */
  dropWrites: number;
  /** The next n sendReport calls reject, as for a device that went away. */
  failWrites: number;
  /**
   * Answers inside sendReport, before the write settles, as a fast mouse (or a WebHID
   * implementation that delivers reports early) does. Ignores `latencyMs` for answers.
   */
  answerDuringSend: boolean;
  /**
   * Reports sent, in order, just before the next answer (then the list is emptied): a battery
   * or DPI report the mouse happens to send during a command's wait, or a report of a foreign id.
   */
  interject: { reportId?: number; data: number[] }[];
  /**
   * The next n output reports take effect (and are answered) at once, but their send settles
   * only after `slowWriteMs` (never, for Infinity): a write that lands late.
   */
  slowWrites: number;
  slowWriteMs: number;
  /**
   * When set, `dropWrites`, `failWrites` and `slowWrites` count only configuration reports with
   * this command code at offset 0 (0x09 keys, 0x0F settings, ...); others pass untouched. A fault
   * can then hit the second frame of a two-frame change.
   */
  faultCommand: number | undefined;
}

export const CONFIG_REPORT_ID = 0xf0;
export const INPUT_DATA_LENGTH = 63;

export function defaultJ7State(): J7State {
  return {
    version: '3.1.2',
    info: '20251225190600-Q417-3311',
    battery: 87,
    charging: 0,
    mouseStatus: 1,
    bindings: [
      [0x20, 0x01, 0, 0],
      [0x20, 0x02, 0, 0],
      [0x20, 0x04, 0, 0],
      [0x20, 0x08, 0, 0],
      [0x20, 0x10, 0, 0],
      [0x21, 0x55, 0, 0],
      [0x21, 0x38, 0x01, 0],
      [0x21, 0x38, 0xff, 0],
    ],
    settings: {
      lightMode: 0,
      reportRate: 3,
      dpiCount: 6,
      dpiIndex: 1,
      dpi: [800, 1600, 2400, 3200, 6400, 12000],
      scroll: 0,
      lod: 1,
      sensor: 0,
      keyRespond: 8,
      sleepMinutes: 10,
      highspeed: 0,
      wakeup: 0,
      moveLight: 0,
    },
    blankSettings: false,
  };
}

export function defaultJ7Knobs(): J7Knobs {
  return { latencyMs: 0, silent: false, wrongEcho: undefined, dropWrites: 0, failWrites: 0, answerDuringSend: false, interject: [], slowWrites: 0, slowWriteMs: 0, faultCommand: undefined };
}

export type InputSink = (reportId: number, data: number[]) => void;
export type OutputObserver = (reportId: number, data: number[], note: string) => void;

/**
 * The configuration side of the J7's firmware: answers the reads from its own
 * state, changes it on the writes, keeps the macro memory, and sends its own
 * reports on demand. Bytes are encoded here independently of the UI's code, so
 * tests of the command set check one against the other.
 */
export class J7Mouse {
  state: J7State;
  knobs: J7Knobs;
  readonly macros = new MacroMemory();
  /** Where input reports go (the product wires it to its device object). */
  sink: InputSink = () => {};
  /** Told of every output report and what became of it (the wire log). */
  observer: OutputObserver = () => {};
  /** Called after a command changed the state (a page script keeps it across reloads). */
  onStateChange: () => void = () => {};

  constructor(state: Partial<J7State> = {}, knobs: Partial<J7Knobs> = {}) {
    this.state = { ...defaultJ7State(), ...state };
    this.knobs = { ...defaultJ7Knobs(), ...knobs };
  }

  /** An output report from the page; throws to make sendReport reject; a slow write settles with the promise. */
  receive(reportId: number, bytes: Uint8Array): Promise<void> | void {
    const data = Array.from(bytes);
    const faulty = this.knobs.faultCommand === undefined || (reportId === CONFIG_REPORT_ID && data[0] === this.knobs.faultCommand);
    if (faulty && this.knobs.failWrites > 0) {
      this.knobs.failWrites--;
      this.observer(reportId, data, 'failed');
      throw new Error('The simulated mouse refused the report.');
    }
    if (faulty && this.knobs.dropWrites > 0) {
      this.knobs.dropWrites--;
      this.observer(reportId, data, 'dropped');
      return;
    }
    const answer = reportId === CONFIG_REPORT_ID ? this.handle(data) : undefined;
    this.observer(reportId, data, answer ? 'answered' : 'ignored');
    if (reportId === CONFIG_REPORT_ID && (data[0] === 0x09 || data[0] === 0x0f)) this.onStateChange();
    if (answer) this.answer(answer);
    if (faulty && this.knobs.slowWrites > 0) {
      this.knobs.slowWrites--;
      const ms = this.knobs.slowWriteMs;
      return new Promise<void>((settle) => {
        if (Number.isFinite(ms)) later(settle, ms);
      });
    }
  }

  private answer(data: number[]): void {
    if (this.knobs.silent) return;
    if (this.knobs.wrongEcho !== undefined) data[0] = this.knobs.wrongEcho;
    const now = this.knobs.answerDuringSend;
    for (const report of this.knobs.interject.splice(0)) this.emit(report.data, report.reportId ?? CONFIG_REPORT_ID, now);
    this.emit(data, CONFIG_REPORT_ID, now);
  }

  /** Sends one input report after the configured latency, or at once (inside the current call). */
  emit(data: number[], reportId = CONFIG_REPORT_ID, now = false): void {
    const report = pad(data);
    if (now) this.sink(reportId, report);
    else later(() => this.sink(reportId, report), this.knobs.latencyMs);
  }

  /** The answer to one command, or undefined for a command the firmware ignores. */
  private handle(data: number[]): number[] | undefined {
    const s = this.state;
    switch (data[0]) {
      case 0x04:
        return [0x04, ...ascii(s.version)];
      case 0x52: {
        const answer = [0x52, 0, 0, 0, 0, 0, 0, 0];
        return [...answer, ...ascii(s.info.padEnd(24, '\0').slice(0, 24))];
      }
      case 0x30:
        return [...data.slice(0, 7), s.battery, s.charging];
      case 0xed:
        return [0xed, 0, 0, 0, 0, 0, 0, s.mouseStatus];
      case 0x08:
        return [...data.slice(0, 7), ...s.bindings.flat()];
      case 0x09:
        s.bindings = Array.from({ length: 8 }, (_, i) => data.slice(7 + 4 * i, 11 + 4 * i));
        return data.slice(0, 7);
      case 0x0e:
        return [...data.slice(0, 8), ...this.settingsBytes()];
      case 0x0f:
        this.applySettings(data);
        s.blankSettings = false;
        return data.slice(0, 9);
      case 0x0d:
        return [0x0d, this.macros.writePacket(data)];
      case 0x10:
        return [0x10, this.macros.commit(data)];
      default:
        return undefined;
    }
  }

  /** Bytes of data offsets 8..53 of the settings answer. */
  private settingsBytes(): number[] {
    const bytes = new Array<number>(46).fill(0);
    if (this.state.blankSettings) return bytes;
    const c = this.state.settings;
    const at = (offset: number, value: number) => (bytes[offset - 8] = value & 0xff);
    at(8, c.lightMode);
    at(9, c.reportRate + 1);
    at(10, c.dpiCount);
    at(11, c.dpiIndex + 1);
    c.dpi.forEach((v, n) => {
      at(12 + 2 * n, v & 0xff);
      at(13 + 2 * n, v >> 8);
    });
    at(47, c.scroll);
    at(48, c.lod);
    at(49, c.sensor);
    at(50, c.keyRespond);
    at(51, c.sleepMinutes);
    at(52, c.highspeed);
    at(53, (c.wakeup << 4) | c.moveLight);
    return bytes;
  }

  /** The 0x0F write; the lighting mode at offset 8 is not taken from it. */
  private applySettings(data: number[]): void {
    const c = this.state.settings;
    c.reportRate = data[9] - 1;
    c.dpiCount = data[10];
    c.dpiIndex = data[11] - 1;
    c.dpi = Array.from({ length: 6 }, (_, n) => data[12 + 2 * n] | (data[13 + 2 * n] << 8));
    c.scroll = data[47];
    c.lod = data[48];
    c.sensor = data[49];
    c.keyRespond = data[50];
    c.sleepMinutes = data[51];
    c.highspeed = data[52];
    c.wakeup = data[53] >> 4;
    c.moveLight = data[53] & 0x0f;
  }

  // Reports the mouse sends on its own.

  /** 0xFA: the selected DPI level and polling rate (after a button press on the mouse). */
  sendDpiStatus(dpiIndex = this.state.settings.dpiIndex, reportRate = this.state.settings.reportRate): void {
    const data = new Array<number>(10).fill(0);
    data[0] = 0xfa;
    data[8] = dpiIndex + 1;
    data[9] = reportRate + 1;
    this.emit(data);
  }

  /** The DPI button: next level, and the 0xFA report that tells the page. */
  pressDpiButton(): void {
    const c = this.state.settings;
    c.dpiIndex = (c.dpiIndex + 1) % Math.max(1, c.dpiCount);
    this.sendDpiStatus();
  }

  /** 0x30: battery level and charging. */
  sendBattery(battery = this.state.battery, charging = this.state.charging): void {
    this.state.battery = battery;
    this.state.charging = charging;
    this.emit([0x30, 0, 0, 0, 0, 0, 0, battery, charging]);
  }

  /** 0xED: the status byte (the mouse's online state behind the receiver). */
  sendStatus(status = this.state.mouseStatus): void {
    this.state.mouseStatus = status;
    this.emit([0xed, 0, 0, 0, 0, 0, 0, status]);
  }

  /** 0x13 E2: pairing finished. */
  sendMatch(): void {
    this.emit([0x13, 0xe2]);
  }
}

function ascii(text: string): number[] {
  return Array.from(text, (ch) => ch.charCodeAt(0) & 0xff);
}

function pad(data: number[]): number[] {
  const report = new Array<number>(INPUT_DATA_LENGTH).fill(0);
  data.slice(0, INPUT_DATA_LENGTH).forEach((b, i) => (report[i] = (Number(b) || 0) & 0xff));
  return report;
}
