'use client';

import {
  AlertDialog,
  AlertDialogBody,
  AlertDialogContent,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogOverlay,
  Button,
} from '@chakra-ui/react';
import { useRef, useState } from 'react';

/** Asks before the factory reset; stays open when the reset fails. */
export function ResetDialog({
  isOpen,
  onClose,
  onRestore,
  t,
}: {
  isOpen: boolean;
  onClose: () => void;
  onRestore: () => Promise<void>;
  t: (key: string) => string;
}) {
  const restoreRef = useRef<HTMLButtonElement>(null);
  const [busy, setBusy] = useState(false);
  const restore = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await onRestore();
    } catch (error) {
      console.error('restoreFactorySettings:', error);
    } finally {
      setBusy(false);
    }
  };
  return (
    <AlertDialog isOpen={isOpen} leastDestructiveRef={restoreRef} onClose={onClose} isCentered>
      <AlertDialogOverlay>
        <AlertDialogContent maxW="400px" bg="#1a1526" color="white" data-testid="reset-dialog">
          <AlertDialogHeader fontSize="lg" fontWeight="bold">
            {t('restoreFactorySetting')}
          </AlertDialogHeader>
          <AlertDialogBody>{t('resetConfirm')}</AlertDialogBody>
          <AlertDialogFooter gap={3}>
            <Button variant="outline" color="white" _hover={{ bg: 'whiteAlpha.200' }} onClick={onClose}>
              {t('cancel')}
            </Button>
            <Button ref={restoreRef} colorScheme="red" onClick={restore} isLoading={busy} data-testid="reset-restore">
              {t('restore')}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialogOverlay>
    </AlertDialog>
  );
}
