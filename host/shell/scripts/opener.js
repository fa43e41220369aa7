// hostApi.opener: opens a URL with the desktop's default program.
(function () {
  'use strict';
  var api = window.hostApi;
  if (!api) return;
  api.opener = Object.freeze({
    openUrl: function (url) {
      return api.core.invoke('plugin:opener|open_url', { url: String(url) });
    },
  });
})();
