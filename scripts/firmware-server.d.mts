export declare const IMAGE_PATHS: Record<string, number>;
export declare function makeTestImage(size: number, seed?: number): Uint8Array;
export interface FirmwareServer {
  readonly origin: string;
  readonly requests: string[];
  mode: 'image' | 'html' | 'missing';
  close(): Promise<void>;
}
export declare function startFirmwareServer(options?: { port?: number; mode?: 'image' | 'html' | 'missing' }): Promise<FirmwareServer>;
