import keysJson from './keys.json';
import newKeyInfosJson from './newKeyInfos.json';

/**
 * The on-demand data files by their catalogue names. The key catalogues are
 * part of the main script; the model file and the old catalogue are chunks of
 * their own, fetched on first use and kept by the module system.
 */
const catalogue: Record<string, () => Promise<{ default: unknown }>> = {
  './keyinfos.json': () => import('./keyinfos.json'),
  './keys.json': () => Promise.resolve({ default: keysJson }),
  './mouse_info_r926.json': () => import('./mouse_info_r926.json'),
  './newKeyInfos.json': () => Promise.resolve({ default: newKeyInfosJson }),
};

export interface DataFileLoader {
  (name: string): Promise<{ default: unknown }>;
  keys(): string[];
}

export const dataFileLoader: DataFileLoader = Object.assign(
  (name: string): Promise<{ default: unknown }> => {
    const load = Object.prototype.hasOwnProperty.call(catalogue, name) ? catalogue[name] : undefined;
    if (!load) {
      const error = new Error("Cannot find module '" + name + "'") as Error & { code: string };
      error.code = 'MODULE_NOT_FOUND';
      return Promise.reject(error);
    }
    return load();
  },
  { keys: () => Object.keys(catalogue) },
);
