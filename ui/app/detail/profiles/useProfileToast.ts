'use client';

import { useCallback } from 'react';
import { useToast } from '@chakra-ui/react';
import { useLanguage } from '@/i18n';

interface ToastLook {
  status: 'success' | 'error';
  duration: number;
  isClosable: boolean;
  /** Sits below the page header (60 px) instead of at the window's top edge. */
  belowHeader: boolean;
}

const LOOKS = {
  createSuccess: { status: 'success', duration: 3000, isClosable: true, belowHeader: true },
  errorType: { status: 'error', duration: 3000, isClosable: true, belowHeader: true },
  importFail: { status: 'error', duration: 3000, isClosable: true, belowHeader: true },
  importSuccess: { status: 'success', duration: 3000, isClosable: true, belowHeader: true },
  exportSuccess: { status: 'success', duration: 3000, isClosable: false, belowHeader: true },
  exportFail: { status: 'error', duration: 5000, isClosable: false, belowHeader: true },
  noAllowDel: { status: 'error', duration: 2000, isClosable: false, belowHeader: true },
  succeededRename: { status: 'success', duration: 2000, isClosable: true, belowHeader: false },
  deleteSuccess: { status: 'success', duration: 2000, isClosable: true, belowHeader: false },
  /** A switch the mouse did not take. */
  settingNotTaken: { status: 'error', duration: 3000, isClosable: true, belowHeader: true },
  /** A switch told as not taken that the mouse took late. */
  settingTakenLate: { status: 'success', duration: 3000, isClosable: true, belowHeader: true },
} as const satisfies Record<string, ToastLook>;

export type ProfileToastKey = keyof typeof LOOKS;

/**
 * The profile screens' notices. The title is a language key; the description is either a
 * language key (`descriptionKey`) or a text shown as it is (`detail`, e.g. a file path).
 */
export function useProfileToast() {
  const toast = useToast();
  const { t } = useLanguage('');
  return useCallback(
    (key: ProfileToastKey, { descriptionKey, detail }: { descriptionKey?: string; detail?: string } = {}) => {
      const look: ToastLook = LOOKS[key];
      toast({
        position: 'top',
        status: look.status,
        duration: look.duration,
        isClosable: look.isClosable,
        title: t(key),
        description: detail ?? (descriptionKey ? t(descriptionKey) : undefined),
        containerStyle: look.belowHeader ? { marginTop: '60px' } : undefined,
      });
    },
    [toast, t],
  );
}
