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
  DPI_MAX,
  DPI_MIN,
} from '../../device/commands/decoders';
import { ConfigOffset, configWriteFrame, keyRecordOffset, keysWriteFrame, macroImageFrames } from '../../device/commands/frames';
import { KeyBindingType } from '../../device/commands/types';
import { buildMacroImage, decodeMacroImage, MacroImageError } from '../../device/macros/image';
import type { Macro } from '../../device/macros/macro';
import { answerTestFor } from '../../device/transport/answers';
import type { Profile } from '../../device/profiles/profile';
import { knownBindingTypes, PROFILE_MIN_KEYS, PROFILE_NAME_MAX, validateConfigBlock, validateProfile } from '../../device/validation';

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
  type Fields = Record<string, unknown>;
  /** A profile with the macro list length it is judged against. */
  interface ProfileCase {
    profile: Fields;
    macroCount: number;
  }

  const byteValue = fc.integer({ min: 0, max: 255 });
  const bindingTypes = [...knownBindingTypes];
  const MACRO = KeyBindingType.MACRO;

  // The ranges of a stored settings block, written out here rather than taken from the validator,
  // so that a wrong range there fails this test. The DPI values and dpi_index are drawn apart.
  const ranges: Record<string, [number, number]> = {
    light_mode: [0, 255],
    report_rate: [0, 3],
    dpi_count: [1, 6],
    dpi_flag: [1, 6],
    scroll_flag: [0, 1],
    lod_value: [0, 255],
    sensor_flag: [0, 255],
    key_respond: [0, 255],
    sleep_light: [0, 100],
    highspeed_mode: [0, 255],
    wakeup_flag: [0, 15],
    move_light_flag: [0, 15],
  };
  const required = ['report_rate', 'dpi_count', 'dpi_index'];
  const dpiField = (n: number) => `dpi${n + 1}_value`;
  const dpiValue = fc.integer({ min: DPI_MIN, max: DPI_MAX });

  /** A key the list may hold: a known type, and a macro binding only to a macro the list has. */
  const validKey = (macroCount: number) =>
    fc
      .record(
        {
          type: fc.constantFrom(...bindingTypes.filter((type) => type !== MACRO || macroCount > 0)),
          code1: byteValue,
          code2: byteValue,
          code3: byteValue,
          index: byteValue,
          keyValue: byteValue,
          keyName: fc.string({ maxLength: 8 }),
          lang: fc.string({ maxLength: 4 }),
        },
        { requiredKeys: ['type', 'code1', 'code2', 'code3', 'index', 'keyValue', 'keyName'] },
      )
      .map((key) => (key.type === MACRO ? { ...key, code1: key.code1 % macroCount } : key));

  /** A block with its required fields, the DPI values of the levels in use, and any of the rest. */
  const validBlock = fc.integer({ min: 1, max: 6 }).chain((count) =>
    fc
      .record({
        optional: fc.record(
          Object.fromEntries(Object.entries(ranges).filter(([field]) => field !== 'dpi_count').map(([field, [min, max]]) => [field, fc.integer({ min, max })])),
          { requiredKeys: ['report_rate'] },
        ),
        dpi_index: fc.integer({ min: 0, max: count - 1 }),
        used: fc.array(dpiValue, { minLength: count, maxLength: count }),
        unused: fc.array(fc.option(dpiValue, { nil: undefined }), { minLength: 6 - count, maxLength: 6 - count }),
      })
      .map(({ optional, dpi_index, used, unused }) => {
        const block: Fields = { ...optional, dpi_count: count, dpi_index };
        [...used, ...unused].forEach((dpi, n) => {
          if (dpi !== undefined) block[dpiField(n)] = dpi;
        });
        return block;
      }),
  );

  const validCase: fc.Arbitrary<ProfileCase> = fc.integer({ min: -1, max: 32 }).chain((macroCount) =>
    fc
      .record(
        {
          name: fc.string({ minLength: 1, maxLength: PROFILE_NAME_MAX }),
          active: fc.boolean(),
          mouseKeys: fc.array(validKey(macroCount), { minLength: PROFILE_MIN_KEYS, maxLength: 8 }),
          defaultConfig: validBlock,
          // A field of a later version: kept as it is.
          note: fc.string({ maxLength: 6 }),
        },
        { requiredKeys: ['name', 'mouseKeys', 'defaultConfig'] },
      )
      .map((profile) => ({ profile, macroCount })),
  );

  // Values that are no integer of min..max: just outside, a fraction, a text, nothing numeric.
  const notIntegerIn = (min: number, max: number) =>
    fc.oneof(
      // One off at either end most often: that is where a wrong range shows.
      { weight: 3, arbitrary: fc.constantFrom(min - 1, max + 1) },
      { weight: 1, arbitrary: fc.integer({ min: max + 1, max: max + 70000 }) },
      { weight: 1, arbitrary: fc.integer({ min: min - 70000, max: min - 1 }) },
      { weight: 2, arbitrary: fc.constantFrom(min + 0.5, NaN, Infinity, -Infinity, String(min), null, true, [min], { value: min }) },
    );
  const notText = fc.constantFrom(undefined, null, 0, 7, true, ['name'], {});
  const notRecord = fc.constantFrom(undefined, null, 0, 'key', [], [1, 2, 3, 4], true);

  /** One field of a valid case made wrong, with what the refusal must name. */
  interface Corruption {
    what: string;
    reason: RegExp;
    change: (profile: Fields) => void;
  }
  const keyAt = (profile: Fields, i: number) => (profile.mouseKeys as Fields[])[i];
  const blockOf = (profile: Fields) => profile.defaultConfig as Fields;

  const corruptions = ({ profile, macroCount }: ProfileCase): fc.Arbitrary<Corruption> => {
    const keyCount = (profile.mouseKeys as unknown[]).length;
    const count = blockOf(profile).dpi_count as number;
    const anyKey = fc.integer({ min: 0, max: keyCount - 1 });
    const onKey = (what: string, reason: (i: number) => RegExp, value: fc.Arbitrary<unknown>, field?: string) =>
      fc.tuple(anyKey, value).map(([i, v]): Corruption => ({
        what,
        reason: reason(i),
        change: (p) => {
          if (field === undefined) (p.mouseKeys as unknown[])[i] = v;
          else keyAt(p, i)[field] = v;
        },
      }));
    const onBlock = (what: string, reason: RegExp, field: string, value: fc.Arbitrary<unknown>) =>
      value.map((v): Corruption => ({ what, reason, change: (p) => void (blockOf(p)[field] = v) }));
    return fc.oneof(
      fc.oneof(fc.constant(''), fc.string({ minLength: PROFILE_NAME_MAX + 1, maxLength: 30 }), notText.filter((v) => v !== undefined && typeof v !== 'string'))
        .map((v): Corruption => ({ what: 'name', reason: /^the name/, change: (p) => void (p.name = v) })),
      fc.constantFrom(null, 0, 1, 'true', 'false').map((v): Corruption => ({ what: 'active', reason: /^active/, change: (p) => void (p.active = v) })),
      fc.oneof(notRecord, fc.integer({ min: 0, max: PROFILE_MIN_KEYS - 1 }))
        .map((v): Corruption => ({
          what: 'key list',
          reason: /^mouseKeys/,
          change: (p) => void (p.mouseKeys = typeof v === 'number' ? (p.mouseKeys as unknown[]).slice(0, v) : v),
        })),
      onKey('key not a record', (i) => new RegExp(`^key ${i}: a key binding must be a record`), notRecord),
      fc.constantFrom('type', 'code1', 'code2', 'code3').chain((field) =>
        onKey(`key ${field}`, (i) => new RegExp(`^key ${i}: ${field} must`), fc.oneof(notIntegerIn(0, 255), fc.constant(undefined)), field),
      ),
      onKey('unknown type', (i) => new RegExp(`^key ${i}: binding type`), byteValue.filter((type) => !knownBindingTypes.has(type)), 'type'),
      fc.tuple(anyKey, fc.integer({ min: Math.max(0, macroCount), max: 255 })).map(([i, code1]): Corruption => ({
        what: 'missing macro',
        reason: new RegExp(`^key ${i}: macro ${code1} does not exist`),
        change: (p) => void Object.assign(keyAt(p, i), { type: MACRO, code1 }),
      })),
      fc.constantFrom('index', 'keyValue').chain((field) =>
        onKey(`key ${field}`, (i) => new RegExp(`^key ${i}: ${field} must`), fc.oneof(notIntegerIn(0, 255), fc.constant(undefined)), field),
      ),
      onKey('key name', (i) => new RegExp(`^key ${i}: keyName`), notText, 'keyName'),
      onKey('key language', (i) => new RegExp(`^key ${i}: lang`), notText.filter((v) => v !== undefined), 'lang'),
      notRecord.map((v): Corruption => ({ what: 'block not a record', reason: /^defaultConfig: a settings block/, change: (p) => void (p.defaultConfig = v) })),
      fc.constantFrom(...required).map((field): Corruption => ({
        what: 'block field missing',
        reason: new RegExp(`^defaultConfig: ${field} is missing`),
        change: (p) => void delete blockOf(p)[field],
      })),
      {
        // Twelve fields share this entry: it comes up more often than the others.
        weight: 6,
        arbitrary: fc.constantFrom(...Object.keys(ranges)).chain((field) =>
          onBlock('block field out of range', new RegExp(`^defaultConfig: ${field} must`), field, notIntegerIn(...ranges[field])),
        ),
      },
      onBlock('selected level', /^defaultConfig: dpi_index must/, 'dpi_index', fc.oneof(fc.integer({ min: count, max: 300 }), notIntegerIn(0, count - 1))),
      fc.integer({ min: 0, max: count - 1 }).chain((n) =>
        onBlock('DPI of a level in use', new RegExp(`^defaultConfig: ${dpiField(n)} must`), dpiField(n), fc.oneof(notIntegerIn(DPI_MIN, DPI_MAX), fc.constant(undefined))),
      ),
      fc.integer({ min: 0, max: 5 }).chain((n) =>
        onBlock('DPI out of range', new RegExp(`^defaultConfig: ${dpiField(n)} must`), dpiField(n), notIntegerIn(DPI_MIN, DPI_MAX)),
      ),
    );
  };

  const corruptedCase = validCase.chain((valid) =>
    corruptions(valid).map(({ what, reason, change }) => {
      const profile = structuredClone(valid.profile);
      change(profile);
      return { profile, macroCount: valid.macroCount, what, reason };
    }),
  );

  // Mostly valid profiles, a steady share with one field made wrong, and now and then anything.
  const profileCase = fc.oneof(
    { weight: 6, arbitrary: validCase.map((c) => ({ kind: 'valid' as const, ...c })) },
    { weight: 3, arbitrary: corruptedCase.map((c) => ({ kind: 'corrupted' as const, ...c })) },
    { weight: 1, arbitrary: fc.tuple(fc.anything(), fc.integer({ min: -1, max: 32 })).map(([profile, macroCount]) => ({ kind: 'anything' as const, profile, macroCount })) },
  );

  const tally = (name: string) => void (caseCounts[name] = (caseCounts[name] ?? 0) + 1);

  /** What the validator passed reaches the key and settings frames unwrapped. */
  function expectFramesCarry(accepted: Profile): void {
    const keys = accepted.mouseKeys;
    const keysFrame = keysWriteFrame(keys);
    expectFrame(keysFrame);
    keys.slice(0, 5).forEach((k, i) => {
      expect(keysFrame.slice(keyRecordOffset(i) + 1, keyRecordOffset(i) + 5)).toEqual([k.type, k.code1, k.code2, k.code3].map(unsigned));
    });
    const config = accepted.defaultConfig;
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
      const dpi = (config as unknown as Record<string, number>)[dpiField(n)];
      expect(at(ConfigOffset.dpi_values + 2 * n) + 256 * at(ConfigOffset.dpi_values + 2 * n + 1)).toBe(unsigned(dpi));
    }
  }

  it('accepts valid profiles unchanged, refuses each one-field corruption by its field, and judges anything without throwing', { timeout: 60_000 }, () => {
    check('profile validator', profileCase, (c) => {
      tally(`profiles ${c.kind}`);
      const before = structuredClone(c.profile);
      const verdict = validateProfile(c.profile, c.macroCount);
      switch (c.kind) {
        case 'valid': {
          // Accepted as it is, and again after the stored form's round trip through JSON.
          expect(verdict).toEqual({ ok: true, value: before });
          expect(c.profile).toEqual(before);
          expect(validateProfile(JSON.parse(JSON.stringify(c.profile)), c.macroCount)).toEqual({ ok: true, value: before });
          if (verdict.ok) expectFramesCarry(verdict.value);
          break;
        }
        case 'corrupted': {
          tally(`corrupted: ${c.what}`);
          expect(verdict.ok, `${c.what}: ${JSON.stringify(c.profile)}`).toBe(false);
          expect(verdict.ok ? '' : verdict.reason).toMatch(c.reason);
          break;
        }
        case 'anything': {
          if (verdict.ok) expectFramesCarry(verdict.value);
          break;
        }
      }
      if (verdict.ok) tally('profiles accepted');
    });
  });
});
