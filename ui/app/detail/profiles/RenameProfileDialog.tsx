'use client';

import { useEffect, useState } from 'react';
import { Button, Flex, Modal, ModalBody, ModalCloseButton, ModalContent, ModalFooter, ModalHeader, ModalOverlay } from '@chakra-ui/react';
import { useDeviceContext } from '@/context';
import { profileNameProblem } from '@/device/profiles';
import { useLanguage } from '@/i18n';
import { ProfileNameField, nameProblemMessage } from './ProfileNameField';
import { useProfileToast } from './useProfileToast';

/**
 * Renames the profile at `index`. The name becomes a file name when the profile is exported,
 * so it passes the same checks as a new profile's name.
 */
export function RenameProfileDialog({ index, onClose }: { index: number | null; onClose: () => void }) {
  const { t } = useLanguage('');
  const { profile } = useDeviceContext();
  const showToast = useProfileToast();
  const [name, setName] = useState('');
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    if (index === null) return;
    setName(profile.profiles[index]?.name ?? '');
    setMessage(null);
    // Only a newly opened dialog starts from the stored name.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [index]);

  const problemOf = (value: string) => {
    const problem = index === null ? null : profileNameProblem(value, profile.profiles, index);
    return problem === null ? null : nameProblemMessage(problem, t, 'isHave');
  };

  const confirm = () => {
    if (index === null || name === '' || problemOf(name) !== null) return;
    if (!profile.renameProfile(index, name)) return;
    showToast('succeededRename');
    onClose();
  };

  return (
    <Modal isOpen={index !== null} onClose={onClose} size="lg" isCentered>
      <ModalOverlay />
      <ModalContent bg="#2b2d31" color="white" data-testid="rename-profile-dialog">
        <ModalHeader>{t('rename')}</ModalHeader>
        <ModalCloseButton />
        <ModalBody>
          <ProfileNameField
            value={name}
            message={message}
            onChange={(value) => {
              setName(value);
              setMessage(problemOf(value));
            }}
            onEnter={confirm}
          />
        </ModalBody>
        <ModalFooter>
          <Flex gap="12px">
            <Button
              w="100px"
              bg="#FF5019"
              color="white"
              _hover={{ bg: '#e0440f' }}
              isDisabled={message !== null || name === ''}
              onClick={confirm}
              data-testid="profile-dialog-ok"
            >
              {t('ok')}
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
