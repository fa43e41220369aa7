'use client';

import { useCallback } from 'react';
import { useToast } from '@chakra-ui/react';
import { useDeviceContext } from '@/context';
import type { ConfigBlock } from '@/device/commands/types';
import { useLanguage } from '@/i18n';
import { writeSettings, type WriteOutcome } from './settingsWrite';

/** One toast per tab: quick successive changes update it instead of piling up. */
const TOAST_DURATION_MS = 2000;

/**
 * A tab's settings write with its toast: none when the mouse took the change (the screen shows
 * it) or when no mouse was there to write to; the failure toast when the mouse did not take it,
 * and the screen then shows what the mouse holds.
 */
export function useSettingsWrite(toastId: string): (change: Partial<ConfigBlock>) => Promise<WriteOutcome> {
  const { controller } = useDeviceContext();
  const { t } = useLanguage('');
  const toast = useToast();
  return useCallback(
    async (change) => {
      const outcome = await writeSettings(controller, change);
      if (outcome !== 'failed') return outcome;
      const options = {
        status: 'error' as const,
        title: t('settingNotTaken'),
        position: 'top' as const,
        duration: TOAST_DURATION_MS,
        isClosable: true,
      };
      if (toast.isActive(toastId)) toast.update(toastId, options);
      else toast({ id: toastId, ...options });
      return outcome;
    },
    [controller, t, toast, toastId],
  );
}
