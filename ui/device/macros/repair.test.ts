import { describe, expect, it } from 'vitest';
import { buildMacroImage, decodeMacroImage } from './image';
import type { Macro, MacroAction } from './macro';
import { fitStoredMacro } from './repair';

let id = 0;
const key = (action: 'keydown' | 'keyup'): MacroAction => ({ id: `k${id++}`, type: 1, webCode: 'KeyA', action });
const pause = (delay: unknown): MacroAction => ({ id: `d${id++}`, type: 2, action: '', delay: delay as number });
const macro = (name: string, actions: MacroAction[]): Macro => ({ name, type: 0, actions });

/** The delay of each event of the macro, as the image carries it. */
const eventDelays = (m: Macro) => decodeMacroImage(buildMacroImage([m]))[0].map((e) => e.delay);

describe('fitting a stored macro', () => {
  it.each([
    ['one delay above 65535 ms', [key('keydown'), pause(70000), key('keyup')], [65535, 2]],
    ['delays that add up beyond it', [key('keydown'), pause(40000), pause(40000), pause(5), key('keyup')], [65535, 2]],
    ['a delay of 0 (10 ms) with no room left', [key('keydown'), pause(65535), pause(0), key('keyup')], [65535, 2]],
    ['fractions that add up beyond it', [key('keydown'), pause(21845.9), pause(21845.9), pause(21845.9), key('keyup')], [65534, 2]],
    ['a negative delay', [key('keydown'), pause(-5), key('keyup')], [1, 2]],
  ])('%s: the image can be built and waits as long as the mouse can', (_name, actions, delays) => {
    const fitted = fitStoredMacro(macro('m', actions));
    expect(eventDelays(fitted)).toEqual(delays);
  });

  it.each([
    ['', '未命名'],
    ['x'.repeat(25), 'x'.repeat(20)],
    ['😀'.repeat(11), '😀'.repeat(10)],
  ])('the name %j becomes %j', (name, fitted) => {
    expect(fitStoredMacro(macro(name, [])).name).toBe(fitted);
  });

  it('leaves a macro that fits as it is, leading delays included', () => {
    const fine = macro('fine', [pause(99999), key('keydown'), pause(65535), key('keyup'), pause(30)]);
    expect(fitStoredMacro(fine)).toBe(fine);
  });
});
