/** The device page's background: its frame paints it, and the DPI tab picks text colours that read on it. */
export const PAGE_BACKGROUND = '#211a31';
