'use client';

import { useState } from 'react';
import { Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { profileNameProblem } from '@/device/profiles';
import { useLanguage } from '@/i18n';
import { ProfileDialog } from './ProfileDialog';
import { ProfileNameField, nameProblemMessage } from './ProfileNameField';
import { useProfileToast } from './useProfileToast';

/** Names a new profile, a copy of the one edits currently go into. */
export function CreateProfileDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const { t } = useLanguage('');
  const { profile, profileIndex } = useDeviceFields('profile', 'profileIndex');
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
    <ProfileDialog
      isOpen={isOpen}
      onClose={close}
      frame="create"
      title={t('createConfigName')}
      testId="create-profile-dialog"
      action="ok"
      onConfirm={confirm}
    >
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
    </ProfileDialog>
  );
}
