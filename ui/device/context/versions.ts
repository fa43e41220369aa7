/**
 * Compares dotted version texts part by part, as far as `a` has parts. A part that is
 * missing or not a number compares neither smaller nor larger, so "2.0" equals "2.0.0".
 */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const left = String(a).split('.').map(Number);
  const right = String(b).split('.').map(Number);
  for (let i = 0; i < left.length; i++) {
    if (left[i] < right[i]) return -1;
    if (left[i] > right[i]) return 1;
  }
  return 0;
}

/** Macro type 4 ("loop until the same key is pressed") needs firmware 2.0.0 or later. */
export const MACRO_TYPE4_VERSION = '2.0.0';
