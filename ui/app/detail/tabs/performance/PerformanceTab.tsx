'use client';

import { useEffect, useState, type ReactNode } from 'react';
import {
  Box,
  Checkbox,
  Flex,
  HStack,
  Radio,
  RadioGroup,
  Slider,
  SliderFilledTrack,
  SliderThumb,
  SliderTrack,
  Stack,
  Switch,
  Text,
} from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { ConfigBlock } from '@/device/commands/types';
import { useLanguage } from '@/i18n';
import { useContentAnimation } from '../../animation';
import { useSettingsWrite } from '../useSettingsWrite';
import { useSliderRelease } from '../useSliderRelease';
import {
  SLEEP_MAX_MINUTES,
  initialSleep,
  isSwitchOn,
  neverSleepToggled,
  pollingChoices,
  sensorSwitches,
  sleepFromBlock,
  sleepMoved,
  sleepRefused,
  sleepReleased,
  toggledSensorFlag,
  wakeUpChoices,
  wheelChoices,
  type Choice,
  type SleepState,
} from './performanceSettings';

const ACCENT = '#FF5019';
const FONT = '"Microsoft YaHei", sans-serif';

/** A card with title, description and its controls; it enters with the tab's content animation. */
function SettingCard({ active, title, description, testId, children }: { active: boolean; title: string; description?: string; testId: string; children: ReactNode }) {
  const { elementRef } = useContentAnimation(active);
  return (
    <Box ref={elementRef} bg="#2b2d31" p="24px" borderRadius="12px" data-testid={testId}>
      <Text color="white" fontFamily={FONT} fontSize="14px" fontWeight={700} mb="4px">
        {title}
      </Text>
      {description && (
        <Text fontSize="13px" fontWeight={400} opacity={0.7}>
          {description}
        </Text>
      )}
      <Box mt="32px">{children}</Box>
    </Box>
  );
}

/** One sensor switch: title and description on the left, the switch on the right. */
function SwitchRow({ title, description, checked, onToggle, spacious, last }: { title: string; description: string; checked: boolean; onToggle: () => void; spacious: boolean; last: boolean }) {
  return (
    <Flex
      justify="space-between"
      align="center"
      pt={spacious ? '12px' : '8px'}
      pb={spacious ? '12px' : 0}
      borderBottom={last ? undefined : '1px solid rgba(255, 255, 255, 0.1)'}
    >
      <Box>
        <Text fontSize="14px" fontWeight="bold">
          {title}
        </Text>
        <Text fontSize="13px" opacity={0.7}>
          {description}
        </Text>
      </Box>
      <Switch isChecked={checked} onChange={onToggle} aria-label={title} />
    </Flex>
  );
}

/** A row of radio buttons; a choice without a value is shown selected and changes nothing. */
function ChoiceRow({ choices, value, label, onChoose, name }: { choices: readonly Choice[]; value: number; label: (choice: Choice) => string; onChoose: (value: number) => void; name: string }) {
  const fixed = choices.length === 1 && choices[0].value === undefined;
  const selected = fixed ? 'fixed' : String(value);
  return (
    <RadioGroup name={name} value={selected} onChange={(next) => next !== 'fixed' && onChoose(Number(next))}>
      <HStack spacing="24px">
        {choices.map((choice) => (
          <Radio key={choice.label} value={choice.value === undefined ? 'fixed' : String(choice.value)}>
            <Text color="white" fontFamily={FONT} fontSize="13px" fontWeight={400}>
              {label(choice)}
            </Text>
          </Radio>
        ))}
      </HStack>
    </RadioGroup>
  );
}

