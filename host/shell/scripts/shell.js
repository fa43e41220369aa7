// hostApi.shell: opens an http, https or mailto URL with the desktop's default program.
(function () {
  'use strict';
  var api = window.hostApi;
  if (!api) return;
  api.shell = Object.freeze({
    open: function (path) {
      return api.core.invoke('plugin:shell|open', { path: String(path) });
    },
  });
})();
