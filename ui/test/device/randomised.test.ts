// Randomised input for the parts of the device library that take what the mouse or a stored
// file hands them: no exception escapes, and nothing out of its range reaches a frame (a frame
// is 64 integers 0..255, and a value the validator let through must arrive unwrapped).
import fc from 'fast-check';
import { afterAll, describe, expect, it } from 'vitest';

import {
  decodeConfig,
  decodeKeys,
  decodeMouseInfo,
  decodeUnsolicited,
  decodeVersion,
} from '../../device/commands/decoders';
import { ConfigOffset, configWriteFrame, keyRecordOffset, keysWriteFrame, macroImageFrames } from '../../device/commands/frames';
import { buildMacroImage, decodeMacroImage, MacroImageError } from '../../device/macros/image';
import type { Macro } from '../../device/macros/macro';
import { answerTestFor } from '../../device/transport/answers';
import { validateConfigBlock, validateProfile } from '../../device/validation';

const RUNS = 2000;
const caseCounts: Record<string, number> = {};
function check<T>(name: string, arbitrary: fc.Arbitrary<T>, property: (value: T) => void): void {
  let cases = 0;
  fc.assert(
    fc.property(arbitrary, (value) => {
      cases++;
      property(value);
    }),
    { numRuns: RUNS },
  );
  caseCounts[name] = cases;
}
afterAll(() => console.log('randomised cases:', JSON.stringify(caseCounts)));

// -0 passes as 0 and goes out as 0.
const unsigned = (value: number) => value + 0;

function expectFrame(frame: readonly number[]): void {
  expect(frame).toHaveLength(64);
  for (const b of frame) expect(Number.isInteger(b) && b >= 0 && b <= 255).toBe(true);
}

// Answers the mouse could send: bytes mostly, of any length, sometimes longer than a report.
const answer = fc.array(fc.integer({ min: 0, max: 255 }), { maxLength: 80 });
// Values a stored file or a broken page could hold where numbers belong.
const anyValue = fc.oneof(
  fc.integer({ min: -70000, max: 70000 }),
  fc.double(),
  fc.constantFrom(undefined, null, NaN, Infinity, -0, '3', true, 1.5, 2 ** 32),
  fc.string({ maxLength: 4 }),
);

// A valid value nearly always, so that whole records pass too; now and then anything.
const mostly = <T,>(valid: fc.Arbitrary<T>) => fc.oneof({ arbitrary: valid, weight: 30 }, { arbitrary: anyValue, weight: 1 });

describe('the decoders of the answers', () => {
  it('decode any answer without throwing, and what they decode writes back as a frame', { timeout: 60_000 }, () => {
    check('decoders', answer, (data) => {
      expect(typeof decodeVersion(data)).toBe('string');
      expect(typeof decodeMouseInfo(data)).toBe('string');
      decodeUnsolicited(data);
      const keys = decodeKeys(data);
      if (keys) expectFrame(keysWriteFrame(keys));
      const block = decodeConfig(data);
      if (block) expectFrame(configWriteFrame(block));
    });
  });

  it('the answer rule of any frame judges any report without throwing', () => {
    check('answer rule', fc.tuple(answer, fc.integer({ min: 0, max: 255 }), answer), ([frame, reportId, data]) => {
      const takes = answerTestFor(frame)(reportId, data);
      expect(typeof takes).toBe('boolean');
      if (takes) expect(reportId).toBe(0xf0);
    });
  });
});

describe('the macro image builder', () => {
  const action = fc.record({
    id: fc.string({ maxLength: 4 }),
    type: fc.oneof(fc.constantFrom(1, 2, 3), anyValue),
    webCode: fc.oneof(fc.constantFrom('KeyA', 'ShiftLeft', 'Digit1', 'F12', 0, 1, 2, 3, 4, '4'), anyValue),
    action: fc.constantFrom('keydown', 'keyup', 'mousedown', 'mouseup', '', 'time', 'other'),
    delay: anyValue,
  });
  const macro = fc.record({
    name: fc.string({ maxLength: 24 }),
    type: fc.constantFrom(0, 2, 3, 4),
    actions: fc.array(action, { maxLength: 24 }),
  });

  it('builds an image of bytes or refuses with its own error, never anything else', { timeout: 60_000 }, () => {
    check('macro image', fc.tuple(fc.array(macro, { maxLength: 34 }), fc.integer({ min: -1, max: 40 })), ([macros, slot]) => {
      let image: Uint8Array;
      try {
        image = buildMacroImage(macros as Macro[], slot);
      } catch (error) {
        expect(error).toBeInstanceOf(MacroImageError);
        return;
      }
      decodeMacroImage(image);
      for (const frame of macroImageFrames(image, slot)) expectFrame(frame);
    });
  });
});

