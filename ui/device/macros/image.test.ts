import { describe, expect, it } from 'vitest';
import { macroCommitFrame, macroImageFrames } from '../commands/frames';
import { MacroImageError, buildMacroEvents, buildMacroImage, decodeMacroImage } from './image';
import type { Macro, MacroAction } from './macro';

let nextId = 0;
const key = (action: 'keydown' | 'keyup', webCode: string): MacroAction => ({ id: `a${nextId++}`, type: 1, webCode, action });
const mouse = (action: 'mousedown' | 'mouseup', webCode: string | number): MacroAction => ({ id: `a${nextId++}`, type: 3, webCode, action });
const pause = (delay: number): MacroAction => ({ id: `a${nextId++}`, type: 2, action: '', delay });
const macro = (actions: MacroAction[], name = 'm'): Macro => ({ name, type: 0, actions });

/** A macro of n events: key presses of "KeyA", no delays. */
const eventsMacro = (n: number) => macro(Array.from({ length: n }, () => key('keydown', 'KeyA')));

const hex = (bytes: ArrayLike<number>) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
const entry = (image: Uint8Array, i: number) => image[2 * i] | (image[2 * i + 1] << 8);
const padded = (bytes: number[]) => [...bytes, ...new Array(64 - bytes.length).fill(0)];

describe('worked examples', () => {
  const tapA = macro([key('keydown', 'KeyA'), pause(30), key('keyup', 'KeyA')]);

  it('one macro tapping A: image byte for byte', () => {
    const image = buildMacroImage([tapA]);
    expect(image).toHaveLength(76);
    expect(hex(image)).toBe(['44 00', ...new Array(62).fill('00'), '00 00 80 00', '1e 00 42 04', '02 00 82 04'].join(' '));
  });

  it('one macro tapping A: packets with both sums, then the commit', () => {
    const image = buildMacroImage([tapA]);
    const frames = macroImageFrames(image);
    expect(frames).toHaveLength(2);
    expect(frames[0]).toEqual(padded([0xf0, 0x0d, 0x00, 0x7c, 0x38, 0x00, 0x00, 0x00, ...image.subarray(0, 56)]));
    expect(frames[1]).toEqual(padded([0xf0, 0x0d, 0x00, 0xb8, 0x14, 0x38, 0x00, 0x00, ...image.subarray(56)]));
    expect(macroCommitFrame()).toEqual(padded([0xf0, 0x10, 0xa5, 0x22, 0x00, 0x00, 0x00, 0x05]));
  });

  it('delays fold into the events; a macro without key or mouse actions gets the empty record', () => {
    const first = macro([
      pause(100),
      key('keydown', 'ShiftLeft'),
      mouse('mousedown', 2),
      pause(0),
      mouse('mouseup', 2),
      key('keyup', 'ShiftLeft'),
      pause(500),
      pause(20),
    ]);
    const image = buildMacroImage([first, macro([pause(40)])]);
    expect(hex(image.subarray(0, 4))).toBe('44 00 40 00');
    expect(hex(image.subarray(68))).toBe('02 00 41 02 0a 00 43 02 02 00 03 02 08 02 81 02');
  });
});

