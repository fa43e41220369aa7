import { DATA_HEADER_LENGTH, OtaDefaults, START_HEADER_LENGTH } from './OtaDefaults';
import type { OtaDataReader } from './OtaDataReader';

/** Walks through the image block by block and packet by packet, and keeps the offset sending has reached. */
export class OtaDataProvider {
  dataSize = 0;
  isCompressedData = false;
  blockSize = OtaDefaults.UNDEFINED_BLOCK_SIZE;
  blockOffset = 0;
  packetSize = OtaDefaults.DEFAULT_MTU_SIZE - 3;
  fileOffset = 0;

  constructor(readonly dataReader: OtaDataReader) {}

  open(): void {
    this.dataReader.open();
    this.dataSize = this.dataReader.getSize();
    this.isCompressedData = this.checkIfCompressedData();
  }

  close(): void {
    this.fileOffset = 0;
    this.blockOffset = 0;
    this.packetSize = OtaDefaults.DEFAULT_MTU_SIZE - 3;
    this.blockSize = OtaDefaults.UNDEFINED_BLOCK_SIZE;
    this.dataReader.close();
  }

  isCompressed(): boolean {
    return this.isCompressedData;
  }

  getStartAddress(): number {
    return this.fileOffset;
  }

  setStartAddress(offset: number): void {
    this.fileOffset = offset;
  }

  getBlockOffset(): number {
    return this.blockOffset;
  }

  setBlockSize(size: number): void {
    this.blockSize = size;
  }

  setPacketSize(size: number): void {
    this.packetSize = size;
  }

  private get hasBlockSize(): boolean {
    return this.blockSize !== OtaDefaults.UNDEFINED_BLOCK_SIZE;
  }

  getProgress(): number {
    if (this.dataSize === 0) return 0;
    return Math.floor((100 * this.fileOffset) / this.dataSize);
  }

  isAllDataSent(): boolean {
    return this.fileOffset === this.dataSize;
  }

  isBlockSendFinish(): boolean {
    if (!this.hasBlockSize) return this.isAllDataSent();
    return this.fileOffset - this.blockOffset === this.blockSize || this.isAllDataSent();
  }

  /** The length of the block that starts here; with a block size, marks its start. */
  getTotalLengthToBeSent(): number {
    if (!this.hasBlockSize) return this.dataSize - this.fileOffset;
    this.blockOffset = this.fileOffset;
    return Math.min(this.dataSize - this.fileOffset, this.blockSize);
  }

  getStartData(headerLength = START_HEADER_LENGTH): Uint8Array {
    const block = this.hasBlockSize ? this.blockSize : this.dataSize;
    return this.take(Math.min(block, this.packetSize - headerLength));
  }

  getDataToBeSent(headerLength = DATA_HEADER_LENGTH): Uint8Array {
    const block = this.hasBlockSize ? this.blockSize : this.dataSize;
    let n = Math.min(block, this.packetSize - headerLength);
    if (this.hasBlockSize) {
      const inBlock = this.fileOffset - this.blockOffset;
      if (inBlock + n > this.blockSize) n = this.blockSize - inBlock;
    }
    return this.take(n);
  }

  private take(wanted: number): Uint8Array {
    // A start address outside the image, or a packet size that leaves no room behind its header.
    if (this.fileOffset < 0 || this.fileOffset >= this.dataSize || wanted <= 0) throw new Error('读取数据失败');
    const n = Math.min(wanted, this.dataSize - this.fileOffset);
    const bytes = new Uint8Array(n);
    const read = this.dataReader.read(this.fileOffset, bytes, 0, n);
    if (read < 0) throw new Error('读取数据失败');
    this.fileOffset += read;
    return read === n ? bytes : bytes.slice(0, read);
  }

  getHash(): Uint8Array {
    return this.dataReader.getHash();
  }

  checkIfCompressedData(): boolean {
    const head = new Uint8Array(4);
    return this.dataReader.read(0, head, 0, 4) === 4 && this.checkHeaderIfCompressedData(head);
  }

  checkHeaderIfCompressedData(bytes: ArrayLike<number>): boolean {
    return bytes.length >= 3 && bytes[0] === 80 && bytes[1] === 79 && bytes[2] === 84;
  }
}
