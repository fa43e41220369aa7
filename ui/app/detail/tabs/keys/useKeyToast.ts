'use client';

import { useCallback } from 'react';
import { useToast } from '@chakra-ui/react';

/**
 * The key tab's notices: closable toasts at the top for 3 s. A write the mouse did not take
 * is shown as an error so it cannot be mistaken for the assignment toast.
 */
export function useKeyToast() {
  const toast = useToast();
  return useCallback(
    (title: string, kind: 'info' | 'error' = 'info') => {
      toast({ title, status: kind, colorScheme: kind === 'info' ? 'blue' : 'red', position: 'top', duration: 3000, isClosable: true });
    },
    [toast],
  );
}
