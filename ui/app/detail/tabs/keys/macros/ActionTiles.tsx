'use client';

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Box, Flex, Input, Text } from '@chakra-ui/react';
import type { MacroAction } from '@/device/macros/macro';
import { webCodeToLabel } from '@/device/tables/keyboardCodes';
import { isPress, storedDelay, togglePress, typedDelay } from './editing';
import { ArrowDownIcon, ArrowUpIcon, ClockIcon, MouseButtonPicture } from './MacroIcons';

export interface TileProps {
  action: MacroAction;
  onChange: (action: MacroAction) => void;
}

const ACCENT = '#FF5019';

function TileFrame({ action, capturing, children }: { action: MacroAction; capturing?: boolean; children: ReactNode }) {
  return (
    <Box
      data-testid="action-tile"
      data-action-type={action.type}
      data-web-code={action.webCode === undefined ? undefined : String(action.webCode)}
      data-action={action.action}
      data-delay={action.delay}
      minW="72px"
      h="56px"
      px="10px"
      borderRadius="8px"
      border="1px solid"
      borderColor={capturing ? ACCENT : '#3a3d42'}
      bg={capturing ? 'rgba(221,107,32,.15)' : '#2b2d31'}
      display="flex"
      alignItems="center"
      justifyContent="center"
      color="white"
      fontSize="14px"
    >
      {children}
    </Box>
  );
}

/** Press shows a down arrow below the tile, release an up arrow above it; a click switches. */
function PressArrow({ action, onChange, children }: TileProps & { children: ReactNode }) {
  const press = isPress(action);
  const arrow = (
    <Box
      as="span"
      data-testid="press-arrow"
      role="button"
      aria-label={press ? 'press' : 'release'}
      cursor="pointer"
      color={ACCENT}
      h="16px"
      lineHeight="16px"
      onClick={() => onChange(togglePress(action))}
    >
      {press ? <ArrowDownIcon boxSize="14px" /> : <ArrowUpIcon boxSize="14px" />}
    </Box>
  );
  return (
    <Flex direction="column" align="center">
      {press ? <Box h="16px" /> : arrow}
      {children}
      {press ? arrow : <Box h="16px" />}
    </Flex>
  );
}

export function KeyActionTile({ action, onChange }: TileProps) {
  const [capturing, setCapturing] = useState(action.webCode === '');
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (capturing) ref.current?.focus();
  }, [capturing]);
  const label = typeof action.webCode === 'string' ? webCodeToLabel(action.webCode) : '';
  return (
    <PressArrow action={action} onChange={onChange}>
      <Box
        ref={ref}
        tabIndex={0}
        outline="none"
        onClick={() => setCapturing(true)}
        onBlur={() => setCapturing(false)}
        onKeyDown={(event) => {
          if (!capturing) return;
          event.preventDefault();
          // The code as the key reports it; the recorder's Shift substitution is not wanted here.
          onChange({ ...action, webCode: event.code });
          setCapturing(false);
        }}
      >
        <TileFrame action={action} capturing={capturing}>
          <Text cursor="pointer" whiteSpace="nowrap">
            {label}
          </Text>
        </TileFrame>
      </Box>
    </PressArrow>
  );
}

export function MouseActionTile({ action, onChange }: TileProps) {
  const [capturing, setCapturing] = useState(action.webCode === '');
  const button = action.webCode === '' || action.webCode === undefined ? undefined : Number(action.webCode);
  return (
    <PressArrow action={action} onChange={onChange}>
      <TileFrame action={action} capturing={capturing}>
        <Box
          data-testid="mouse-picture-button"
          cursor="pointer"
          onContextMenu={(event) => event.preventDefault()}
          onMouseDown={(event) => {
            if (!capturing) return;
            event.preventDefault();
            onChange({ ...action, webCode: event.button });
            setCapturing(false);
          }}
          onClick={() => {
            if (!capturing) setCapturing(true);
          }}
        >
          <MouseButtonPicture button={button} opacity={capturing ? 1 : 0.7} />
        </Box>
      </TileFrame>
    </PressArrow>
  );
}

export function DelayActionTile({ action, onChange }: TileProps) {
  const [field, setField] = useState<number | '' | undefined>(action.delay === 0 ? '' : undefined);
  const editing = field !== undefined;
  const close = () => {
    onChange({ ...action, delay: storedDelay(field ?? '') });
    setField(undefined);
  };
  return (
    <Flex direction="column" align="center">
      <Box h="16px" />
      <TileFrame action={action} capturing={editing}>
        <ClockIcon boxSize="16px" mr="6px" color="#d7dee3" />
        {editing ? (
          <Input
            data-testid="delay-input"
            autoFocus
            size="xs"
            w="64px"
            value={field}
            onFocus={(event) => event.target.select()}
            onChange={(event) => setField(typedDelay(event.target.value))}
            onBlur={close}
            onKeyDown={(event) => {
              if (event.key === 'Enter') close();
            }}
          />
        ) : (
          <Text cursor="pointer" whiteSpace="nowrap" data-testid="delay-text" onClick={() => setField(action.delay ?? '')}>
            {action.delay}ms
          </Text>
        )}
      </TileFrame>
      <Box h="16px" />
    </Flex>
  );
}
