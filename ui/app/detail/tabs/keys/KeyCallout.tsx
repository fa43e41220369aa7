'use client';

import type { CSSProperties, DragEvent } from 'react';
import { Box, Button } from '@chakra-ui/react';
import type { KeyLayout } from '@/device/tables/types';

const ACCENT = '#FF5019';
const IDLE = '#d7dee3';

const px = (value: number | null | undefined) => (value === null || value === undefined ? undefined : `${value}px`);

interface KeyCalloutProps {
  position: number;
  layout: KeyLayout;
  label: string;
  selected: boolean;
  /** False for the wheel of the ten-button view: lines and dot only. */
  withBox: boolean;
  /** The binding differs from the default, so resting on the box offers a restore. */
  restorable: boolean;
  menuOpen: boolean;
  restoreText: string;
  onHover: (position: number | undefined) => void;
  onSelect: (position: number) => void;
  onDropPayload: (position: number, payload: string) => void;
  onRestore: (position: number) => void;
}

/** One button of the picture: its box, the two leader lines and the dot on the mouse. */
export function KeyCallout(props: KeyCalloutProps) {
  const { position, layout, label, selected, withBox, restorable, menuOpen, restoreText } = props;
  const colour = selected ? ACCENT : IDLE;
  const line: CSSProperties = { position: 'absolute', height: '1px', background: colour, pointerEvents: 'none' };

  const acceptDrag = (event: DragEvent) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    props.onDropPayload(position, event.dataTransfer.getData('keyCode'));
  };

  // Plain elements with inline positions: every callout has its own offsets, and as style props
  // each offset became a style rule of its own, made and inserted while the key tab first draws.
  return (
    <>
      {withBox && (
        <div
          style={{ position: 'absolute', left: px(layout.keyLeft), right: px(layout.keyRight), top: px(layout.keyTop), zIndex: menuOpen ? 2 : 1 }}
          onMouseEnter={() => props.onHover(restorable ? position : undefined)}
          onMouseLeave={() => props.onHover(undefined)}
        >
          <button
            type="button"
            data-testid="key-box"
            data-position={position}
            data-selected={selected || undefined}
            className={selected ? 'common-key key-actived' : 'common-key'}
            style={{ color: '#fff', paddingInline: '16px', whiteSpace: 'nowrap', overflow: 'hidden', display: 'block' }}
            draggable={false}
            onClick={() => props.onSelect(position)}
            onDragEnter={acceptDrag}
            onDragOver={acceptDrag}
            onDrop={drop}
          >
            {label}
          </button>
          {menuOpen && (
            <Box position="absolute" top="100%" left={0} w="120px" pt="4px" data-testid="key-menu">
              <Button
                variant="ghost"
                w="100%"
                h="auto"
                py="4px"
                px="8px"
                borderRadius="4px"
                fontSize="14px"
                fontWeight={400}
                color="white"
                opacity={0.6}
                bg="#2b2d31"
                _hover={{ bg: '#0066ee', opacity: 1 }}
                onClick={(event) => {
                  event.stopPropagation();
                  props.onRestore(position);
                }}
              >
                {restoreText}
              </Button>
            </Box>
          )}
        </div>
      )}
      <div style={{ ...line, left: px(layout.line1Left), top: px(layout.line1Top), width: px(layout.line1Width) }} />
      <div style={{ ...line, left: px(layout.line2Left), top: px(layout.line2Top), width: px(layout.line2Width), transform: `rotate(${layout.line2Rotate}deg)` }} />
      <div
        className="common-dian"
        style={{ position: 'absolute', left: px(layout.keyDotLeft), top: px(layout.keyDotTop), background: colour, pointerEvents: 'none' }}
      />
    </>
  );
}
