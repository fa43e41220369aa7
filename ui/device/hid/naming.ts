import { DONGLE_NAME } from './constants';

/** The receiver's name varies by firmware; every receiver is recorded as "USB DONGLE". */
export function normalizeProductName(name: string): string;
export function normalizeProductName(name: string | null | undefined): string | null | undefined;
export function normalizeProductName(name: string | null | undefined): string | null | undefined {
  if (typeof name === 'string' && name.includes(DONGLE_NAME)) return DONGLE_NAME;
  return name;
}

/** Prefix of every picture path the pages build: assets come from the site root. */
export function assetBasePath(): string {
  return '';
}
