'use client';

import { useState } from 'react';
import { Box, Flex, Image } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { KeyInfo } from '@/device/tables/types';
import { useLanguage } from '@/i18n';
import {
  assignBinding,
  assignRefusal,
  bindingOfEntry,
  bindingOfPayload,
  hasKeyBox,
  isDefaultKey,
  keysAtDefaults,
  labelOf,
  selectRefusal,
  type AssignOutcome,
  type KeyListKind,
  type KeyView,
} from './assign';
import { KeyCallout } from './KeyCallout';
import { assignWithMacros, type MacroBindOutcome } from './macros/saving';
import { KeyPanel } from './KeyPanel';
import { RestoreAllButton } from './RestoreAllButton';
import { useKeyToast } from './useKeyToast';

/** The product picture; the same for every device. */
export function MousePictureBox() {
  return (
    <Box className="y6_mouse_box" data-testid="mouse-picture">
      <Image className="mouse_body" src="/products/mouse_q5v.png" alt="Mouse Body" draggable={false} />
    </Box>
  );
}

/**
 * The key-setting tab: the mouse picture with a callout per button, and the key panel beside
 * it while a button is selected. Both views behave alike; they differ in their default table,
 * the DPI button's lock and the wheel, which has no box in the ten-button view.
 */
export function KeySettingTab({ view }: { active: boolean; view: KeyView; title: string }) {
  const { t } = useLanguage('');
  const toast = useKeyToast();
  const { mouseKeys, keysRead, mouseLayout, selKeyIndex, setSelKeyIndex, connectedMouse, resetSingleKey, resetAllMouseKeys, macro, controller } = useDeviceFields(
    'mouseKeys', 'keysRead', 'mouseLayout', 'selKeyIndex', 'setSelKeyIndex', 'connectedMouse', 'resetSingleKey', 'resetAllMouseKeys', 'macro', 'controller',
  );
  const [hovered, setHovered] = useState<number | undefined>(undefined);

  if (!mouseKeys || mouseKeys.length === 0) return null;

  const report = (outcome: AssignOutcome | MacroBindOutcome, label: string) => {
    if (outcome.status === 'refused') toast(t(outcome.refusal));
    else if (outcome.status === 'imageFailed') toast(t('macroSaveFail'), 'error');
    else if (outcome.status === 'written') toast(`${t('haveSet')}：${label}`);
    else if (outcome.status !== 'unchanged') toast(t('keySetFail'), 'error');
  };

  const select = (position: number) => {
    const refusal = selectRefusal(view, position);
    if (refusal) {
      toast(t(refusal));
      return;
    }
    setSelKeyIndex(position);
  };

  const pickEntry = (kind: KeyListKind, entry: KeyInfo): boolean => {
    const refusal = assignRefusal(selKeyIndex);
    if (refusal) {
      toast(t(refusal));
      return false;
    }
    const label = t(entry.name);
    // A write counted as failed that landed after all is set after all.
    const landed = () => toast(`${t('haveSet')}：${label}`);
    void assignBinding(controller, selKeyIndex, bindingOfEntry(kind, entry, t), landed).then((outcome) => report(outcome, label));
    return true;
  };

  const dropPayload = (position: number, payload: string) => {
    const refusal = assignRefusal(position);
    if (refusal) {
      toast(t(refusal));
      return;
    }
    const binding = bindingOfPayload(payload, macro.macroList.length);
    if (!binding) {
      console.warn('[KeySettingTab] drop ignored:', payload);
      return;
    }
    // A dropped macro first brings the mouse's macro image up to date.
    void assignWithMacros(controller, position, binding).then((outcome) => report(outcome, labelOf(binding, t)));
  };

  // A restore the mouse did not take says so; the screen already shows what the mouse holds.
  const reportRestore = (what: string) => (sent: boolean) => {
    const { deviceStatus, connectedMouse: open } = controller.getState();
    if (!sent && deviceStatus && open) toast(t('keySetFail'), 'error');
    if (!sent) console.warn(`[${what}] not written`);
  };
  const restoreFailed = (what: string) => (error: unknown) => {
    console.error(`[${what}]`, error);
    toast(t('keySetFail'), 'error');
  };
  // A restore told as not taken that the mouse took late is set after all.
  const restoreLanded = () => toast(`${t('haveSet')}：${t('restoreDefault')}`);

  const restoreOne = (position: number) => {
    setHovered(undefined);
    setSelKeyIndex(-1);
    void resetSingleKey(connectedMouse, position, restoreLanded).then(reportRestore('resetSingleKey'), restoreFailed('resetSingleKey'));
  };

  const restoreAll = () => {
    setSelKeyIndex(-1);
    void resetAllMouseKeys(connectedMouse, restoreLanded).then(reportRestore('resetAllMouseKeys'), restoreFailed('resetAllMouseKeys'));
  };

  const selected = selKeyIndex >= 0;

  return (
    <Flex h="calc(100vh - 180px)" minH="536px" data-testid="tab-content" data-view={view}>
      {selected && (
        <Box flex={1} minW="336px">
          <KeyPanel onPick={pickEntry} />
        </Box>
      )}
      <Box flex={selected ? 2 : 1} position="relative">
        <Flex direction="column" position="absolute" left="50%" top="50%" transform="translate(-50%, -50%)" data-testid="picture-area">
          <MousePictureBox />
          {/* The boxes wait for the mouse's own bindings: the model's would show (and edit) what it may not hold. */}
          {keysRead && mouseLayout.map((layout, position) => {
            const key = mouseKeys[position];
            const withBox = hasKeyBox(view, position) && key !== undefined;
            return (
              <KeyCallout
                key={position}
                position={position}
                layout={layout}
                label={key ? labelOf(key, t) : ''}
                selected={position === selKeyIndex}
                withBox={withBox}
                restorable={key !== undefined && !isDefaultKey(view, position, key)}
                menuOpen={withBox && hovered === position}
                restoreText={t('restoreDefault')}
                onHover={setHovered}
                onSelect={select}
                onDropPayload={dropPayload}
                onRestore={restoreOne}
              />
            );
          })}
          {keysRead && <RestoreAllButton view={view} atDefaults={keysAtDefaults(view, mouseKeys)} onReset={restoreAll} />}
        </Flex>
      </Box>
    </Flex>
  );
}

export default KeySettingTab;
