// Keeps the engine's context menu (Back, Reload, Open Link) from being asked for at all: after
// the page's own listeners saw the event (this one is added first, on the window, in the bubble
// phase), its default is prevented. Asking the engine and refusing it in the host would cost the
// page the right button's next mouseup.
(function () {
  'use strict';
  window.addEventListener('contextmenu', function (event) { event.preventDefault(); });
})();
