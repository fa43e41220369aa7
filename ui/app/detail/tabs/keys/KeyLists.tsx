'use client';

import { useState, type DragEvent, type ReactNode } from 'react';
import { Box, Flex, IconButton, Text } from '@chakra-ui/react';
import { KeyboardList, OtherList, SystemKeyList as systemKeyGroups } from '@/device/tables';
import type { KeyInfo, KeyInfoGroup } from '@/device/tables/types';
import { useLanguage } from '@/i18n';
import { bindingOfEntry, dragPayloadOf, DRAG_DATA_KEY, type KeyListKind } from './assign';
import { ChevronIcon } from './KeyIcons';

/** A click on an entry: the list it came from and the entry. */
export type PickEntry = (kind: KeyListKind, entry: KeyInfo) => boolean;

interface Highlight {
  group: number;
  entry: number;
}

interface KeyGroupListProps {
  kind: KeyListKind;
  source: readonly KeyInfoGroup[];
  tip: string;
  /** Assigns the entry to the selected button; false when the button refused it. */
  onPick: PickEntry;
  renderEntry: (entry: KeyInfo, highlighted: boolean) => ReactNode;
}

/**
 * One list of the key panel: its tip, then its groups, each with a header that folds it.
 * Every group starts unfolded; the list remembers its highlighted entry while it is mounted.
 */
function KeyGroupList({ kind, source, tip, onPick, renderEntry }: KeyGroupListProps) {
  const { t } = useLanguage('');
  const [groups, setGroups] = useState(() => source.map((group) => ({ ...group, show: true })));
  const [highlight, setHighlight] = useState<Highlight | undefined>(undefined);

  const toggle = (index: number) => setGroups((list) => list.map((g, i) => (i === index ? { ...g, show: !g.show } : g)));

  const startDrag = (event: DragEvent, entry: KeyInfo) => {
    // The system key's label is taken in the language shown when the drag starts.
    event.dataTransfer.setData(DRAG_DATA_KEY, dragPayloadOf(bindingOfEntry(kind, entry, t)));
    event.dataTransfer.effectAllowed = 'copy';
  };

  return (
    <Box data-testid={`key-list-${kind}`}>
      <Text fontSize="sm" color="whiteAlpha.800" mb="0.5rem">
        {tip}
      </Text>
      <Box h="calc(100vh - 420px)" minH="300px" overflowY="auto" pr="4px">
        {groups.map((group, gi) => (
          <Box key={`${group.type}-${gi}`} data-group={group.name}>
            <Flex h="36px" align="center" justify="space-between" color="white" fontWeight="semibold" fontSize="sm">
              <Text>{t(group.name)}</Text>
              <IconButton
                aria-label="Toggle"
                size="xs"
                variant="ghost"
                color="white"
                icon={<ChevronIcon boxSize="16px" transform={group.show ? undefined : 'rotate(-90deg)'} />}
                onClick={() => toggle(gi)}
              />
            </Flex>
            {group.show &&
              group.keycodes.map((entry, ei) => {
                const highlighted = highlight?.group === gi && highlight.entry === ei;
                return (
                  <Box
                    key={`${entry.name}-${ei}`}
                    data-testid="key-entry"
                    data-name={entry.name}
                    data-highlighted={highlighted || undefined}
                    draggable
                    onDragStart={(event) => startDrag(event, entry)}
                    onClick={() => {
                      if (onPick(kind, entry)) setHighlight({ group: gi, entry: ei });
                    }}
                    cursor="pointer"
                  >
                    {renderEntry(entry, highlighted)}
                  </Box>
                );
              })}
          </Box>
        ))}
      </Box>
    </Box>
  );
}

/** A plain row of the system and keyboard lists. */
function PlainRow({ text, highlighted }: { text: string; highlighted: boolean }) {
  return (
    <Box
      px="12px"
      py="6px"
      borderRadius="4px"
      color="white"
      fontSize="14px"
      bg={highlighted ? 'rgba(55,65,81,.9)' : undefined}
      _hover={{ bg: highlighted ? 'rgba(55,65,81,.9)' : 'rgba(55,65,81,.7)' }}
    >
      {text}
    </Box>
  );
}

export function SystemKeyList({ onPick }: { onPick: PickEntry }) {
  const { t } = useLanguage('');
  return (
    <KeyGroupList
      kind="system"
      source={systemKeyGroups}
      tip={t('systemAssignTip')}
      onPick={onPick}
      renderEntry={(entry, highlighted) => <PlainRow text={t(entry.name)} highlighted={highlighted} />}
    />
  );
}

export function KeyboardKeyList({ onPick }: { onPick: PickEntry }) {
  const { t } = useLanguage('');
  return (
    <KeyGroupList
      kind="keyboard"
      source={KeyboardList}
      tip={t('keyAssignTip')}
      onPick={onPick}
      renderEntry={(entry, highlighted) => <PlainRow text={entry.name} highlighted={highlighted} />}
    />
  );
}

/** A command row: the name in a fixed column and its description beside it. */
function KeyListItem({ name, desc, highlighted }: { name: string; desc: string; highlighted: boolean }) {
  return (
    <Flex h="44px" px="12px" align="center" borderRadius="4px" bg={highlighted ? 'rgba(55,65,81,.7)' : undefined} _hover={{ bg: 'rgba(55,65,81,.7)' }}>
      <Text w="120px" flexShrink={0} fontSize="13px" fontWeight={500} color="white" noOfLines={1}>
        {name}
      </Text>
      <Text fontSize="12px" color="#eeeeee" noOfLines={1}>
        {desc}
      </Text>
    </Flex>
  );
}

export function OrderKeyList({ onPick }: { onPick: PickEntry }) {
  const { t } = useLanguage('');
  return (
    <KeyGroupList
      kind="order"
      source={OtherList}
      tip={t('orderAssignTip')}
      onPick={onPick}
      renderEntry={(entry, highlighted) => <KeyListItem name={t(entry.name)} desc={entry.desc ? t(entry.desc) : ''} highlighted={highlighted} />}
    />
  );
}
