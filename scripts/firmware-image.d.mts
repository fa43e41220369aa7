export declare function makeTestImage(size: number, seed?: number): Uint8Array<ArrayBuffer>;