describe('image cases', () => {
  it.each([
    // name, list, image length, table entries (first ones), data packets
    ['an empty list', [], 68, [0, 0], 2],
    ['a macro without actions', [macro([])], 68, [64, 0], 2],
    ['a macro of delays only between two others', [eventsMacro(1), macro([pause(5), pause(0)]), eventsMacro(2)], 80, [68, 64, 72, 0], 2],
    ['exactly 112 bytes', [eventsMacro(11)], 112, [68, 0], 2],
    ['113 bytes', [eventsMacro(11), eventsMacro(0), macro([mouse('mousedown', 0)])], 116, [68, 64, 112, 0], 3],
    ['a long macro and one after it', [eventsMacro(100), eventsMacro(1)], 472, [68, 468, 0], 9],
  ])('%s', (_, list, length, entries, packets) => {
    const image = buildMacroImage(list as Macro[]);
    expect(image).toHaveLength(length);
    entries.forEach((value, i) => expect(entry(image, i)).toBe(value));
    for (let i = list.length; i < 32; i++) expect(entry(image, i)).toBe(0);
    expect(hex(image.subarray(64, 68))).toBe('00 00 80 00');
    const frames = macroImageFrames(image);
    expect(frames).toHaveLength(packets);
    expect(frames.map((f) => f[4])).toEqual(frames.map((_f, k) => Math.min(56, length - 56 * k)));
    expect(frames.map((f) => f[5] | (f[6] << 8))).toEqual(frames.map((_f, k) => 56 * k));
  });

  it('an empty list is 64 zeros and the empty record, sent as 56 and 12 bytes', () => {
    const frames = macroImageFrames(buildMacroImage([]));
    expect(frames.map((f) => f[4])).toEqual([56, 12]);
    expect(frames[1].slice(8, 20)).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0]);
  });

  it('a later slot starts 2048 bytes further on', () => {
    const frames = macroImageFrames(buildMacroImage([]), 1);
    expect(frames.map((f) => f[5] | (f[6] << 8))).toEqual([2048, 2104]);
  });

  it.each([
    ['right Alt press, not last', [key('keydown', 'AltRight'), key('keyup', 'AltRight')], 0, [0x41, 0x40]],
    ['right Alt press as the last event', [key('keydown', 'AltRight')], 0, [0xc1, 0x40]],
    ['left Control release', [key('keyup', 'ControlLeft')], 0, [0x81, 0x01]],
    ['right GUI press', [key('keydown', 'MetaRight')], 0, [0xc1, 0x80]],
    ['a plain key', [key('keydown', 'KeyZ')], 0, [0xc2, 29]],
    ['a key without a usage', [key('keydown', 'Fn')], 0, [0xc2, 0]],
    ['a key not yet chosen', [key('keydown', '')], 0, [0xc2, 0]],
    ['mouse button "4" (forward)', [mouse('mousedown', '4')], 0, [0xc3, 0x10]],
    ['mouse button 1 as a number (middle)', [mouse('mousedown', 1)], 0, [0xc3, 0x04]],
    ['mouse button 2 released (right)', [mouse('mouseup', '2')], 0, [0x83, 0x02]],
    ['mouse button "3" (back)', [mouse('mousedown', '3')], 0, [0xc3, 0x08]],
    ['a mouse button not yet chosen', [mouse('mousedown', '')], 0, [0xc3, 0x01]],
    ['an unknown mouse button', [mouse('mousedown', 7)], 0, [0xc3, 0x01]],
  ])('%s', (_, actions, event, [flags, code]) => {
    const image = buildMacroImage([macro(actions as MacroAction[])]);
    expect([image[68 + 4 * event + 2], image[68 + 4 * event + 3]]).toEqual([flags, code]);
  });

  it.each([
    ['no delay after an event', [key('keydown', 'KeyA')], 2],
    ['a delay of 0', [key('keydown', 'KeyA'), pause(0)], 10],
    ['delays in a row', [key('keydown', 'KeyA'), pause(16000), pause(16000), pause(1)], 32001],
    ['a fractional measured delay', [key('keydown', 'KeyA'), pause(12.7)], 12],
    ['the largest delay', [key('keydown', 'KeyA'), pause(65535)], 65535],
  ])('delay: %s', (_, actions, delay) => {
    const image = buildMacroImage([macro(actions as MacroAction[])]);
    expect(image[68] | (image[69] << 8)).toBe(delay);
  });

  it('skips actions of unknown types', () => {
    expect(buildMacroEvents(macro([{ id: 'x', type: 9, action: 'keydown' }, key('keydown', 'KeyB')]))).toEqual([
      { code: 5, action: 'keydown', delay: 0 },
    ]);
  });
});

describe('what the image refuses instead of wrapping', () => {
  const refusal = (list: Macro[], slot = 0) => {
    try {
      buildMacroImage(list, slot);
    } catch (error) {
      expect(error).toBeInstanceOf(MacroImageError);
      return error as MacroImageError;
    }
    throw new Error('the image was built');
  };

  it('a delay beyond 65535 ms, also when folded from several', () => {
    const error = refusal([macro([key('keydown', 'KeyA'), pause(40000), pause(30000)], 'slow')]);
    expect(error.code).toBe('delayTooLong');
    expect(error.message).toContain('slow');
    expect(error.message).toContain('70000');
  });

  it('more than 32 macros', () => {
    expect(refusal(Array.from({ length: 33 }, () => macro([]))).code).toBe('tooManyMacros');
    expect(() => buildMacroImage(Array.from({ length: 32 }, () => macro([])))).not.toThrow();
  });

  it('an image beyond the 16-bit addresses of its slot', () => {
    // 68 + 4 x 16367 = 65536 bytes is the most slot 0 can address.
    expect(buildMacroImage([eventsMacro(16367)])).toHaveLength(65536);
    expect(refusal([eventsMacro(16368)]).code).toBe('imageTooLarge');
    expect(refusal([eventsMacro(16367)], 1).code).toBe('imageTooLarge');
    expect(refusal([], 32).code).toBe('badSlot');
  });
});

describe('decoding', () => {
  it('gives back the events of every macro', () => {
    const list = [
      macro([key('keydown', 'ShiftRight'), pause(7), key('keydown', 'KeyC'), key('keyup', 'KeyC'), key('keyup', 'ShiftRight')]),
      macro([]),
      macro([mouse('mousedown', 4), pause(300), mouse('mouseup', 4)]),
    ];
    expect(decodeMacroImage(buildMacroImage(list))).toEqual([
      [
        { delay: 7, kind: 1, press: true, code: 0x20 },
        { delay: 2, kind: 2, press: true, code: 6 },
        { delay: 2, kind: 2, press: false, code: 6 },
        { delay: 2, kind: 1, press: false, code: 0x20 },
      ],
      [],
      [
        { delay: 300, kind: 3, press: true, code: 0x10 },
        { delay: 2, kind: 3, press: false, code: 0x10 },
      ],
    ]);
  });
});
