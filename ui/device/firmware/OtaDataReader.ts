import MD5 from 'crypto-js/md5';
import WordArray from 'crypto-js/lib-typedarrays';

/** The downloaded image in memory: its size, random-access reads and the MD5 prefix the UPDATE request carries. */
export class OtaDataReader {
  readonly otaData: Uint8Array;

  constructor(otaData: ArrayBuffer | Uint8Array | null | undefined) {
    if (!otaData) throw new Error('otaData cannot be null');
    this.otaData = otaData instanceof Uint8Array ? otaData : new Uint8Array(otaData);
  }

  open(): void {}

  getSize(): number {
    return this.otaData.length;
  }

  /** Copies up to `length` bytes from `offset`; -1 for an offset outside the image. */
  read(offset: number, destination: Uint8Array, destinationOffset: number, length: number): number {
    if (offset < 0 || offset >= this.otaData.length) return -1;
    const count = Math.min(length, this.otaData.length - offset);
    destination.set(this.otaData.subarray(offset, offset + count), destinationOffset);
    return count;
  }

  getHash(): Uint8Array {
    console.log('OtaDataReader: getHash');
    return OtaDataReader.computeHash(this.otaData);
  }

  /** The first four bytes of the MD5 digest, in digest order. */
  static computeHash(bytes: Uint8Array): Uint8Array {
    const digest = MD5(WordArray.create(bytes as unknown as number[])).words;
    const word = digest[0];
    return Uint8Array.from([(word >>> 24) & 0xff, (word >>> 16) & 0xff, (word >>> 8) & 0xff, word & 0xff]);
  }

  close(): void {
    console.log('OtaDataReader: close');
  }
}
