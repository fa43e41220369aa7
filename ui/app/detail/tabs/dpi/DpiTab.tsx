'use client';

import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import {
  Box,
  Button,
  Flex,
  HStack,
  Input,
  Radio,
  RadioGroup,
  Slider,
  SliderFilledTrack,
  SliderMark,
  SliderThumb,
  SliderTrack,
  Text,
  VStack,
  createIcon,
} from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { useLanguage } from '@/i18n';
import type { DpiConfig } from '@/device/tables/types';
import { useContentAnimation } from '../../animation';
import { PAGE_BACKGROUND } from '../../frame/pageBackground';
import { useSettingsWrite } from '../useSettingsWrite';
import { useSliderRelease } from '../useSliderRelease';
import {
  blockChangeOf,
  builtinDpiConfig,
  commitDpi,
  defaultView,
  dpiBounds,
  followMouseLevel,
  initialDpiView,
  parseDpiText,
  selectLevel,
  viewFromBlock,
  withSliderMarks,
  type DpiChange,
  type DpiView,
} from './dpiLevels';
import { over, readableOnDark } from './readableColor';

const NO_LEVEL_COLOR = '#0066FF';
const SLIDER_WIDTH = 600;

const RestoreIcon = createIcon({
  displayName: 'RestoreIcon',
  viewBox: '0 0 20 20',
  path: (
    <g fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
      <path d="M16 10a6 6 0 0 1-10.6 3.8M4 10a6 6 0 0 1 10.6-3.8" />
      <path d="M15 2.5v3.8h-3.8M5 17.5v-3.8h3.8" />
    </g>
  ),
});

/**
 * The DPI levels side by side: pick the current one, change its value by field or slider,
 * restore the model's levels. Every change is written at once as the whole settings block.
 */