describe('the profile validator', () => {
  const key = fc.record({
    type: mostly(fc.constantFrom(16, 32, 33, 48, 112, 240, 0, 1)),
    code1: mostly(fc.integer({ min: 0, max: 255 })),
    code2: mostly(fc.integer({ min: 0, max: 255 })),
    code3: mostly(fc.integer({ min: 0, max: 255 })),
    index: fc.integer({ min: 0, max: 7 }),
    keyValue: fc.integer({ min: 0, max: 255 }),
    keyName: fc.string({ maxLength: 6 }),
  });
  const smallInt = (max: number) => mostly(fc.integer({ min: 0, max }));
  const block = fc.record(
    {
      light_mode: smallInt(255),
      report_rate: smallInt(3),
      dpi_count: mostly(fc.integer({ min: 1, max: 6 })),
      dpi_index: smallInt(5),
      dpi_flag: smallInt(255),
      dpi1_value: mostly(fc.integer({ min: 50, max: 50000 })),
      dpi2_value: mostly(fc.integer({ min: 50, max: 50000 })),
      dpi3_value: mostly(fc.integer({ min: 50, max: 50000 })),
      dpi4_value: mostly(fc.integer({ min: 50, max: 50000 })),
      dpi5_value: mostly(fc.integer({ min: 50, max: 50000 })),
      dpi6_value: mostly(fc.integer({ min: 50, max: 50000 })),
      scroll_flag: smallInt(255),
      lod_value: smallInt(255),
      sensor_flag: smallInt(255),
      key_respond: smallInt(255),
      sleep_light: smallInt(100),
      highspeed_mode: smallInt(255),
      wakeup_flag: smallInt(15),
      move_light_flag: smallInt(15),
    },
    { requiredKeys: ['report_rate', 'dpi_count', 'dpi_index', 'dpi1_value', 'dpi2_value', 'dpi3_value', 'dpi4_value', 'dpi5_value', 'dpi6_value'] },
  );
  const profile = fc.oneof(
    { weight: 4, arbitrary: fc.record({ name: fc.string({ minLength: 1, maxLength: 22 }), mouseKeys: fc.array(key, { minLength: 5, maxLength: 8 }), defaultConfig: block }) },
    { weight: 1, arbitrary: fc.anything() },
  );

  it('judges anything without throwing; what it passes reaches the frames unwrapped', { timeout: 60_000 }, () => {
    check('profile validator', fc.tuple(profile, fc.integer({ min: -1, max: 32 })), ([value, macroCount]) => {
      const verdict = validateProfile(value, macroCount);
      if (!verdict.ok) return;
      caseCounts['profiles accepted'] = (caseCounts['profiles accepted'] ?? 0) + 1;
      const keys = verdict.value.mouseKeys;
      const keysFrame = keysWriteFrame(keys);
      expectFrame(keysFrame);
      keys.slice(0, 5).forEach((k, i) => {
        expect(keysFrame.slice(keyRecordOffset(i) + 1, keyRecordOffset(i) + 5)).toEqual([k.type, k.code1, k.code2, k.code3].map(unsigned));
      });
      const config = verdict.value.defaultConfig;
      expect(validateConfigBlock(config).ok).toBe(true);
      const frame = configWriteFrame(config);
      expectFrame(frame);
      const at = (offset: number) => frame[offset + 1];
      expect(at(ConfigOffset.dpi_count)).toBe(unsigned(config.dpi_count!));
      expect(at(ConfigOffset.report_rate)).toBe(config.report_rate! + 1);
      expect(at(ConfigOffset.dpi_index)).toBe(config.dpi_index! + 1);
      for (const field of ['scroll_flag', 'lod_value', 'sensor_flag', 'key_respond', 'sleep_light', 'highspeed_mode'] as const) {
        expect(at(ConfigOffset[field])).toBe(unsigned(config[field] ?? 0));
      }
      expect(at(ConfigOffset.wake_and_move)).toBe(unsigned((config.wakeup_flag ?? 0) * 16 + (config.move_light_flag ?? 0)));
      for (let n = 0; n < config.dpi_count!; n++) {
        const dpi = (config as unknown as Record<string, number>)[`dpi${n + 1}_value`];
        expect(at(ConfigOffset.dpi_values + 2 * n) + 256 * at(ConfigOffset.dpi_values + 2 * n + 1)).toBe(unsigned(dpi));
      }
    });
  });
});
