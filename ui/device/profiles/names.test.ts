import { describe, expect, it } from 'vitest';
import { defaultProfiles, type Profile } from './profile';
import { profileFileName, profileNameProblem, uniqueProfileName } from './names';

const named = (...names: string[]): Profile[] => names.map((name) => ({ ...structuredClone(defaultProfiles[0] as Profile), name }));

describe('profile name checks', () => {
  const list = named('onboardConfig', 'Work', 'Game');
  it.each<[string, string | null]>([
    ['', 'empty'],
    ['   ', 'empty'],
    ['\t', 'empty'],
    ['a'.repeat(21), 'length'],
    [' '.repeat(21) + 'a', 'length'],
    ['a/b', 'characters'],
    ['a:b', 'characters'],
    ...['<', '>', '"', '\\', '|', '?', '*', '\u0000', '\u001f'].map((c): [string, string] => [`x${c}y`, 'characters']),
    ['Work', 'duplicate'],
    ['a'.repeat(20), null],
    ['Work ', null],
    ['配置一', null],
    ['x.y (2)', null],
  ])('%j gives %s', (name, problem) => {
    expect(profileNameProblem(name, list)).toBe(problem);
  });

  it('lets a renamed profile keep its own name but not take another one', () => {
    expect(profileNameProblem('Work', list, 1)).toBeNull();
    expect(profileNameProblem('Game', list, 1)).toBe('duplicate');
  });
});

describe('export file names', () => {
  it.each([
    ['板载配置', '板载配置.json'],
    ['Work', 'Work.json'],
    ['', 'profile.json'],
    ['../../etc/passwd', '_.._etc_passwd.json'],
    ['a/b\\c:d*e?f"g<h>i|j', 'a_b_c_d_e_f_g_h_i_j.json'],
    ['line\nbreak', 'line_break.json'],
    ['..', 'profile.json'],
    ['  .hidden. ', 'hidden.json'],
  ])('%j is saved as %j', (name, file) => {
    expect(profileFileName(name)).toBe(file);
  });
});

describe('import names', () => {
  it.each([
    [['onboardConfig'], 'A'],
    [['onboardConfig', 'A'], 'A(1)'],
    [['onboardConfig', 'A', 'A(1)'], 'A(2)'],
    [['A', 'A(2)'], 'A(1)'],
  ])('with %j the file\'s "A" becomes %s', (names, expected) => {
    expect(uniqueProfileName('A', named(...names))).toBe(expected);
  });
});

describe('import names of the longest length', () => {
  const long = 'x'.repeat(19) + '配';
  it.each([
    [[long], 'x'.repeat(17) + '(1)'],
    [[long, 'x'.repeat(17) + '(1)'], 'x'.repeat(17) + '(2)'],
    [['😀'.repeat(10)], '😀'.repeat(8) + '(1)'],
  ])('with %j the file\'s name becomes %s, within 20 characters', (names, expected) => {
    const name = uniqueProfileName(names[0], named(...names));
    expect(name).toBe(expected);
    expect(name.length).toBeLessThanOrEqual(20);
  });
});
