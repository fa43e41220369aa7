import { afterEach, describe, expect, it, vi } from 'vitest';
import MD5 from 'crypto-js/md5';
import WordArray from 'crypto-js/lib-typedarrays';
import { FirmwareLoader, checkFirmwareImage } from '../../device/firmware/FirmwareLoader';
import { OtaDataProvider } from '../../device/firmware/OtaDataProvider';
import { OtaDataReader } from '../../device/firmware/OtaDataReader';
import { OtaHidTransport } from '../../device/firmware/OtaHidTransport';
import { IMAGE_SIZE, makeTestImage, sameBytes } from './rig';

function provider(image: Uint8Array, blockSize = 4096, packetSize = 240) {
  const p = new OtaDataProvider(new OtaDataReader(image));
  p.open();
  p.setBlockSize(blockSize);
  p.setPacketSize(packetSize);
  return p;
}

/** Walks the image as the manager's first sendings do: each block a first packet, then following packets. */
function slice(p: OtaDataProvider) {
  const blocks: { start: number; length: number; payloads: number[] }[] = [];
  while (!p.isAllDataSent()) {
    const start = p.getStartAddress();
    const length = p.getTotalLengthToBeSent();
    const payloads = [10 + p.getStartData(10).length];
    while (!p.isBlockSendFinish()) payloads.push(2 + p.getDataToBeSent(2).length);
    blocks.push({ start, length, payloads });
  }
  return blocks;
}

describe('slicing a 114,176-byte image into blocks and packets', () => {
  it('gives the counts derived by hand', () => {
    // By hand: 114,176 = 27 x 4096 + 3584. A full block: 230 bytes behind the 10-byte header, then
    // 3866 = 16 x 238 + 58 in following packets (17). The last: 230, then 3354 = 14 x 238 + 22 (15).
    // Reports: a 240-byte payload takes 4 (62, 62, 62, 54); 60 and 24 bytes take 1 each.
    const byHand = {
      blocks: 27 + 1,
      payloads: 27 * (1 + 17) + (1 + 15),
      reports: 27 * (4 + 16 * 4 + 1) + (4 + 14 * 4 + 1),
      pacedPackets: 27 * 17 + 15,
    };
    expect(byHand).toEqual({ blocks: 28, payloads: 502, reports: 1924, pacedPackets: 474 });

    const blocks = slice(provider(makeTestImage(IMAGE_SIZE)));
    const payloads = blocks.flatMap((b) => b.payloads);
    expect(blocks).toHaveLength(byHand.blocks);
    expect(payloads).toHaveLength(byHand.payloads);
    expect(payloads.reduce((n, length) => n + Math.ceil(length / OtaHidTransport.PIECE_SIZE), 0)).toBe(byHand.reports);
    expect(blocks.reduce((n, b) => n + b.payloads.length - 1, 0)).toBe(byHand.pacedPackets);
    expect(blocks.slice(0, 27).every((b) => b.length === 4096)).toBe(true);
    expect(blocks[27]).toMatchObject({ start: 110_592, length: 3584 });
    expect(blocks[0].payloads).toEqual([240, ...new Array(16).fill(240), 60]);
    expect(blocks[27].payloads).toEqual([240, ...new Array(14).fill(240), 24]);
  });

  it('reports progress 0 after the first packet and 3 after the first block', () => {
    const p = provider(makeTestImage(IMAGE_SIZE));
    p.getTotalLengthToBeSent();
    p.getStartData(10);
    expect(p.getProgress()).toBe(0);
    while (!p.isBlockSendFinish()) p.getDataToBeSent(2);
    expect(p.getProgress()).toBe(3);
  });

  it('marks the last block at 110,592 with its 3584 bytes', () => {
    const p = provider(makeTestImage(IMAGE_SIZE));
    p.setStartAddress(110_592);
    expect(p.getTotalLengthToBeSent()).toBe(3584);
    expect(p.getBlockOffset()).toBe(110_592);
  });

  it('yields the same pieces again when a resend rewinds to the block start', () => {
    const image = makeTestImage(IMAGE_SIZE);
    const p = provider(image);
    const take = () => {
      p.getTotalLengthToBeSent();
      const pieces = [Array.from(p.getStartData(10))];
      while (!p.isBlockSendFinish()) pieces.push(Array.from(p.getDataToBeSent(2)));
      return pieces;
    };
    take();
    const second = take();
    p.setStartAddress(p.getBlockOffset());
    expect(take()).toEqual(second);
    expect(second.flat()).toEqual(Array.from(image.slice(4096, 8192)));
  });

  it('without a block size sends the rest of the image as one block', () => {
    const p = provider(makeTestImage(5000), 0xffffffff);
    const [block] = slice(p);
    expect(block.length).toBe(5000);
    expect(p.isAllDataSent()).toBe(true);
  });

  it.each([
    ['a start address at the end of the image', (p: OtaDataProvider) => p.setStartAddress(IMAGE_SIZE)],
    ['a negative start address', (p: OtaDataProvider) => p.setStartAddress(-1)],
    ['a packet size that leaves nothing behind the header', (p: OtaDataProvider) => p.setPacketSize(10)],
  ])('fails the first piece for %s', (_name, spoil) => {
    const p = provider(makeTestImage(IMAGE_SIZE));
    spoil(p);
    p.getTotalLengthToBeSent();
    expect(() => p.getStartData(10)).toThrow('读取数据失败');
  });
});

