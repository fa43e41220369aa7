'use client';

import { useRef, useState } from 'react';
import { Button, Flex } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { defaultProfiles, maxProfiles } from '@/device/profiles';
import { useLanguage } from '@/i18n';
import { CreateProfileDialog } from './CreateProfileDialog';
import { MAX_PROFILE_FILE_BYTES, readProfileFile, tooLarge, type ImportContext, type ImportOutcome } from './profileFile';
import { useProfileToast } from './useProfileToast';

/** Create a profile, import a profile file. */
export function ProfileToolbar() {
  const { t } = useLanguage('');
  const { profile, controller } = useDeviceFields('profile', 'controller');
  const showToast = useProfileToast();
  const [creating, setCreating] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const full = profile.profiles.length >= maxProfiles;

  /** What a profile of the open mouse may hold: its model's key count and DPI range. */
  const modelLimits = async (): Promise<Pick<ImportContext, 'keyCounts' | 'dpiRange'>> => {
    const state = controller.getState();
    const defaults = await state.connectedMouse?.loadDefaultConfig();
    const modelKeys = defaults?.keys.length ?? state.mouseLayout.length;
    const { min, max } = defaults?.dpiConfig ?? state.mouseDPIInfo;
    const builtInKeys = defaultProfiles[0].mouseKeys.length;
    return { keyCounts: modelKeys > 0 ? [modelKeys, builtInKeys] : [builtInKeys], dpiRange: { min, max } };
  };

  const importFile = async (file: File) => {
    let text: string;
    let outcome: ImportOutcome;
    if (file.size > MAX_PROFILE_FILE_BYTES) {
      // Refused unread: a profile file is a few kilobytes.
      outcome = tooLarge(file.size);
    } else {
      try {
        text = await file.text();
      } catch (error) {
        console.error('[importProfile] the file could not be read', error);
        showToast('importFail', { descriptionKey: 'failTypeError' });
        return;
      }
      const limits = await modelLimits();
      // The list of the moment the read completed, not of the render that started it.
      outcome = readProfileFile(text, { profiles: controller.profile.profiles, macroCount: controller.macro.macroList.length, ...limits });
    }
    if (outcome.kind === 'empty') return;
    if (outcome.kind === 'refused') {
      console.warn('[importProfile] refused:', outcome.reason);
    } else {
      const imported = outcome.profile;
      controller.profile.setProfiles((list) => [...list, imported]);
    }
    const { notice } = outcome;
    showToast(notice.title, { descriptionKey: 'description' in notice ? notice.description : undefined });
  };

  return (
    <Flex px="1.5rem" my="14px" gap="10px" justify="space-between" data-slot="profile-toolbar">
      <Button
        w="96px"
        h="40px"
        bg="#FF5019"
        color="white"
        _hover={{ bg: '#e0440f' }}
        isDisabled={full}
        onClick={() => setCreating(true)}
        data-testid="profile-create"
      >
        {t('createConfig')}
      </Button>
      <Button
        w="96px"
        h="40px"
        variant="outline"
        borderColor="#D7DEE3"
        color="white"
        _disabled={{ opacity: 0.4, cursor: 'not-allowed' }}
        isDisabled={full}
        onClick={() => fileInput.current?.click()}
        data-testid="profile-import"
      >
        {t('import')}
      </Button>
      {/* The type beside the extension: our window's engine hands only types to its chooser's filter. */}
      <input
        ref={fileInput}
        type="file"
        accept=".json,application/json"
        hidden
        disabled={full}
        data-testid="profile-import-input"
        onChange={(event) => {
          const file = event.target.files?.[0];
          // Cleared at once, so choosing the same file again is a change too.
          event.target.value = '';
          if (file) void importFile(file);
        }}
      />
      <CreateProfileDialog isOpen={creating} onClose={() => setCreating(false)} />
    </Flex>
  );
}
