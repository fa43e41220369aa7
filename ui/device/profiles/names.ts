/**
 * Rules for profile names. A name is shown in the list and becomes the file name when the
 * profile is exported, so create and rename apply the same checks.
 */
import type { Profile } from './profile';

export const PROFILE_NAME_MAX_LENGTH = 20;

/** The built-in profile's name: a language-table key, shown translated. */
export const BUILT_IN_PROFILE_NAME = 'onboardConfig';

/** The texts the language tables give for "onboardConfig". */
export const onboardConfigAliases: readonly string[] = [
  '板载配置',
  'Встроеная конфигурация',
  'Konfiguracja pokładowa.',
  '온보드 구성',
  'オンボード設定',
  'Configuration intégrée',
  'Configuración integrada',
  'Onboard configuration',
  'Onboard-Konfiguration',
];

/** The nine characters no file system of a desktop takes in a name, and the control characters. */
// eslint-disable-next-line no-control-regex
const FORBIDDEN_CHARACTERS = /[<>:"/\\|?*\u0000-\u001f]/;
// eslint-disable-next-line no-control-regex
const FORBIDDEN_CHARACTERS_ALL = /[<>:"/\\|?*\u0000-\u001f]/g;

/** What is wrong with a name, in the order the checks run; null when nothing is. */
export type ProfileNameProblem = 'empty' | 'length' | 'characters' | 'duplicate';

/**
 * Checks a name for a new or renamed profile: not blank, 1 to 20 characters, none of the
 * forbidden characters, and no other profile of exactly this name (`ownIndex` is the
 * profile being renamed, which may keep its own name).
 */
export function profileNameProblem(name: string, profiles: readonly Profile[], ownIndex = -1): ProfileNameProblem | null {
  if (name.trim().length === 0) return 'empty';
  if (name.length < 1 || name.length > PROFILE_NAME_MAX_LENGTH) return 'length';
  if (FORBIDDEN_CHARACTERS.test(name)) return 'characters';
  if (profiles.some((profile, i) => i !== ownIndex && profile.name === name)) return 'duplicate';
  return null;
}

/**
 * A file name for an exported profile's shown name: forbidden characters become "_", blanks
 * and dots at either end go (a leading dot hides the file, a trailing one is dropped by some
 * systems), and "profile" stands in when nothing is left.
 */
export function profileFileName(shownName: string): string {
  const base = shownName.replace(FORBIDDEN_CHARACTERS_ALL, '_').replace(/^[\s.]+|[\s.]+$/g, '');
  return `${base || 'profile'}.json`;
}

/**
 * The name an imported profile gets: its own when free, else the first free of name(1),
 * name(2), ... counted from the file's name, which is cut where needed so the name stays
 * within the 20 characters that create and rename allow.
 */
export function uniqueProfileName(name: string, profiles: readonly Profile[]): string {
  const taken = new Set(profiles.map((profile) => profile.name));
  if (!taken.has(name)) return name;
  for (let n = 1; ; n++) {
    const suffix = `(${n})`;
    const candidate = `${cutToLength(name, PROFILE_NAME_MAX_LENGTH - suffix.length)}${suffix}`;
    if (!taken.has(candidate)) return candidate;
  }
}

/** The longest start of `text` of at most `max` code units that splits no character. */
function cutToLength(text: string, max: number): string {
  let cut = '';
  for (const character of text) {
    if (cut.length + character.length > max) break;
    cut += character;
  }
  return cut;
}
