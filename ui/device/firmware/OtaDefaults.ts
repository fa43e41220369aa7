/** Size constants that the data provider and the manager start from. */
export class OtaDefaults {
  static readonly DEFAULT_MTU_SIZE = 23;
  static readonly MAX_MTU_SIZE = 4096;
  static readonly DEFAULT_PACKET_SIZE = 240;
  static readonly DEFAULT_BLOCK_SIZE = 4096;
  /** All 32 bits set: no block size, the rest of the image is one block. */
  static readonly UNDEFINED_BLOCK_SIZE = 0xffffffff;
}

/** Bytes in front of the data of a block's first packet (start header) and of every following packet. */
export const START_HEADER_LENGTH = 10;
export const DATA_HEADER_LENGTH = 2;
