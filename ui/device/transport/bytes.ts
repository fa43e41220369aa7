/** Byte helpers of the configuration reports and the macro image. */

export function readLE16(pair: ArrayLike<number>): number {
  return (pair[1] << 8) | pair[0];
}

/** Little-endian pair; callers keep values within 0..65535 (the high part is not masked). */
export function toLE16(value: number): [number, number] {
  return [value & 255, value >> 8];
}

export function lowByte(value: number): number {
  return value & 255;
}

export function highByte(value: number): number {
  return value >> 8;
}

/** One-character strings, one per character code; throws on anything but integers 0..255. */
export function bytesToAscii(values: ArrayLike<number>): string[] {
  return Array.from(values, (value) => {
    if (!Number.isInteger(value) || value < 0 || value > 255) {
      throw new Error('无效的 ASCII 值: ' + value + '（必须是 0-255 的整数）');
    }
    return String.fromCharCode(value);
  });
}
