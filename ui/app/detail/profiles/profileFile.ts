/**
 * The profile file: one profile as indented JSON, {deviceModel, profileData}, and the checks
 * an imported file passes before anything is stored.
 */
import { maxProfiles, uniqueProfileName, type Profile } from '@/device/profiles';
import { validateProfile } from '@/device/validation';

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
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * Reads an imported file's text into the profile to append: refused unless it is JSON of a
 * device model and a valid profile and the list has room; the name is made unique in the list
 * and the profile comes in inactive.
 */
export function readProfileFile(text: string, { profiles, macroCount }: ImportContext): ImportOutcome {
  if (text.length === 0) return { kind: 'empty' };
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
  const verdict = validateProfile(file.profileData, macroCount);
  if (!verdict.ok) return errorType(verdict.reason);
  if (profiles.length >= maxProfiles) {
    return { kind: 'refused', notice: { kind: 'error', title: 'importFail', description: 'maxLimit' }, reason: `already ${profiles.length} profiles` };
  }
  const profile: Profile = { ...structuredClone(verdict.value), name: uniqueProfileName(verdict.value.name, profiles), active: false };
  return { kind: 'accepted', profile, notice: { kind: 'success', title: 'importSuccess' } };
}
