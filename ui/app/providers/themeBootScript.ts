/**
 * Runs in the head before anything else. It forces the dark mode: Chakra's colour-mode script
 * (at the start of the body) applies whatever it finds in local storage, so a stored "light"
 * must be overwritten first. If storage cannot be written, only this script ends; the
 * attribute is already set.
 */
export const themeBootScript = `(function(){document.documentElement.setAttribute('data-theme','dark');localStorage.setItem('chakra-ui-color-mode','dark');})();`;
