'use client';

import { useEffect, useRef, useState } from 'react';
import { Box, Button, Flex, Popover, PopoverContent, PopoverTrigger, Portal, Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { profileFileName } from '@/device/profiles';
import { useLanguage } from '@/i18n';
import { DeleteProfileDialog } from './DeleteProfileDialog';
import { saveProfileFile } from './exportProfile';
import { profileFileText } from './profileFile';
import { RenameProfileDialog } from './RenameProfileDialog';
import { useProfileToast } from './useProfileToast';

type Translate = (key: string, options?: Record<string, unknown>) => string;

/**
 * A profile's name as shown: the built-in key translated, any other name as it is. The
 * separators are off so that a name such as "a:b" is not read as a namespace and a key.
 */
export const shownProfileName = (t: Translate, name: string) => t(name, { nsSeparator: false, keySeparator: false });

function DotsIcon() {
  return (
    <svg width="18" height="18" viewBox="0 0 18 18" aria-hidden="true">
      <circle cx="3" cy="9" r="1.6" fill="currentColor" />
      <circle cx="9" cy="9" r="1.6" fill="currentColor" />
      <circle cx="15" cy="9" r="1.6" fill="currentColor" />
    </svg>
  );
}

/** Height of the three dots' box, and the gap between it and its menu. */
const DOTS_HEIGHT = 26;
const MENU_GAP = 8;

/**
 * A strip the width of the menu that reaches from the menu's edge over the gap to the far edge
 * of the dots. On its way from the dots to an entry the pointer stays over the dots, the strip
 * or the menu (the icon lies inside the menu's width), so the menu does not close under it.
 * Above the menu, or below it where the menu had to open upwards.
 */
const bridgeToTheDots = {
  '&::before': { content: '""', position: 'absolute', left: 0, right: 0, height: `${DOTS_HEIGHT + MENU_GAP}px`, bottom: '100%' },
  '[data-popper-placement^="top"] > &::before': { bottom: 'auto', top: '100%' },
};

/** The row's menu, open while the pointer is over its icon or over the menu itself. */
function RowMenu({ index, onRename, onExport, onDelete }: { index: number; onRename: () => void; onExport: () => void; onDelete: () => void }) {
  const { t } = useLanguage('');
  const entries = [
    { action: 'rename', label: t('rename'), disabled: index === 0, run: onRename },
    { action: 'export', label: t('export'), disabled: false, run: onExport },
    { action: 'delete', label: t('delete'), disabled: index === 0, run: onDelete },
  ];
  return (
    <Popover trigger="hover" placement="bottom-end" gutter={MENU_GAP} openDelay={0} closeDelay={150} isLazy>
      {({ isOpen, onClose }) => (
        <>
          <PopoverTrigger>
            {/* White while its menu is open: the strip over it then takes the pointer. */}
            <Box
              as="span"
              display="inline-flex"
              alignItems="center"
              h={`${DOTS_HEIGHT}px`}
              px="6px"
              cursor="pointer"
              color={isOpen ? 'white' : 'gray.300'}
              _hover={{ color: 'white' }}
              aria-label="menu"
              data-testid="profile-menu"
            >
              <DotsIcon />
            </Box>
          </PopoverTrigger>
          <Portal>
            <PopoverContent position="relative" w="120px" bg="#2b2d31" borderColor="#444" py="4px" sx={bridgeToTheDots} data-testid="profile-menu-list">
              {entries.map((entry) => (
                <Button
                  key={entry.action}
                  variant="ghost"
                  justifyContent="flex-start"
                  borderRadius={0}
                  fontWeight="normal"
                  color="white"
                  isDisabled={entry.disabled}
                  onClick={() => {
                    onClose();
                    entry.run();
                  }}
                  data-action={entry.action}
                >
                  {entry.label}
                </Button>
              ))}
            </PopoverContent>
          </Portal>
        </>
      )}
    </Popover>
  );
}

/** The profiles, one row each: a click on a name switches to it; each row's menu renames, exports or deletes. */
export function ProfileList() {
  const { t, i18n } = useLanguage('');
  const { profile, deviceName, switchProfile } = useDeviceFields('profile', 'deviceName', 'switchProfile');
  const showToast = useProfileToast();
  const switching = useRef(false);
  const [switchRunning, setSwitchRunning] = useState(false);
  const [renaming, setRenaming] = useState<number | null>(null);
  const [deleting, setDeleting] = useState<number | null>(null);
  const loaded = profile.profiles.length > 0;

  // Row 0 stored under a translated built-in name is shown in the language of the moment.
  useEffect(() => {
    if (loaded) profile.applyBuiltInAlias();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, i18n.language]);

  const switchTo = async (index: number) => {
    const target = profile.profiles[index];
    if (!target || target.active || switching.current) return;
    switching.current = true;
    setSwitchRunning(true);
    try {
      // Held until the mouse has its keys and settings, so a second click cannot interleave.
      // A switch the mouse did not take leaves the mark on the profile it still holds; one that
      // lands late moves the mark then, and says so.
      if ((await switchProfile(index, () => showToast('settingTakenLate'))) === 'failed') showToast('settingNotTaken');
    } catch (error) {
      console.error('[switchProfile]', error);
    } finally {
      switching.current = false;
      setSwitchRunning(false);
    }
  };

  const askDelete = (index: number) => {
    if (profile.profiles[index]?.active) showToast('noAllowDel');
    else setDeleting(index);
  };

  const exportRow = async (index: number) => {
    const target = profile.profiles[index];
    if (!target) return;
    const outcome = await saveProfileFile(profileFileName(shownProfileName(t, target.name)), profileFileText(deviceName, target));
    if (outcome.kind === 'written') showToast('exportSuccess', { detail: outcome.path });
    else if (outcome.kind === 'failed') {
      console.error('[exportProfile]', outcome.error);
      showToast('exportFail');
    }
  };

  return (
    <Box data-slot="profile-list" data-testid="profile-list" data-switching={switchRunning || undefined}>
      {profile.profiles.map((row, index) => (
        <Flex
          key={index}
          h="64px"
          px="1.5rem"
          align="center"
          justify="space-between"
          gap="8px"
          bg={row.active ? '#2b2d31' : 'transparent'}
          borderLeft="4px solid"
          borderLeftColor={row.active ? '#FF5019' : 'transparent'}
          data-testid="profile-row"
          data-active={row.active || undefined}
        >
          <Text
            flex="1"
            minW={0}
            noOfLines={1}
            wordBreak="break-all"
            cursor={row.active ? 'default' : 'pointer'}
            color={row.active ? '#FF5019' : 'white'}
            fontWeight={row.active ? 'bold' : 'normal'}
            opacity={switchRunning ? 0.5 : 1}
            onClick={() => void switchTo(index)}
            title={shownProfileName(t, row.name)}
            data-testid="profile-name"
          >
            {shownProfileName(t, row.name)}
            {switchRunning ? ' loading...' : ''}
          </Text>
          <RowMenu index={index} onRename={() => setRenaming(index)} onExport={() => void exportRow(index)} onDelete={() => askDelete(index)} />
        </Flex>
      ))}
      <RenameProfileDialog index={renaming} onClose={() => setRenaming(null)} />
      <DeleteProfileDialog index={deleting} onClose={() => setDeleting(null)} />
    </Box>
  );
}
