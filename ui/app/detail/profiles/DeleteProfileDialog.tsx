'use client';

import { Button, Flex, Modal, ModalBody, ModalCloseButton, ModalContent, ModalFooter, ModalHeader, ModalOverlay, Text } from '@chakra-ui/react';
import { useDeviceContext } from '@/context';
import { useLanguage } from '@/i18n';
import { useProfileToast } from './useProfileToast';

/** Asks before the profile at `index` is deleted. */
export function DeleteProfileDialog({ index, onClose }: { index: number | null; onClose: () => void }) {
  const { t } = useLanguage('');
  const { profile } = useDeviceContext();
  const showToast = useProfileToast();
  const target = index === null ? undefined : profile.profiles[index];

  const confirm = () => {
    if (index === null) return;
    if (target?.active) {
      showToast('noAllowDel');
      onClose();
      return;
    }
    profile.delProfile(index);
    showToast('deleteSuccess');
    onClose();
  };

  return (
    <Modal isOpen={index !== null} onClose={onClose} size="lg" isCentered>
      <ModalOverlay />
      <ModalContent bg="#2b2d31" color="white" data-testid="delete-profile-dialog">
        <ModalHeader>{t('delConfigFile')}</ModalHeader>
        <ModalCloseButton />
        <ModalBody>
          <Text>
            {t('sureDelPre')}
            <Text as="b">{target?.name ?? ''}</Text>
            {t('sureDelAfter')}
          </Text>
        </ModalBody>
        <ModalFooter>
          <Flex gap="12px">
            <Button w="100px" colorScheme="red" onClick={confirm} data-testid="profile-dialog-delete">
              {t('delete')}
            </Button>
            <Button w="100px" variant="outline" onClick={onClose}>
              {t('cancel')}
            </Button>
          </Flex>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
