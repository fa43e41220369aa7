import { createIcon } from '@chakra-ui/react';

const stroke = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.6, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

export const PlusIcon = createIcon({ displayName: 'PlusIcon', viewBox: '0 0 16 16', path: <path d="M8 3v10M3 8h10" {...stroke} /> });
export const EditIcon = createIcon({
  displayName: 'EditIcon',
  viewBox: '0 0 16 16',
  path: <path d="M10.5 2.5l3 3L6 13H3v-3l7.5-7.5z" {...stroke} />,
});
export const BinIcon = createIcon({
  displayName: 'BinIcon',
  viewBox: '0 0 16 16',
  path: <path d="M2.5 4h11M6 4V2.5h4V4M4 4l.7 9.5h6.6L12 4M6.5 6.5v5M9.5 6.5v5" {...stroke} />,
});
export const CloseIcon = createIcon({ displayName: 'CloseIcon', viewBox: '0 0 16 16', path: <path d="M4 4l8 8M12 4l-8 8" {...stroke} /> });
export const CheckIcon = createIcon({ displayName: 'CheckIcon', viewBox: '0 0 16 16', path: <path d="M3 8.5l3.2 3L13 4.5" {...stroke} /> });
export const ClockIcon = createIcon({
  displayName: 'ClockIcon',
  viewBox: '0 0 16 16',
  path: (
    <g {...stroke}>
      <circle cx="8" cy="8" r="6" />
      <path d="M8 4.5V8l2.5 1.5" />
    </g>
  ),
});
export const ArrowDownIcon = createIcon({ displayName: 'ArrowDownIcon', viewBox: '0 0 16 16', path: <path d="M3 5h10L8 12z" fill="currentColor" /> });
export const ArrowUpIcon = createIcon({ displayName: 'ArrowUpIcon', viewBox: '0 0 16 16', path: <path d="M3 11h10L8 4z" fill="currentColor" /> });

/** Type 2: a circling arrow with a pointer. */
const CycleHoldIcon = createIcon({
  displayName: 'CycleHoldIcon',
  viewBox: '0 0 24 24',
  path: (
    <g {...stroke}>
      <path d="M19 12a7 7 0 1 1-2.1-5" />
      <path d="M17 3v4h-4" />
      <path d="M11 10v7l2-2 1.5 3 1.2-.6-1.5-3H17z" />
    </g>
  ),
});
/** Type 4: a switch. */
const SwitchIcon = createIcon({
  displayName: 'SwitchIcon',
  viewBox: '0 0 24 24',
  path: (
    <g {...stroke}>
      <rect x="3" y="8" width="18" height="8" rx="4" />
      <circle cx="16" cy="12" r="2.5" />
    </g>
  ),
});
/** Type 3: two overlapping squares. */
const OtherKeyIcon = createIcon({
  displayName: 'OtherKeyIcon',
  viewBox: '0 0 24 24',
  path: (
    <g {...stroke}>
      <rect x="4" y="4" width="11" height="11" rx="2" />
      <rect x="9" y="9" width="11" height="11" rx="2" />
    </g>
  ),
});
/** Type 0: a "1" between turning arrows. */
const OnceIcon = createIcon({
  displayName: 'OnceIcon',
  viewBox: '0 0 24 24',
  path: (
    <g {...stroke}>
      <path d="M5 9a7.5 7.5 0 0 1 13-1.5M19 15a7.5 7.5 0 0 1-13 1.5" />
      <path d="M18 4v3.5h-3.5M6 20v-3.5h3.5" />
      <path d="M11 10l1.5-1v6" />
    </g>
  ),
});

export const macroTypeIcons = { 2: CycleHoldIcon, 4: SwitchIcon, 3: OtherKeyIcon, 0: OnceIcon } as const;

/** A mouse seen from above with one part lit: the button a mouse action plays. */
export function MouseButtonPicture({ button, opacity }: { button: number | undefined; opacity: number }) {
  const lit = '#FF5019';
  const dim = '#5b5f66';
  const fill = (b: number) => (button === b ? lit : dim);
  return (
    <svg width="36" height="48" viewBox="0 0 36 48" style={{ opacity }} aria-hidden>
      <path d="M18 2C8 2 3 10 3 20v10c0 9 6 16 15 16s15-7 15-16V20C33 10 28 2 18 2z" fill="#2b2d31" stroke="#d7dee3" strokeWidth="1" />
      <path d="M17 2.2C8.5 2.8 3.5 10 3.5 19.5H17z" fill={fill(0)} />
      <path d="M19 2.2c8.5.6 13.5 7.8 13.5 17.3H19z" fill={fill(2)} />
      <rect x="16" y="7" width="4" height="9" rx="2" fill={fill(1)} stroke="#d7dee3" strokeWidth="0.6" />
      <rect x="1" y="22" width="3" height="5" rx="1" fill={fill(4)} />
      <rect x="1" y="28.5" width="3" height="5" rx="1" fill={fill(3)} />
    </svg>
  );
}
