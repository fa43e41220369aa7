// The made-up firmware image of the tests and of the loopback firmware server: "POT\0", the
// length field (size - 8) and a body of pseudo-random bytes from `seed`, so two images of one
// size still differ while the same seed always gives the same bytes.

/** A made-up image of `size` bytes. */
export function makeTestImage(size, seed = 1) {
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
