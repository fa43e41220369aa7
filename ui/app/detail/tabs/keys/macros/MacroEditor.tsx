'use client';

import { useEffect, useState } from 'react';
import { Box, Checkbox, Flex, IconButton, Input, Text, Tooltip } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { MacroType } from '@/device/macros/macro';
import { useLanguage } from '@/i18n';
import { ActionStrip } from './ActionStrip';
import { DEFAULT_STANDARD_DELAY, MAX_DELAY, MIN_DELAY, acceptStandardDelay, offeredMacroTypes, type WorkingMacro } from './editing';
import { macroTypeIcons } from './MacroIcons';
import { RECORDER_CONTROL_ATTRIBUTE } from './recorder';

const ACCENT = '#FF5019';

// Right-button events must reach the recorder and the mouse tiles: once an editor has been
// shown, the page's context menu stays off for the rest of the page's life.
let contextMenuSuppressed = false;
function suppressContextMenu(): void {
  if (contextMenuSuppressed || typeof document === 'undefined') return;
  contextMenuSuppressed = true;
  document.addEventListener('contextmenu', (event) => event.preventDefault());
}

export interface MacroEditorProps {
  macro: WorkingMacro;
  onChange: (macro: WorkingMacro) => void;
  onRecording: (recording: boolean) => void;
}

export function MacroEditor({ macro, onChange, onRecording }: MacroEditorProps) {
  const { t } = useLanguage('');
  const { hasMacroType4 } = useDeviceFields('hasMacroType4');
  const [standardDelay, setStandardDelay] = useState(DEFAULT_STANDARD_DELAY);
  const [delayText, setDelayText] = useState(String(DEFAULT_STANDARD_DELAY));
  const [useStandard, setUseStandard] = useState(true);
  const [recording, setRecording] = useState(false);

  useEffect(suppressContextMenu, []);

  const recordingChanged = (on: boolean) => {
    setRecording(on);
    onRecording(on);
  };

  const setType = (type: MacroType) => {
    if (!recording) onChange({ ...macro, type });
  };

  return (
    <Flex direction="column" gap="20px" data-testid="macro-editor">
      {/* The type buttons and the delay controls belong to the editor, never to the macro. */}
      <Flex justify="space-between" align="center" wrap="wrap" gap="16px" {...{ [RECORDER_CONTROL_ATTRIBUTE]: '' }}>
        <Flex align="center" gap="10px">
          <Text color="white" fontSize="14px">
            {t('createType')}
          </Text>
          {offeredMacroTypes(hasMacroType4).map((entry) => {
            const Icon = macroTypeIcons[entry.value];
            const selected = macro.type === entry.value;
            return (
              <Tooltip key={entry.value} label={t(entry.title)} placement="top">
                <IconButton
                  data-testid={`macro-type-${entry.value}`}
                  data-selected={selected}
                  aria-label={t(entry.title)}
                  icon={<Icon boxSize="22px" />}
                  aria-disabled={recording}
                  opacity={recording ? 0.4 : 1}
                  cursor={recording ? 'not-allowed' : 'pointer'}
                  variant="outline"
                  color={selected ? ACCENT : 'white'}
                  borderColor={selected ? ACCENT : '#3a3d42'}
                  bg={selected ? 'rgba(221,107,32,.1)' : 'transparent'}
                  onClick={() => setType(entry.value)}
                />
              </Tooltip>
            );
          })}
        </Flex>
        <Flex align="center" gap="8px" color="white" fontSize="14px">
          <Checkbox
            data-testid="standard-delay-switch"
            colorScheme="orange"
            isChecked={useStandard}
            isDisabled={recording}
            onChange={(event) => setUseStandard(event.target.checked)}
          />
          <Text color={recording ? 'gray.500' : 'white'}>{t('standardDelay')}</Text>
          {useStandard ? (
            <Input
              data-testid="standard-delay-input"
              type="number"
              min={MIN_DELAY}
              max={MAX_DELAY}
              size="xs"
              w="72px"
              isDisabled={recording}
              value={delayText}
              onChange={(event) => {
                const value = acceptStandardDelay(event.target.value, standardDelay);
                setStandardDelay(value);
                setDelayText(value === Number(event.target.value) ? event.target.value : String(value));
              }}
            />
          ) : (
            <Text>50</Text>
          )}
          <Text>ms</Text>
        </Flex>
      </Flex>
      <Box>
        <ActionStrip
          actions={macro.actions}
          standardDelay={standardDelay}
          useStandardDelay={useStandard}
          onChange={(actions) => onChange({ ...macro, actions })}
          onRecording={recordingChanged}
        />
      </Box>
    </Flex>
  );
}
