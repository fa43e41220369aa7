import { describe, expect, it } from 'vitest';
import { compareVersions } from './versions';

describe('compareVersions', () => {
  it.each([
    ['2.0', '2.0.0', 0],
    ['2.0.0', '2.0.0', 0],
    ['2.0.0.1', '2.0.0', 0],
    ['1.9.9', '2.0.0', -1],
    ['', '2.0.0', -1],
    ['2.0.1', '2.0.0', 1],
    ['10.0.0', '9.9.9', 1],
    ['2.x.0', '2.0.0', 0],
    ['3', '2.9', 1],
    ['1.2.3', '1.3', -1],
    ['2.0.0', '2.0', 0],
    ['V1.0.0', '2.0.0', 0],
  ])('%j against %j gives %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});
