'use client';

import { useRef } from 'react';

/**
 * Handlers for a controlled Chakra slider whose release writes to the mouse. After a keyboard
 * step the slider reports a "change end" for every later change of its value, also one that
 * came from the mouse or a new block; only a release that follows the user's own move counts.
 */
export function useSliderRelease(onMove: (value: number) => void, onRelease: (value: number) => void) {
  const moved = useRef(false);
  return {
    onChange(value: number) {
      moved.current = true;
      onMove(value);
    },
    onChangeEnd(value: number) {
      if (!moved.current) return;
      moved.current = false;
      onRelease(value);
    },
  };
}
