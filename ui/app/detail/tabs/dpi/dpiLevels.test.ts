import { describe, expect, it } from 'vitest';
import type { DpiConfig, DpiLevel } from '@/device/tables/types';
import {
  blockChangeOf,
  builtinDpiConfig,
  commitDpi,
  defaultView,
  followMouseLevel,
  initialDpiView,
  parseDpiText,
  sliderMarksFor,
  viewFromBlock,
  type DpiView,
} from './dpiLevels';

const modelLevels: DpiLevel[] = [800, 1600, 2400, 3200, 6400, 12000].map((dpiValue, i) => ({
  key: String(i),
  dpiIndex: i,
  dpiValue,
  dpiColor: '#ff0000',
  dpiBgColor: '#ff00001a',
}));
const modelConfig: DpiConfig = { min: 200, max: 12000, defaultCount: 6, defaultSelected: 1, sliderMarks: [] };

const view = (values: number[], selected: number, count = values.length): DpiView => ({
  levels: modelLevels.map((l, i) => ({ ...l, dpiValue: values[i] })),
  count,
  selected,
  value: values[selected],
});
const valuesOf = (v: DpiView) => v.levels.map((l) => l.dpiValue);

describe('parseDpiText', () => {
  it.each([
    ['1600', 1600],
    [' 900 ', 900],
    ['-5', -5],
    ['0', 0],
    ['1234.6', 1235],
    ['', undefined],
    ['   ', undefined],
    ['abc', undefined],
    ['12a', undefined],
    ['1e3', undefined],
  ])('%j reads as %j', (text, expected) => {
    expect(parseDpiText(text)).toBe(expected);
  });
});

describe('commitDpi', () => {
  const start = view([800, 1600, 2400, 3200, 6400, 12000], 1);

  it.each([
    { committed: 0, values: [200, 800, 2400, 3200, 6400, 12000], selected: 0, value: 200 },
    { committed: -5, values: [200, 800, 2400, 3200, 6400, 12000], selected: 0, value: 200 },
    { committed: 20000, values: [800, 2400, 3200, 6400, 12000, 12000], selected: 4, value: 12000 },
    { committed: 5000, values: [800, 2400, 3200, 5000, 6400, 12000], selected: 3, value: 5000 },
    // Equal to another level: the first level holding it is the selected one.
    { committed: 2400, values: [800, 2400, 2400, 3200, 6400, 12000], selected: 1, value: 2400 },
  ])('$committed gives $values with level $selected selected', ({ committed, values, selected, value }) => {
    const next = commitDpi(start, committed, modelConfig);
    expect(valuesOf(next)).toEqual(values);
    expect(next.selected).toBe(selected);
    expect(next.value).toBe(value);
    // Keys and colours stay with their positions.
    expect(next.levels.map((l) => l.key)).toEqual(['0', '1', '2', '3', '4', '5']);
  });

  it('sorts only the levels in use, so the selection stays among them', () => {
    const next = commitDpi(view([800, 1600, 2400, 3200, 6400, 12000], 0, 3), 9000, modelConfig);
    expect(valuesOf(next)).toEqual([1600, 2400, 9000, 3200, 6400, 12000]);
    expect(next.selected).toBe(2);
    expect(blockChangeOf(next, 'commit')).toMatchObject({ dpi_index: 2, dpi3_value: 9000 });
  });

  it('builds on the newest levels when commits follow each other', () => {
    const once = commitDpi(start, 5000, modelConfig);
    const twice = commitDpi(once, 100, modelConfig);
    expect(valuesOf(twice)).toEqual([200, 800, 2400, 3200, 6400, 12000]);
    expect(twice.selected).toBe(0);
  });

  it('uses the sensor range of 200 to 12000 when the model gives none', () => {
    expect(commitDpi(start, 50, { min: 0, max: 0 }).value).toBe(200);
    expect(commitDpi(start, 50000, { min: 0, max: 0 }).value).toBe(12000);
  });
});

