'use client';

import { useCallback, useRef } from 'react';
import { useToast } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { ConfigBlock } from '@/device/commands/types';
import { useLanguage } from '@/i18n';
import { writeSettings, type WriteOutcome } from './settingsWrite';

/** One toast per tab: quick successive changes update it instead of piling up. */
const TOAST_DURATION_MS = 2000;

/**
 * A tab's settings write with its toast: none when the mouse took the change (the screen shows
 * it) or when no mouse was there to write to; the failure toast when the mouse did not take it,
 * and the screen then shows what the mouse holds. When such a change lands after all, its
 * failure toast goes.
 */
export function useSettingsWrite(toastId: string): (change: Partial<ConfigBlock>) => Promise<WriteOutcome> {
  const { controller } = useDeviceFields('controller');
  const { t } = useLanguage('');
  const toast = useToast();
  // Which failure the tab's toast tells of now: a late landing closes only its own.
  const failures = useRef(0);
  return useCallback(
    async (change) => {
      let failure = 0;
      const onLanded = () => {
        if (failure !== 0 && failures.current === failure) toast.close(toastId);
      };
      const outcome = await writeSettings(controller, change, { onLanded });
      if (outcome !== 'failed') return outcome;
      failure = ++failures.current;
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
