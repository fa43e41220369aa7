/** How long the page waits for its faces before it shows itself anyway. */
export const FONT_WAIT_MS = 1500;

/**
 * Runs in the head, before the body is parsed. The UI's faces (globals.css) are preloaded, but
 * on a loaded machine the first frame can still be painted before they are ready, and their
 * `font-display: block` then leaves every label blank in it. So the body stays transparent (the
 * window's own dark colour shows) until both main faces have loaded, failed, or FONT_WAIT_MS has
 * passed: the first frame with the page in it carries its texts. Opacity rather than visibility,
 * because entering elements set their own visibility.
 */
export const fontsBootScript = `(function(){var root=document.documentElement;root.classList.add('fonts-pending');
var show=function(){root.classList.remove('fonts-pending');};setTimeout(show,${FONT_WAIT_MS});
try{Promise.all([document.fonts.load('400 1em "Microsoft YaHei"','\\u5b57'),document.fonts.load('700 1em "Microsoft YaHei"','\\u5b57')]).then(show,show);}catch(e){show();}})();`;
