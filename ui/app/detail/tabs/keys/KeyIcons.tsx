import { createIcon } from '@chakra-ui/react';

/** The fold chevron of a key group (points down while the group is open). */
export const ChevronIcon = createIcon({
  displayName: 'ChevronIcon',
  viewBox: '0 0 16 16',
  path: <path d="M4 6l4 4 4-4" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />,
});

/** The warning mark of the restore-all confirmation in the six-button view. */
export const WarningDiscIcon = createIcon({
  displayName: 'WarningDiscIcon',
  viewBox: '0 0 40 40',
  path: (
    <g>
      <circle cx="20" cy="20" r="20" fill="#EA5E56" />
      <rect x="18" y="9" width="4" height="15" rx="2" fill="#fff" />
      <circle cx="20" cy="30" r="2.4" fill="#fff" />
    </g>
  ),
});
