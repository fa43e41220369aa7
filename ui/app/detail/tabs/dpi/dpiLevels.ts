/**
 * What the DPI tab shows and writes, without React: the levels with their values, how many of
 * them are in use, the selected one and the value under the slider. Every transition gives a
 * new view; the tab writes the block change that goes with it.
 */
import { DPI_FIELDS, type ConfigBlock } from '@/device/commands/types';
import type { DpiConfig, DpiLevel } from '@/device/tables/types';

/** The value shown when the selected level does not exist. */
export const FALLBACK_DPI = 800;
const FALLBACK_RANGE = { min: 200, max: 12000 } as const;

const level = (position: number, dpiValue: number, dpiColor: string): DpiLevel => ({
  key: String(position),
  dpiIndex: position,
  dpiValue,
  dpiColor,
  dpiBgColor: `${dpiColor}1a`,
});

/** What the tab shows before the device context supplies the model's levels. */
export const builtinDpiLevels: readonly DpiLevel[] = [
  level(0, 800, '#ea5e56'),
  level(1, 1600, '#32aa70'),
  level(2, 2400, '#0066ff'),
  level(3, 3200, '#00DDE4'),
  level(4, 5000, '#f59c25'),
  level(5, 12000, '#CC00FF'),
];

/** Marks under the slider for a sensor range. */
export function sliderMarksFor(min: number, max: number): number[] {
  if (max <= 12000) return [200, ...Array.from({ length: 12 }, (_, k) => 1000 * (k + 1))];
  const marks = [min];
  const steps = Math.ceil((max - min) / 4000) - 1;
  for (let k = 1; k <= steps; k++) marks.push(Math.round(min + 4000 * k));
  if (marks[marks.length - 1] !== max) marks.push(max);
  return marks;
}

export const builtinDpiConfig: DpiConfig = {
  min: 200,
  max: 12000,
  defaultCount: 6,
  defaultSelected: 2,
  sliderMarks: sliderMarksFor(200, 12000),
};

/** The model's range, with marks made for it when it brings none. */
export function withSliderMarks(config: DpiConfig): DpiConfig {
  if (config.sliderMarks?.length) return config;
  return { ...config, sliderMarks: sliderMarksFor(config.min, config.max) };
}

/** Bounds of the fields and the slider; a range of 0 or none means the sensor's usual one. */
export function dpiBounds(config: Pick<DpiConfig, 'min' | 'max'>): { min: number; max: number } {
  return { min: config.min || FALLBACK_RANGE.min, max: config.max || FALLBACK_RANGE.max };
}

export interface DpiView {
  levels: DpiLevel[];
  /** Levels shown and in use, from position 0. */
  count: number;
  /** Position of the selected level; always below `count` once a block or a commit set it. */
  selected: number;
  /** The value under the slider and in the selected level's field. */
  value: number;
}

export const initialDpiView = (): DpiView => ({
  levels: builtinDpiLevels.map((l) => ({ ...l })),
  count: 6,
  selected: 2,
  value: 2400,
});

const valueAt = (levels: readonly DpiLevel[], position: number) => levels[position]?.dpiValue ?? FALLBACK_DPI;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/**
 * The number a field's text stands for: a plain decimal number, rounded to a whole DPI.
 * Empty or anything else gives none, so it never becomes a value for the mouse.
 */
export function parseDpiText(text: string): number | undefined {
  const trimmed = text.trim();
  if (!/^-?\d+(\.\d+)?$/.test(trimmed)) return undefined;
  return Math.round(Number(trimmed));
}

/** The selected level's value goes to `value`, clamped to the sensor's range, and the levels in use are sorted again. */
export function commitDpi(view: DpiView, value: number, config: Pick<DpiConfig, 'min' | 'max'>): DpiView {
  const { min, max } = dpiBounds(config);
  const v = clamp(value, min, max);
  const count = clamp(view.count, 1, Math.max(1, view.levels.length));
  const selected = clamp(view.selected, 0, count - 1);
  const values = view.levels.map((l, i) => (i === selected ? v : l.dpiValue));
  // Only the levels in use are sorted: a hidden level never takes the committed value, so the
  // selection stays among the shown ones.
  const sorted = [...values.slice(0, count)].sort((a, b) => a - b);
  const levels = view.levels.map((l, i) => ({ ...l, dpiValue: i < count ? sorted[i] : values[i] }));
  return { levels, count, selected: sorted.indexOf(v), value: v };
}

/** Picks level `position` (one of those in use). */
export function selectLevel(view: DpiView, position: number): DpiView {
  return { ...view, selected: position, value: valueAt(view.levels, position) };
}

/** Takes values, count and selection from a settings block; a value of 0 or none keeps the level's own. */
export function viewFromBlock(view: DpiView, block: Partial<ConfigBlock>): DpiView {
  const count = clamp(Math.round(Number(block.dpi_count) || 0), 1, Math.max(1, view.levels.length));
  const selected = clamp(Math.round(Number(block.dpi_index) || 0), 0, count - 1);
  const levels = view.levels.map((l, i) => {
    const fromBlock = Number(block[DPI_FIELDS[i]]);
    return fromBlock ? { ...l, dpiValue: fromBlock } : { ...l };
  });
  return { levels, count, selected, value: valueAt(levels, selected) };
}

/** The level the mouse reports as current; a level it does not have in use leaves the view as it is. */
export function followMouseLevel(view: DpiView, mouseDpi: number): DpiView {
  if (!view.levels.length || !Number.isInteger(mouseDpi) || mouseDpi < 0 || mouseDpi >= view.count) return view;
  return selectLevel(view, mouseDpi);
}

/** The model's own levels; a count the model gives outside 1..levels keeps the selection among them. */
export function defaultView(groups: readonly DpiLevel[], config: DpiConfig): DpiView {
  const levels = groups.map((l) => ({ ...l }));
  const count = clamp(config.defaultCount, 1, levels.length);
  const selected = clamp(config.defaultSelected, 0, count - 1);
  return { levels, count, selected, value: levels[selected]?.dpiValue ?? dpiBounds(config).min };
}

/** Which user action a block change comes from: each writes only what it changes. */
export type DpiChange = 'select' | 'commit' | 'restore';

/**
 * The block change that makes the mouse hold this view: a select changes the level, a commit
 * the level and the values, and only the restore also the number of levels in use.
 */
export function blockChangeOf(view: DpiView, kind: DpiChange): Partial<ConfigBlock> {
  const change: Partial<ConfigBlock> = { dpi_index: view.selected };
  if (kind === 'select') return change;
  if (kind === 'restore') change.dpi_count = view.count;
  DPI_FIELDS.forEach((field, i) => {
    if (view.levels[i]) change[field] = view.levels[i].dpiValue;
  });
  return change;
}
