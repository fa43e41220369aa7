/**
 * The sequence that opens a firmware update. It is agreed with the mouse's firmware,
 * not derived from anything: the update code sends it unchanged and the simulated
 * mouse expects exactly these bytes.
 */
export const OTA_IDENTIFICATION: readonly number[] = Object.freeze([0x4a, 0x37, 0x4f, 0x54, 0x41, 0x01, 0x00]);
