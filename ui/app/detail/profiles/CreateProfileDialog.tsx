'use client';

import { useState } from 'react';
import {
  Button,
  Flex,
  Modal,
  ModalBody,
  ModalCloseButton,
  ModalContent,
  ModalFooter,
  ModalHeader,
  ModalOverlay,
  Text,
} from '@chakra-ui/react';
import { useDeviceContext } from '@/context';
import { profileNameProblem } from '@/device/profiles';
import { useLanguage } from '@/i18n';
import { ProfileNameField, nameProblemMessage } from './ProfileNameField';
import { useProfileToast } from './useProfileToast';

/** Names a new profile, a copy of the one edits currently go into. */
export function CreateProfileDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const { t } = useLanguage('');
  const { profile, profileIndex } = useDeviceContext();
  const showToast = useProfileToast();
  const [name, setName] = useState('');
  const [message, setMessage] = useState<string | null>(null);

  const check = (value: string) => {
    const problem = profileNameProblem(value, profile.profiles);
    const text = problem === null ? null : nameProblemMessage(problem, t, 'haveSameName');
    setMessage(text);
    return text === null;
  };

  const close = () => {
    setName('');
    setMessage(null);
    onClose();
  };

  const confirm = () => {
    if (!check(name)) return;
    if (!profile.createProfile(name, profileIndex)) return;
    showToast('createSuccess');
    close();
  };

  return (
    <Modal isOpen={isOpen} onClose={close} isCentered>
      <ModalOverlay />
      <ModalContent minW="500px" minH="260px" bg="#2b2d31" color="white" data-testid="create-profile-dialog">
        <ModalHeader>{t('createConfigName')}</ModalHeader>
        <ModalCloseButton />
        <ModalBody>
          <Text mb="12px" fontSize="sm" color="gray.300">
            {t('createConfigTip')}
          </Text>
          <ProfileNameField
            value={name}
            message={message}
            onChange={(value) => {
              setName(value);
              check(value);
            }}
            onEnter={confirm}
          />
        </ModalBody>
        <ModalFooter>
          <Flex gap="12px">
            <Button w="120px" h="40px" bg="#FF5019" color="white" _hover={{ bg: '#e0440f' }} onClick={confirm} data-testid="profile-dialog-ok">
              {t('ok')}
            </Button>
            <Button w="120px" h="40px" variant="outline" onClick={close}>
              {t('cancel')}
            </Button>
          </Flex>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
