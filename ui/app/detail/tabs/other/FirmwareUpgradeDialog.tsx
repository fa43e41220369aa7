'use client';

import {
  AlertDialog,
  AlertDialogBody,
  AlertDialogContent,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogOverlay,
  Button,
  Progress,
  Text,
} from '@chakra-ui/react';
import { useRef } from 'react';

export interface OtaProgress {
  percent: number;
  message: string;
}

export interface FirmwareUpgradeDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onConfirm: () => void;
  isUpdating: boolean;
  updateProgress: OtaProgress;
  /** Confirmed and starting: the confirm button waits, so a second click starts nothing. */
  isStarting?: boolean;
  title?: string;
  confirmText?: string;
  cancelText?: string;
  description?: string;
}

/** Asks before an upgrade, then shows its progress; while it runs it cannot be closed. */
export function FirmwareUpgradeDialog({
  isOpen,
  onClose,
  onConfirm,
  isUpdating,
  updateProgress,
  isStarting = false,
  title = '固件升级',
  confirmText = '确认升级',
  cancelText = '取消',
  description = '确定要开始固件升级吗？升级过程中请勿断开设备连接。',
}: FirmwareUpgradeDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  const close = () => {
    if (!isUpdating) onClose();
  };
  return (
    <AlertDialog
      isOpen={isOpen}
      leastDestructiveRef={confirmRef}
      onClose={close}
      isCentered
      closeOnOverlayClick={!isUpdating}
      closeOnEsc={!isUpdating}
    >
      <AlertDialogOverlay>
        <AlertDialogContent maxW="500px" bg="#1a1526" color="white" data-testid="firmware-dialog">
          <AlertDialogHeader fontSize="lg" fontWeight="bold" textAlign="center">
            {title}
          </AlertDialogHeader>
          <AlertDialogBody>
            <Text>{description}</Text>
            {isUpdating && (
              <>
                <Text fontSize="sm" mt={4} data-testid="firmware-progress-text">
                  {updateProgress.message}
                </Text>
                <Progress
                  mt={2}
                  value={Math.floor(updateProgress.percent)}
                  hasStripe
                  isAnimated
                  colorScheme="orange"
                  borderRadius="md"
                  data-testid="firmware-progress"
                  aria-label={updateProgress.message}
                />
              </>
            )}
          </AlertDialogBody>
          {!isUpdating && (
            <AlertDialogFooter gap={3}>
              <Button variant="outline" color="white" _hover={{ bg: 'whiteAlpha.200' }} onClick={close} data-testid="firmware-cancel">
                {cancelText}
              </Button>
              <Button
                ref={confirmRef}
                bg="#FF5019"
                color="white"
                _hover={{ bg: '#ffa500' }}
                onClick={onConfirm}
                isLoading={isStarting}
                data-testid="firmware-confirm"
              >
                {confirmText}
              </Button>
            </AlertDialogFooter>
          )}
        </AlertDialogContent>
      </AlertDialogOverlay>
    </AlertDialog>
  );
}

export default FirmwareUpgradeDialog;
