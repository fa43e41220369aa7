'use client';

/**
 * The key panel's macro page: the assign tip, the new-macro button, the macro list and the
 * macro overlays.
 */
export function MacroPage() {
  return null;
}

export default MacroPage;
