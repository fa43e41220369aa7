'use client';

import { Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { useLanguage } from '@/i18n';
import { ProfileDialog } from './ProfileDialog';
import { useProfileToast } from './useProfileToast';

/** Asks before the profile at `index` is deleted. */
export function DeleteProfileDialog({ index, onClose }: { index: number | null; onClose: () => void }) {
  const { t } = useLanguage('');
  const { profile } = useDeviceFields('profile');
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
    <ProfileDialog
      isOpen={index !== null}
      onClose={onClose}
      frame="row"
      title={t('delConfigFile')}
      testId="delete-profile-dialog"
      action="delete"
      onConfirm={confirm}
    >
      <Text>
        {t('sureDelPre')}
        <Text as="b">{target?.name ?? ''}</Text>
        {t('sureDelAfter')}
      </Text>
    </ProfileDialog>
  );
}
