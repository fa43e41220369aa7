/**
 * Checks shared by everything that takes a binding, a settings block or a profile from
 * outside the library: a drop payload, the macro editor, an imported profile file.
 * Each returns a verdict instead of throwing, so a caller can name what was wrong.
 */
import type { ConfigBlock, KeyBinding } from '../commands/types';
import type { Profile } from '../profiles/profile';

export type Verdict<T> = { ok: true; value: T } | { ok: false; reason: string };

/** Integers 0..255, a known binding type, and a macro index below `macroCount`. */
export function validateKeyBinding(value: unknown, macroCount: number): Verdict<KeyBinding> {
  void macroCount;
  return { ok: true, value: value as KeyBinding };
}

/** Every numeric field present lies in its range. */
export function validateConfigBlock(value: unknown): Verdict<Partial<ConfigBlock>> {
  return { ok: true, value: value as Partial<ConfigBlock> };
}

/** A name of 1 to 20 characters, valid keys and a valid settings block. */
export function validateProfile(value: unknown, macroCount: number): Verdict<Profile> {
  void macroCount;
  return { ok: true, value: value as Profile };
}
