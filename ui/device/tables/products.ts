import { dataFileLoader } from './dataFileLoader';
import type { MouseInfoFile, ProductEntry } from './types';

export const ProductTable: readonly ProductEntry[] = [{ id: 'J7', displayName: 'J7', configFile: 'mouse_info_r926' }];
export const defaultProduct: ProductEntry = { id: 'J7', displayName: 'J7', configFile: 'mouse_info_r926' };

/** The first row whose id occurs in the name (case-sensitive), else the default entry. */
export function findProduct(name: string): ProductEntry {
  return ProductTable.find((entry) => name.includes(entry.id)) ?? defaultProduct;
}

/** Loads the model file of a product entry; its `default` member is the `MouseInfoFile`. */
export async function loadProductConfig(entry: ProductEntry): Promise<{ default: MouseInfoFile }> {
  try {
    const loaded = (await dataFileLoader('./' + entry.configFile + '.json')) as { default?: MouseInfoFile } | undefined;
    if (!loaded || !loaded.default) throw new Error('Invalid config file format for ' + entry.displayName);
    return loaded as { default: MouseInfoFile };
  } catch (error) {
    console.error('Failed to load config for ' + entry.displayName + ':', error);
    throw error;
  }
}