/** Sleep time, wheel direction, polling rate, the sensor switch and the wake-up method. */
export function PerformanceTab({ active }: { active: boolean; title: string }) {
  const { t } = useLanguage('');
  const { connectedMouse, deviceStatus, mouseConfigInfo, mouseReportRate, connectMode } =
    useDeviceFields('connectedMouse', 'deviceStatus', 'mouseConfigInfo', 'mouseReportRate', 'connectMode');
  const write = useSettingsWrite('performance-write');

  const [sleep, setSleep] = useState<SleepState>(initialSleep);
  const [wheel, setWheel] = useState(0);
  const [polling, setPolling] = useState(3);
  const [wakeUp, setWakeUp] = useState(1);

  // Every new block (opening, a profile switch, a restore, this tab's own writes) sets the controls.
  useEffect(() => {
    if (!mouseConfigInfo) return;
    setSleep((old) => sleepFromBlock(old, Number(mouseConfigInfo.sleep_light ?? 0)));
    setPolling(Number(mouseConfigInfo.report_rate));
    setWheel(Number(mouseConfigInfo.scroll_flag));
    setWakeUp(Number(mouseConfigInfo.wakeup_flag));
  }, [mouseConfigInfo]);

  // The rate the mouse reports on its own: shown, nothing written.
  useEffect(() => {
    setPolling(mouseReportRate);
  }, [mouseReportRate]);

  const apply = (change: Partial<ConfigBlock>) => void write(change);

  const onSleepRelease = (minutes: number) => {
    const rememberedBefore = sleep.remembered;
    const { state, write: sleepLight } = sleepReleased(minutes);
    setSleep(state);
    void write({ sleep_light: sleepLight }).then((outcome) => {
      // A time the mouse refused is not the one never-sleep goes back to.
      if (outcome === 'failed') setSleep((old) => sleepRefused(old, state.remembered, rememberedBefore));
    });
  };

  const sleepSlider = useSliderRelease((position) => setSleep((old) => sleepMoved(old, position)), onSleepRelease);

  const onNeverSleep = (never: boolean) => {
    const { state, write: sleepLight } = neverSleepToggled(sleep, never);
    setSleep(state);
    apply({ sleep_light: sleepLight });
  };

  const choose = (field: 'scroll_flag' | 'report_rate' | 'wakeup_flag', set: (value: number) => void) => (value: number) => {
    set(value);
    apply({ [field]: value });
  };

  // The switches show the block's bits, whatever the language table did meanwhile.
  const sensorFlag = mouseConfigInfo?.sensor_flag;
  const toggleSensor = (bit: number) => {
    if (!deviceStatus || !connectedMouse || !mouseConfigInfo) return;
    apply({ sensor_flag: toggledSensorFlag(sensorFlag, bit) });
  };

  return (
    <Flex gap="24px" align="start" data-testid="tab-content">
      <Stack flex="1" spacing="24px" minW={0}>
        <SettingCard active={active} testId="sleep-card" title={`${t('sleepSetting')}（${t('minute')}）`} description={t('sleepTip')}>
          <Flex align="start" gap="24px">
            <Box flex="1">
              <Slider
                min={0}
                max={SLEEP_MAX_MINUTES}
                step={1}
                value={Math.min(Math.max(sleep.value, 0), SLEEP_MAX_MINUTES)}
                focusThumbOnChange={false}
                onChange={sleepSlider.onChange}
                onChangeEnd={sleepSlider.onChangeEnd}
                aria-label={t('sleepSetting')}
                data-testid="sleep-slider"
              >
                <SliderTrack>
                  <SliderFilledTrack bg={ACCENT} />
                </SliderTrack>
                <SliderThumb boxSize="16px" bg={ACCENT} />
              </Slider>
              <Text color="white" fontSize="14px" data-testid="sleep-value">
                {sleep.value} {t('minute')}
              </Text>
            </Box>
            <Checkbox isChecked={sleep.never} onChange={(event) => onNeverSleep(event.target.checked)} data-testid="never-sleep">
              <Text color="white" fontFamily={FONT} fontSize="13px">
                {t('neverSleep')}
              </Text>
            </Checkbox>
          </Flex>
        </SettingCard>

        <SettingCard active={active} testId="wheel-card" title={t('rollerDirection')} description={t('rollerDirectionTip')}>
          <ChoiceRow name="wheel" choices={wheelChoices} value={wheel} label={(c) => t(c.label)} onChoose={choose('scroll_flag', setWheel)} />
        </SettingCard>

        <SettingCard active={active} testId="polling-card" title={`${t('pollingRateSetting')}（Hz）`} description={t('pollingTip')}>
          <ChoiceRow name="polling" choices={pollingChoices(connectMode)} value={polling} label={(c) => c.label} onChoose={choose('report_rate', setPolling)} />
        </SettingCard>
      </Stack>

      <Stack flex="1" spacing="24px" minW={0}>
        <SettingCard active={active} testId="sensor-card" title={t('sensorSetting')}>
          {sensorSwitches.map((sensor, i) => (
            <SwitchRow
              key={sensor.name}
              title={t(sensor.name)}
              description={t(sensor.tips)}
              checked={isSwitchOn(sensorFlag, sensor.value)}
              onToggle={() => toggleSensor(sensor.value)}
              spacious={sensorSwitches.length > 1}
              last={i === sensorSwitches.length - 1}
            />
          ))}
        </SettingCard>

        <SettingCard active={active} testId="wakeup-card" title={t('wakeUp')} description={t('wakeUpTip')}>
          <ChoiceRow name="wakeup" choices={wakeUpChoices} value={wakeUp} label={(c) => t(c.label)} onChoose={choose('wakeup_flag', setWakeUp)} />
        </SettingCard>
      </Stack>
    </Flex>
  );
}

export default PerformanceTab;
