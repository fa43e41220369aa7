import { createIcon } from '@chakra-ui/react';

// 20 x 20 line icons in the tab's text colour, so a selected tab turns its icon orange too.
const line = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.6, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

export const KeyTabIcon = createIcon({
  displayName: 'KeyTabIcon',
  viewBox: '0 0 20 20',
  path: (
    <g {...line}>
      <rect x="5" y="2" width="10" height="16" rx="5" />
      <path d="M10 2v5M5 8h10" />
    </g>
  ),
});

export const DpiTabIcon = createIcon({
  displayName: 'DpiTabIcon',
  viewBox: '0 0 20 20',
  path: (
    <g {...line}>
      <path d="M3 16a7 7 0 1 1 14 0" />
      <path d="M10 16l3.5-5" />
      <circle cx="10" cy="16" r="0.8" />
    </g>
  ),
});

export const PerformanceTabIcon = createIcon({
  displayName: 'PerformanceTabIcon',
  viewBox: '0 0 20 20',
  path: (
    <g {...line}>
      <path d="M11 2L4 11h5l-1 7 7-9h-5z" />
    </g>
  ),
});

export const OtherTabIcon = createIcon({
  displayName: 'OtherTabIcon',
  viewBox: '0 0 20 20',
  path: (
    <g {...line}>
      <circle cx="10" cy="10" r="2.5" />
      <path d="M10 2v2.5M10 15.5V18M2 10h2.5M15.5 10H18M4.3 4.3l1.8 1.8M13.9 13.9l1.8 1.8M4.3 15.7l1.8-1.8M13.9 6.1l1.8-1.8" />
    </g>
  ),
});
