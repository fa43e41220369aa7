/** Images are around 110 KB; anything far outside this range is not a firmware image for this mouse. */
export const MIN_IMAGE_SIZE = 1024;
export const MAX_IMAGE_SIZE = 1024 * 1024;
/** "POT" and a zero byte. */
export const IMAGE_MAGIC: readonly number[] = [0x50, 0x4f, 0x54, 0x00];

const looksLikeHtml = (bytes: Uint8Array) => {
  const head = new TextDecoder().decode(bytes.subarray(0, 64)).trimStart().toLowerCase();
  return head.startsWith('<!doctype') || head.startsWith('<html') || head.startsWith('<');
};

/**
 * Refuses what is not a firmware image before a byte of it reaches the mouse: an empty
 * answer, a web page (a server, like our own asset table, may answer a missing path with
 * its index page and status 200), a wrong header, a length field that disagrees with the size.
 */
export function checkFirmwareImage(bytes: Uint8Array): void {
  if (bytes.length === 0) throw new Error('The firmware download is empty.');
  if (bytes[0] !== IMAGE_MAGIC[0] && looksLikeHtml(bytes)) throw new Error('The firmware download is a web page, not a firmware image.');
  if (bytes.length < MIN_IMAGE_SIZE || bytes.length > MAX_IMAGE_SIZE) {
    throw new Error(`The firmware image has ${bytes.length} bytes, outside ${MIN_IMAGE_SIZE}..${MAX_IMAGE_SIZE}.`);
  }
  if (!IMAGE_MAGIC.every((b, i) => bytes[i] === b)) throw new Error('The firmware image does not begin with "POT\\0".');
  const lengthField = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(4, true);
  if (lengthField !== bytes.length - 8) {
    throw new Error(`The firmware image's length field says ${lengthField} bytes after the header, but ${bytes.length - 8} came.`);
  }
}

/** Downloads firmware images. */
export class FirmwareLoader {
  /** One plain GET; the answer must succeed and pass `checkFirmwareImage`. */
  static async loadFirmware(url: string): Promise<ArrayBuffer> {
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`加载文件失败: ${response.statusText} (${response.status})`);
      const buffer = await response.arrayBuffer();
      checkFirmwareImage(new Uint8Array(buffer));
      return buffer;
    } catch (error) {
      console.error('从 URL 加载文件错误:', error);
      const message = error instanceof Error && error.message ? error.message : `无法从 URL 加载文件: ${url}`;
      throw new Error(message);
    }
  }

  static hasExtension(file: { name: string }, extension: string): boolean {
    return file.name.toLowerCase().endsWith(extension.toLowerCase());
  }
}

export const loadFirmware = (url: string) => FirmwareLoader.loadFirmware(url);
