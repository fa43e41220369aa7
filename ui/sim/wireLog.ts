export type WireDirection = 'out' | 'in';

export interface WireLogEntry {
  /** Date.now() when the report crossed the wire. */
  at: number;
  /** Which simulated product and which of its interfaces. */
  product: string;
  iface: 'config' | 'ota';
  dir: WireDirection;
  reportId: number;
  data: number[];
  /** What happened to an output report: answered, dropped, failed, ignored. */
  note?: string;
}

const hex = (b: number) => b.toString(16).padStart(2, '0');

/** The reports that crossed the simulated wire, oldest first; bounded so a long demo run stays small. */
export class WireLog {
  entries: WireLogEntry[] = [];
  constructor(public capacity = 5000) {}

  add(entry: WireLogEntry): void {
    this.entries.push(entry);
    if (this.entries.length > this.capacity) this.entries.splice(0, this.entries.length - this.capacity);
  }

  clear(): void {
    this.entries = [];
  }

  /** Output reports with the given command code at data offset 0. */
  sent(command?: number, product?: string): WireLogEntry[] {
    return this.entries.filter(
      (e) => e.dir === 'out' && (command === undefined || e.data[0] === command) && (product === undefined || e.product === product),
    );
  }

  /** Command codes of the output reports, in wire order. */
  commands(product?: string): number[] {
    return this.sent(undefined, product).map((e) => e.data[0]);
  }

  text(): string {
    return this.entries
      .map((e) => {
        const time = new Date(e.at).toISOString().slice(11, 23);
        const bytes = e.data.slice(0, lastNonZero(e.data) + 1).map(hex).join(' ');
        return `${time} ${e.product}/${e.iface} ${e.dir} ${hex(e.reportId)}: ${bytes}${e.note ? ' (' + e.note + ')' : ''}`;
      })
      .join('\n');
  }
}

function lastNonZero(data: number[]): number {
  for (let i = data.length - 1; i >= 0; i--) if (data[i] !== 0) return i;
  return 0;
}
