'use client';

import { useCallback } from 'react';
import { useToast } from '@chakra-ui/react';

export type MacroToastKind = 'success' | 'info' | 'error';

/**
 * The macro screens' notices at the top: successes for 2 s; the lock and refusals as
 * closable notices for 3 s; a write the mouse did not take as an error, so it is not
 * mistaken for a success.
 */
export function useMacroToast() {
  const toast = useToast();
  return useCallback(
    (title: string, kind: MacroToastKind = 'success') => {
      if (kind === 'success') toast({ title, status: 'success', position: 'top', duration: 2000 });
      else toast({ title, status: kind, colorScheme: kind === 'info' ? 'blue' : 'red', position: 'top', duration: 3000, isClosable: true });
    },
    [toast],
  );
}
