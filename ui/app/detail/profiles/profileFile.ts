/**
 * The profile file: one profile as indented JSON, {deviceModel, profileData}, and the checks
 * an imported file passes before anything is stored.
 */
import { maxProfiles, profileNameProblem, uniqueProfileName, type Profile } from '@/device/profiles';
import { validateProfile, type DpiRange } from '@/device/validation';

/**
 * Files above this are refused before they are read: a profile file of this program is a
 * few kilobytes, and a larger one would be stored whole in local storage.
 */
export const MAX_PROFILE_FILE_BYTES = 256 * 1024;

export interface ProfileFile {
  /** The product name of the device the profile was exported from. */
  deviceModel: string;
  /** The profile as stored, `active` included. */
  profileData: Profile;
}

/** The exported text: the profile's fields in their stored order, two blanks per level. */
export function profileFileText(deviceModel: string, profile: Profile): string {
  const file: ProfileFile = { deviceModel, profileData: profile };
  return JSON.stringify(file, null, 2);
}

/** The toast an import ends with: a title and, for some refusals, a description (language keys). */
export type ImportNotice =
  | { kind: 'success'; title: 'importSuccess' }
  | { kind: 'error'; title: 'errorType' }
  | { kind: 'error'; title: 'importFail'; description: 'failTypeError' | 'maxLimit' };

export type ImportOutcome =
  /** An empty file: nothing happens, not even a message. */
  | { kind: 'empty' }
  | { kind: 'refused'; notice: ImportNotice; reason: string }
  | { kind: 'accepted'; profile: Profile; notice: ImportNotice };

export interface ImportContext {
  /** The stored list at the moment the file was read. */
  profiles: readonly Profile[];
  /** Length of the open device's macro list: a key bound to a macro must name one of them. */
  macroCount: number;
  /**
   * The key list lengths a profile of the open device has: its model's, and the built-in
   * profile's (which copies of it and this program's export of it carry).
   */
  keyCounts: readonly number[];
  /** The DPI range of the open device's model. */
  dpiRange?: DpiRange;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * Reads an imported file's text into the profile to append: refused unless it is JSON of a
 * device model and a valid profile and the list has room; the name is made unique in the list
 * and the profile comes in inactive.
 */
export function readProfileFile(text: string, { profiles, macroCount, keyCounts, dpiRange }: ImportContext): ImportOutcome {
  if (text.length === 0) return { kind: 'empty' };
  if (text.length > MAX_PROFILE_FILE_BYTES) return tooLarge(text.length);
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch (error) {
    return { kind: 'refused', notice: { kind: 'error', title: 'importFail', description: 'failTypeError' }, reason: String(error) };
  }
  const errorType = (reason: string): ImportOutcome => ({ kind: 'refused', notice: { kind: 'error', title: 'errorType' }, reason });
  if (!isObject(file)) return errorType('the file is not an object');
  if (typeof file.deviceModel !== 'string' || file.deviceModel === '') return errorType('no deviceModel');
  if (!file.profileData) return errorType('no profileData');
  const verdict = validateProfile(file.profileData, macroCount, dpiRange);
  if (!verdict.ok) return errorType(verdict.reason);
  // The checks of the create dialog; a taken name is made free below.
  const nameProblem = profileNameProblem(verdict.value.name, []);
  if (nameProblem) return errorType(`the name fails the ${nameProblem} check`);
  if (!keyCounts.includes(verdict.value.mouseKeys.length)) {
    return errorType(`${verdict.value.mouseKeys.length} keys; a profile of this mouse has ${keyCounts.join(' or ')}`);
  }
  if (profiles.length >= maxProfiles) {
    return { kind: 'refused', notice: { kind: 'error', title: 'importFail', description: 'maxLimit' }, reason: `already ${profiles.length} profiles` };
  }
  const profile: Profile = { ...structuredClone(verdict.value), name: uniqueProfileName(verdict.value.name, profiles), active: false };
  return { kind: 'accepted', profile, notice: { kind: 'success', title: 'importSuccess' } };
}

/** The refusal of a file too large to be a profile file. */
export function tooLarge(size: number): ImportOutcome {
  return {
    kind: 'refused',
    notice: { kind: 'error', title: 'importFail', description: 'failTypeError' },
    reason: `${size} bytes; a profile file has at most ${MAX_PROFILE_FILE_BYTES}`,
  };
}