export function DpiTab({ active }: { active: boolean; title: string }) {
  const { t } = useLanguage('');
  const { elementRef } = useContentAnimation(active);
  const { connectedMouse, mouseConfigInfo, mouseDPIInfo, mouseDPIGroups, mouseDpi, dpiSyncData, setDpiSyncData, profileIndex } = useDeviceFields(
    'connectedMouse', 'mouseConfigInfo', 'mouseDPIInfo', 'mouseDPIGroups', 'mouseDpi', 'dpiSyncData', 'setDpiSyncData', 'profileIndex',
  );
  const write = useSettingsWrite('dpi-write');

  const [range, setRange] = useState<DpiConfig>(builtinDpiConfig);
  const [view, setView] = useState<DpiView>(initialDpiView);
  const [fieldText, setFieldText] = useState(String(view.value));
  // The newest view, so that changes in quick succession build on each other.
  const latest = useRef(view);
  const change = useCallback((next: (old: DpiView) => DpiView): DpiView => {
    const result = next(latest.current);
    latest.current = result;
    setView(result);
    setFieldText(String(result.value));
    return result;
  }, []);

  const send = async (next: DpiView, kind: DpiChange) => {
    const outcome = await write(blockChangeOf(next, kind));
    if (outcome === 'skipped') {
      console.log(connectedMouse ? 'mouseConfigInfo is null, updateMouseConfigData skipped.' : 'connectedMouse is null, updateMouseConfigData skipped.');
    }
  };

  // The model's levels and range; a block already there keeps the values it holds.
  useEffect(() => {
    if (!mouseDPIInfo) return;
    setRange(withSliderMarks(mouseDPIInfo));
    change((old) => {
      const withModel = { ...old, levels: mouseDPIGroups.map((l) => ({ ...l })) };
      return mouseConfigInfo ? viewFromBlock(withModel, mouseConfigInfo) : withModel;
    });
    // Only a new model replaces the levels (the block read here is the one shown now); later
    // blocks are followed by the effects below.
  }, [mouseDPIInfo, mouseDPIGroups, change]);

  // The DPI button on the mouse moved the level: shown, nothing written.
  useEffect(() => {
    change((old) => followMouseLevel(old, mouseDpi));
  }, [mouseDpi, change]);

  // A new block to take the levels from (opening, a profile switch, a restore, a refused write).
  useEffect(() => {
    if (!mouseConfigInfo || !dpiSyncData) return;
    change((old) => viewFromBlock(old, mouseConfigInfo));
    setDpiSyncData(false);
  }, [mouseConfigInfo, dpiSyncData, setDpiSyncData, change]);

  useEffect(() => {
    setDpiSyncData(true);
  }, [profileIndex, setDpiSyncData]);

  const select = (position: number) => void send(change((old) => selectLevel(old, position)), 'select');

  const commit = (value: number | undefined) => {
    // An empty or unreadable field is no value: it shows the level's value again and nothing is sent.
    if (value === undefined) {
      change((old) => ({ ...old, value: old.levels[old.selected]?.dpiValue ?? old.value }));
      return;
    }
    void send(change((old) => commitDpi(old, value, range)), 'commit');
  };

  const commitField = () => commit(parseDpiText(fieldText));
  const onFieldKeyUp = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') commitField();
  };

  const slider = useSliderRelease(
    (position) => change((old) => ({ ...old, value: Math.max(position, dpiBounds(range).min) })),
    (position) => commit(position),
  );

  const restore = () => {
    if (!mouseDPIGroups?.length) {
      console.warn('mouseDPIGroups is empty or not loaded, cannot reset to defaults.');
      return;
    }
    if (!mouseDPIInfo) {
      console.warn('mouseDPIInfo is not loaded, cannot reset to defaults.');
      return;
    }
    const next = change(() => defaultView(mouseDPIGroups, mouseDPIInfo));
    if (!mouseConfigInfo) {
      console.warn('mouseConfigInfo is null, cannot update device settings on reset.');
      return;
    }
    void send(next, 'restore');
  };

  const { min, max } = dpiBounds(range);
  const shown = view.levels.slice(0, view.count);
  const selectedColor = view.levels[view.selected]?.dpiColor ?? NO_LEVEL_COLOR;
  const marks = range.sliderMarks?.length && range.min && range.max ? range.sliderMarks : [];

  return (
    <Flex ref={elementRef} direction="column" justify="space-between" gap="32px" h="100%" minH="480px" py="8px" data-testid="tab-content">
      <Flex justify="flex-end">
        <Button
          variant="outline"
          minW="160px"
          h="36px"
          fontWeight="normal"
          leftIcon={<RestoreIcon boxSize="18px" />}
          onClick={restore}
          data-testid="dpi-restore"
        >
          {t('restDefaultSetting')}
        </Button>
      </Flex>

      {shown.length === 0 ? (
        <Text textAlign="center" color="white">
          No DPI groups available.
        </Text>
      ) : (
        <RadioGroup value={String(view.selected)} onChange={(value) => select(Number(value))}>
          <HStack spacing="16px" justify="center" align="start">
            {shown.map((level, position) => {
              const selected = position === view.selected;
              return (
                <VStack key={level.key} spacing="8px" data-testid="dpi-level" data-selected={selected || undefined}>
                  <Radio value={String(position)} aria-label={`DPI ${position + 1}`}>
                    {selected ? (
                      // Some level colours (pure red, blue, purple) are too dark to read as text here.
                      <Text fontSize="16px" fontWeight={500} lineHeight="20px" color={readableOnDark(level.dpiColor, PAGE_BACKGROUND)}>
                        {t('currentDpi')}
                      </Text>
                    ) : (
                      <Box h="20px" />
                    )}
                  </Radio>
                  <Flex
                    w="112px"
                    h="50px"
                    align="center"
                    bg={level.dpiBgColor}
                    borderRadius="md"
                    borderWidth="1px"
                    borderStyle="solid"
                    borderColor={selected ? level.dpiColor : 'transparent'}
                  >
                    <Input
                      variant="unstyled"
                      inputMode="numeric"
                      textAlign="center"
                      // The value reads on its tinted box as the label does on the page.
                      color={readableOnDark(level.dpiColor, over(level.dpiBgColor, PAGE_BACKGROUND))}
                      fontSize={selected ? '16px' : '14px'}
                      fontWeight={selected ? 'bold' : 'normal'}
                      readOnly={!selected}
                      value={selected ? fieldText : String(level.dpiValue)}
                      onChange={(event) => selected && setFieldText(event.target.value)}
                      onKeyUp={onFieldKeyUp}
                      onBlur={commitField}
                      data-testid="dpi-field"
                    />
                  </Flex>
                </VStack>
              );
            })}
          </HStack>
        </RadioGroup>
      )}

      <VStack spacing="24px">
        <HStack spacing="24px" align="center">
          <Text color="white">{t('slow')}</Text>
          <Box w={`${SLIDER_WIDTH}px`} pt="36px">
            <Slider
              min={min}
              max={max}
              value={Math.min(Math.max(view.value, min), max)}
              focusThumbOnChange={false}
              onChange={slider.onChange}
              onChangeEnd={slider.onChangeEnd}
              h="30px"
              aria-label="DPI"
              data-testid="dpi-slider"
            >
              {marks.map((mark) => (
                <SliderMark key={mark} value={mark} top="-34px" transform="translateX(-50%)" pointerEvents="none">
                  <VStack spacing="4px">
                    <Text fontSize="14px" lineHeight="14px" color="white">
                      {mark}
                    </Text>
                    <Box w="4px" h="4px" borderRadius="full" bg="white" opacity={0.4} />
                  </VStack>
                </SliderMark>
              ))}
              <SliderTrack h="24px" borderRadius="full" bg="#e0e0e0">
                <SliderFilledTrack bg={selectedColor} />
              </SliderTrack>
              <SliderThumb boxSize="24px" bg="white" boxShadow="0 1px 4px rgba(0, 0, 0, 0.35)" />
            </Slider>
          </Box>
          <Text color="white">{t('fast')}</Text>
        </HStack>
        <Text textAlign="center" color="white" fontSize="sm">
          Tips：{t('dpiTips')}
        </Text>
      </VStack>
    </Flex>
  );
}

export default DpiTab;
