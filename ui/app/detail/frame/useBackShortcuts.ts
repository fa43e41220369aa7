'use client';

import { useEffect } from 'react';
import { navigateBack } from './navigateBack';

const isAltLeft = (event: KeyboardEvent) =>
  event.key === 'ArrowLeft' && event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;

/**
 * Alt+Left leaves the device page as its back arrow does, whatever the page shows (the tabs, or
 * why there is no mouse): our engine has no such shortcut of its own (the host gives the mouse's
 * back button its meaning). A press the page took for itself (the macro recorder) stays its own,
 * and an engine that has the shortcut is kept from going back a second step.
 */
export function useBackShortcuts(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isAltLeft(event)) return;
      event.preventDefault();
      void navigateBack();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
