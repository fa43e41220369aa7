import { extendTheme, type ThemeConfig } from '@chakra-ui/react';

/** The one accent colour of the UI; Chakra's `blue.500` is remapped to it as well. */
export const ACCENT = '#FF5019';

const config: ThemeConfig = {
  initialColorMode: 'dark',
  useSystemColorMode: false,
};

const colors = {
  brand: {
    50: '#f7fafc',
    100: '#edf2f7',
    200: '#e2e8f0',
    300: '#cbd5e0',
    400: '#a0aec0',
    500: '#718096',
    600: '#4a5568',
    700: '#2d3748',
    800: '#1a202c',
    900: '#171923',
  },
  deepBlue: {
    500: ACCENT,
    600: '#0052CC',
  },
  // Chakra widgets default to the blue scheme; its 500 shade is the orange accent on purpose.
  blue: {
    50: '#ebf8ff',
    100: '#bee3f8',
    200: '#90cdf4',
    300: '#63b3ed',
    400: '#4299e1',
    500: ACCENT,
    600: '#0052CC',
    700: '#2b6cb0',
    800: '#2c5282',
    900: '#2a4365',
  },
};

// Body and headings take the document's font stack, whose first family is the font the UI ships.
const fonts = { body: 'var(--ui-font-family)', heading: 'var(--ui-font-family)' };

const semanticTokens = {
  colors: {
    text: { default: 'gray.50', _dark: 'gray.50' },
    bg: { default: 'gray.800', _dark: 'gray.800' },
  },
};

const forced = (value: string) => `${value} !important`;

const styles = {
  global: {
    'html, body': { bg: 'gray.800', color: 'gray.50' },
    '*': { borderColor: 'white' },
    'div, p, h1, h2, h3, h4, h5, h6, span': { color: 'inherit' },
    '.chakra-ui-dark': { bg: 'gray.800' },
    '.chakra-checkbox__control': {
      borderColor: forced(ACCENT),
      '&[data-checked]': { bg: forced(ACCENT), borderColor: forced(ACCENT) },
    },
    '.chakra-radio__control': {
      borderColor: forced(ACCENT),
      '&[data-checked]': {
        bg: forced(ACCENT),
        borderColor: forced(ACCENT),
        '&::before': { bg: forced('white') },
      },
    },
    '.chakra-switch__track[data-checked]': { bg: forced(ACCENT) },
    '.chakra-switch__thumb': { bg: 'white' },
    'select option': {
      bg: 'gray.800',
      color: 'gray.50',
      '&:hover, &:checked': { bg: forced('orange.500'), color: 'white' },
    },
  },
};

const components = {
  Checkbox: {
    baseStyle: {
      control: {
        borderColor: ACCENT,
        _checked: {
          bg: forced(ACCENT),
          borderColor: forced(ACCENT),
          color: 'white',
          _hover: { bg: forced(ACCENT), borderColor: forced(ACCENT) },
        },
      },
    },
    defaultProps: { colorScheme: 'orange' },
  },
  Radio: {
    baseStyle: {
      control: {
        borderColor: ACCENT,
        _checked: {
          bg: forced(ACCENT),
          borderColor: forced(ACCENT),
          _hover: { borderColor: 'orange.600' },
        },
      },
    },
    defaultProps: { colorScheme: 'orange' },
  },
  Switch: {
    baseStyle: {
      track: { _checked: { bg: ACCENT } },
    },
    defaultProps: { colorScheme: 'orange' },
  },
  Select: {
    variants: {
      outline: {
        field: {
          borderColor: 'orange.500',
          _hover: { borderColor: 'orange.600' },
          _focusVisible: { borderColor: 'orange.500', boxShadow: '0 0 0 1px var(--chakra-colors-orange-500)' },
        },
        icon: { color: 'orange.500' },
      },
    },
    defaultProps: { variant: 'outline', size: 'md' },
  },
};

export const appTheme = extendTheme({ config, colors, fonts, semanticTokens, styles, components });