describe('OtaDataReader', () => {
  it('reads within the image only', () => {
    const reader = new OtaDataReader(Uint8Array.from([1, 2, 3, 4, 5]));
    const out = new Uint8Array(8);
    expect(reader.read(5, out, 0, 1)).toBe(-1);
    expect(reader.read(-1, out, 0, 1)).toBe(-1);
    expect(reader.read(3, out, 2, 10)).toBe(2);
    expect(Array.from(out.slice(0, 4))).toEqual([0, 0, 4, 5]);
    expect(() => new OtaDataReader(null)).toThrow('otaData cannot be null');
  });

  it('hashes with MD5 and gives the first four digest bytes', () => {
    const image = makeTestImage(2048, 9);
    const digest = MD5(WordArray.create(image as unknown as number[])).toString();
    expect(Array.from(OtaDataReader.computeHash(image)).map((b) => b.toString(16).padStart(2, '0')).join('')).toBe(digest.slice(0, 8));
    // The digest of nothing is well known.
    expect(Array.from(OtaDataReader.computeHash(new Uint8Array(0)))).toEqual([0xd4, 0x1d, 0x8c, 0xd9]);
  });

  it('tells a POT image by its first three bytes; empty and short images are not', () => {
    expect(provider(makeTestImage(2048)).isCompressed()).toBe(true);
    expect(provider(Uint8Array.from([0x50, 0x4f, 0x54])).isCompressed()).toBe(false);
    const empty = provider(new Uint8Array(0));
    expect(empty.getProgress()).toBe(0);
    const full = provider(makeTestImage(2048));
    full.setStartAddress(2048);
    expect(full.getProgress()).toBe(100);
  });
});

describe('checking a downloaded image before anything is sent', () => {
  const html = new TextEncoder().encode('<!DOCTYPE html><html><head><title>KORVELINE J7</title></head><body></body></html>'.padEnd(4000, ' '));
  const wrongLength = makeTestImage(IMAGE_SIZE);
  new DataView(wrongLength.buffer).setUint32(4, IMAGE_SIZE, true);
  const wrongMagic = makeTestImage(IMAGE_SIZE);
  wrongMagic[3] = 0x01;

  it.each([
    ['an empty answer', new Uint8Array(0), /empty/],
    ['an HTML page', html, /web page/],
    ['a length field that is not the size minus 8', wrongLength, /length field/],
    ['another header', wrongMagic, /POT/],
    ['a tiny image', makeTestImage(64), /outside/],
    ['an oversized image', makeTestImage(2 * 1024 * 1024), /outside/],
  ])('refuses %s', (_name, image, message) => {
    expect(() => checkFirmwareImage(image)).toThrow(message);
  });

  it.each([[IMAGE_SIZE], [111_616]])('takes a %i-byte image', (size) => {
    expect(() => checkFirmwareImage(makeTestImage(size))).not.toThrow();
  });
});

describe('FirmwareLoader', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['a failed status', new Response('gone', { status: 404, statusText: 'Not Found' }), '加载文件失败: Not Found (404)'],
    ['the index page with status 200', new Response('<!doctype html><html></html>', { status: 200 }), /web page/],
    ['an empty answer', new Response(new Uint8Array(0), { status: 200 }), /empty/],
  ])('fails on %s', async (_name, response, message) => {
    vi.stubGlobal('fetch', vi.fn(async () => response));
    await expect(FirmwareLoader.loadFirmware('https://firmware.example/a.fot')).rejects.toThrow(message);
  });

  it('names the url when the network failure has no message', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new Error(''))));
    await expect(FirmwareLoader.loadFirmware('https://firmware.example/a.fot')).rejects.toThrow('无法从 URL 加载文件: https://firmware.example/a.fot');
  });

  it('returns the bytes of a good image', async () => {
    const image = makeTestImage(IMAGE_SIZE);
    vi.stubGlobal('fetch', vi.fn(async () => new Response(image as Uint8Array<ArrayBuffer>, { status: 200 })));
    expect(sameBytes(new Uint8Array(await FirmwareLoader.loadFirmware('https://firmware.example/a.fot')), image)).toBe(true);
  });
});
