/**
 * A firmware image made up for tests: "POT\0", the length field (size - 8) and a body of
 * pseudo-random bytes from `seed`, so two images of one size still differ.
 */
export function makeImage(size: number, seed = 1): Uint8Array<ArrayBuffer> {
  const image = new Uint8Array(size);
  image.set([0x50, 0x4f, 0x54, 0x00]);
  new DataView(image.buffer).setUint32(4, size - 8, true);
  let x = seed >>> 0 || 1;
  for (let i = 8; i < size; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    image[i] = x & 0xff;
  }
  return image;
}
