import { describe, expect, it } from 'vitest';
import {
  initialSleep,
  isSwitchOn,
  neverSleepToggled,
  pollingChoices,
  sleepFromBlock,
  sleepMoved,
  sleepRefused,
  sleepReleased,
  toggledSensorFlag,
} from './performanceSettings';

describe('pollingChoices', () => {
  it('over the cable: only 1000 Hz, which is no choice', () => {
    expect(pollingChoices('有线连接')).toEqual([{ label: '1000', value: undefined }]);
  });

  it.each(['2.4G连接', 'USB', ''])('through the receiver (%j): four rates for the indices 0 to 3', (mode) => {
    expect(pollingChoices(mode)).toEqual([
      { label: '125', value: 0 },
      { label: '250', value: 1 },
      { label: '500', value: 2 },
      { label: '1000', value: 3 },
    ]);
  });
});

describe('line correction', () => {
  it.each([
    { flag: 53, on: true, toggled: 52 },
    { flag: 52, on: false, toggled: 53 },
    { flag: 0, on: false, toggled: 1 },
    { flag: 1, on: true, toggled: 0 },
    { flag: 0xff, on: true, toggled: 0xfe },
  ])('sensor_flag $flag: on $on, switched $toggled', ({ flag, on, toggled }) => {
    expect(isSwitchOn(flag, 1)).toBe(on);
    expect(toggledSensorFlag(flag, 1)).toBe(toggled);
  });

  it('a block without the field counts as all off', () => {
    expect(isSwitchOn(undefined, 1)).toBe(false);
    expect(toggledSensorFlag(undefined, 1)).toBe(1);
  });
});

describe('sleep', () => {
  it('a release at 0 ticks never-sleep, and unticking then writes 10', () => {
    const released = sleepReleased(0);
    expect(released).toEqual({ state: { value: 0, remembered: 10, never: true }, write: 0 });
    expect(neverSleepToggled(released.state, false)).toEqual({ state: { value: 10, remembered: 10, never: false }, write: 10 });
  });

  it('ticking never-sleep after a release at 25 writes 0; unticking writes 25', () => {
    const ticked = neverSleepToggled(sleepReleased(25).state, true);
    expect(ticked).toEqual({ state: { value: 0, remembered: 25, never: true }, write: 0 });
    expect(neverSleepToggled(ticked.state, false).write).toBe(25);
  });

  it('the first non-zero block time is remembered, later ones are not', () => {
    const first = sleepFromBlock(initialSleep, 30);
    expect(first).toEqual({ value: 30, remembered: 30, never: false });
    expect(sleepFromBlock(first, 45)).toEqual({ value: 45, remembered: 30, never: false });
    expect(sleepFromBlock(initialSleep, 0)).toEqual({ value: 0, remembered: 10, never: true });
  });

  it('a refused release at 40 after 25 was taken: unticking never-sleep still writes 25', () => {
    const taken = sleepReleased(25).state;
    const tried = sleepReleased(40).state;
    const refused = sleepRefused(tried, tried.remembered, taken.remembered);
    expect(neverSleepToggled(neverSleepToggled(refused, true).state, false).write).toBe(25);
    // A release remembered since the refused one keeps its time.
    const later = sleepReleased(55).state;
    expect(sleepRefused(later, tried.remembered, taken.remembered).remembered).toBe(55);
  });

  it('moving the slider to 0 shows never-sleep without changing the remembered time', () => {
    expect(sleepMoved({ value: 20, remembered: 20, never: false }, 0)).toEqual({ value: 0, remembered: 20, never: true });
  });
});
