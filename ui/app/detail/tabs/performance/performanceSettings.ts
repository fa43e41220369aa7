/**
 * The performance tab's choices and its sleep rules, without React: which polling rates a
 * connection offers, how the sleep slider and never-sleep box move together, and the sensor
 * switches as bits of `sensor_flag`.
 */
import { CONNECT_MODE_CABLE } from '@/device/commands/types';

export interface Choice {
  label: string;
  /** The block value; none for a choice that is only shown. */
  value: number | undefined;
}

/** Polling-rate index 0..3 and its rate in Hz. */
export const POLLING_RATES_HZ = [125, 250, 500, 1000] as const;

/**
 * The receiver offers every rate; over the cable the mouse always polls at 1000 Hz, so the one
 * rate shown there is no choice and choosing it writes nothing.
 */
export function pollingChoices(connectMode: string): Choice[] {
  if (connectMode === CONNECT_MODE_CABLE) return [{ label: '1000', value: undefined }];
  return POLLING_RATES_HZ.map((hz, index) => ({ label: String(hz), value: index }));
}

/** Wheel directions and wake-up methods, labels as locale keys. */
export const wheelChoices: readonly Choice[] = [
  { label: 'forwardDirection', value: 0 },
  { label: 'reverseDirection', value: 1 },
];
export const wakeUpChoices: readonly Choice[] = [{ label: 'clickWakeUp', value: 0 }];

export interface SensorSwitch {
  name: string;
  tips: string;
  /** Its bit in `sensor_flag`. */
  value: number;
}
export const sensorSwitches: readonly SensorSwitch[] = [{ name: 'lineCorrection', tips: 'lineCorrectionTip', value: 1 }];

export const isSwitchOn = (sensorFlag: number | undefined, bit: number): boolean => ((sensorFlag ?? 0) & bit) !== 0;

/** `sensor_flag` with only this switch's bit flipped: the bits of no switch stay as the mouse has them. */
export const toggledSensorFlag = (sensorFlag: number | undefined, bit: number): number => ((sensorFlag ?? 0) ^ bit) & 0xff;

export const SLEEP_MAX_MINUTES = 100;
const SLEEP_REMEMBERED_START = 10;

export interface SleepState {
  /** Minutes under the slider. */
  value: number;
  /** What unticking never-sleep goes back to. */
  remembered: number;
  never: boolean;
}

export const initialSleep: SleepState = { value: 10, remembered: SLEEP_REMEMBERED_START, never: false };

/** A new block's sleep time. The remembered time takes the first non-zero one while it still holds its start value. */
export function sleepFromBlock(state: SleepState, sleepLight: number): SleepState {
  const remembered = state.remembered === SLEEP_REMEMBERED_START && sleepLight !== 0 ? sleepLight : state.remembered;
  return { value: sleepLight, remembered, never: sleepLight === 0 };
}

/** The slider moving: nothing is written yet. */
export const sleepMoved = (state: SleepState, position: number): SleepState => ({ ...state, value: position, never: position === 0 });

/** The slider let go at `minutes`: the time to write. */
export function sleepReleased(minutes: number): { state: SleepState; write: number } {
  return {
    state: { value: minutes, remembered: minutes === 0 ? SLEEP_REMEMBERED_START : minutes, never: minutes === 0 },
    write: minutes,
  };
}

/**
 * The mouse did not take a released time: unticking never-sleep goes back to what was
 * remembered before it, unless a later release has been remembered since.
 */
export function sleepRefused(state: SleepState, triedRemembered: number, rememberedBefore: number): SleepState {
  return state.remembered === triedRemembered ? { ...state, remembered: rememberedBefore } : state;
}

/** Never-sleep ticked or unticked: 0, or back to the remembered time. */
export function neverSleepToggled(state: SleepState, never: boolean): { state: SleepState; write: number } {
  const write = never ? 0 : state.remembered;
  return { state: { ...state, never, value: write }, write };
}
