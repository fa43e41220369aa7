export declare const IMAGE_PATHS: Record<string, number>;
export interface FirmwareServer {
  readonly origin: string;
  readonly requests: string[];
  mode: 'image' | 'html' | 'missing';
  close(): Promise<void>;
}
export declare function startFirmwareServer(options?: { port?: number; mode?: 'image' | 'html' | 'missing' }): Promise<FirmwareServer>;
