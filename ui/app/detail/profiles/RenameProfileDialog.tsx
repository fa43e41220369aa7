'use client';

import { useEffect, useState } from 'react';
import { useDeviceFields } from '@/context';
import { profileNameProblem } from '@/device/profiles';
import { useLanguage } from '@/i18n';
import { ProfileDialog } from './ProfileDialog';
import { ProfileNameField, nameProblemMessage } from './ProfileNameField';
import { useProfileToast } from './useProfileToast';

/**
 * Renames the profile at `index`. The name becomes a file name when the profile is exported,
 * so it passes the same checks as a new profile's name.
 */
export function RenameProfileDialog({ index, onClose }: { index: number | null; onClose: () => void }) {
  const { t } = useLanguage('');
  const { profile } = useDeviceFields('profile');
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
    <ProfileDialog
      isOpen={index !== null}
      onClose={onClose}
      frame="row"
      title={t('rename')}
      testId="rename-profile-dialog"
      action="ok"
      onConfirm={confirm}
      confirmDisabled={message !== null || name === ''}
    >
      <ProfileNameField
        value={name}
        message={message}
        onChange={(value) => {
          setName(value);
          setMessage(problemOf(value));
        }}
        onEnter={confirm}
      />
    </ProfileDialog>
  );
}