describe('viewFromBlock', () => {
  it('takes values, count and selection; a 0 value keeps the level its own', () => {
    const next = viewFromBlock(initialDpiView(), {
      dpi_count: 4,
      dpi_index: 2,
      dpi1_value: 400,
      dpi2_value: 0,
      dpi3_value: 1000,
      dpi4_value: 2000,
      dpi5_value: 3000,
      dpi6_value: 4000,
    });
    expect(valuesOf(next)).toEqual([400, 1600, 1000, 2000, 3000, 4000]);
    expect(next).toMatchObject({ count: 4, selected: 2, value: 1000 });
  });

  it.each([
    { dpi_count: 0, dpi_index: 3, count: 1, selected: 0 },
    { dpi_count: 9, dpi_index: 7, count: 6, selected: 5 },
    { dpi_count: 3, dpi_index: 5, count: 3, selected: 2 },
    { dpi_count: 3, dpi_index: -1, count: 3, selected: 0 },
  ])('count $dpi_count and index $dpi_index keep the selection within the levels in use', ({ dpi_count, dpi_index, count, selected }) => {
    const next = viewFromBlock(initialDpiView(), { dpi_count, dpi_index });
    expect(next.count).toBe(count);
    expect(next.selected).toBe(selected);
    expect(blockChangeOf(next, 'restore').dpi_index!).toBeLessThan(blockChangeOf(next, 'restore').dpi_count!);
  });
});

describe('followMouseLevel', () => {
  it.each([
    { mouseDpi: 3, selected: 3, value: 3200 },
    { mouseDpi: 4, selected: 1, value: 1600 },
    { mouseDpi: -1, selected: 1, value: 1600 },
    { mouseDpi: 6, selected: 1, value: 1600 },
  ])('the mouse at level $mouseDpi selects $selected', ({ mouseDpi, selected, value }) => {
    const next = followMouseLevel(view([800, 1600, 2400, 3200, 6400, 12000], 1, 4), mouseDpi);
    expect(next).toMatchObject({ selected, value });
  });
});

describe('defaultView', () => {
  it('gives the model levels, count and selection, and the block change writes them', () => {
    const restored = defaultView(modelLevels, modelConfig);
    expect(restored).toMatchObject({ count: 6, selected: 1, value: 1600 });
    expect(blockChangeOf(restored, 'restore')).toEqual({
      dpi_index: 1,
      dpi_count: 6,
      dpi1_value: 800,
      dpi2_value: 1600,
      dpi3_value: 2400,
      dpi4_value: 3200,
      dpi5_value: 6400,
      dpi6_value: 12000,
    });
  });

  it('keeps a default selection beyond the levels within them', () => {
    expect(defaultView(modelLevels.slice(0, 2), { ...modelConfig, defaultSelected: 5 })).toMatchObject({ count: 2, selected: 1 });
  });
});

describe('sliderMarksFor', () => {
  it.each([
    { min: 200, max: 12000, marks: builtinDpiConfig.sliderMarks },
    { min: 100, max: 26000, marks: [100, 4100, 8100, 12100, 16100, 20100, 24100, 26000] },
    { min: 200, max: 16200, marks: [200, 4200, 8200, 12200, 16200] },
  ])('$min..$max', ({ min, max, marks }) => {
    expect(sliderMarksFor(min, max)).toEqual(marks);
  });

  it('has thirteen marks for the usual range', () => {
    expect(builtinDpiConfig.sliderMarks).toEqual([200, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000]);
  });
});

describe('blockChangeOf', () => {
  const shown = view([800, 1600, 2400, 3200, 6400, 12000], 1, 4);
  const values = { dpi1_value: 800, dpi2_value: 1600, dpi3_value: 2400, dpi4_value: 3200, dpi5_value: 6400, dpi6_value: 12000 };
  it.each([
    ['select', { dpi_index: 1 }],
    ['commit', { dpi_index: 1, ...values }],
    ['restore', { dpi_index: 1, dpi_count: 4, ...values }],
  ] as const)('a %s writes only what it changes (the number of levels only on restore)', (kind, expected) => {
    expect(blockChangeOf(shown, kind)).toEqual(expected);
  });
});
