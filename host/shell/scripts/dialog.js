// hostApi.dialog: native open and save dialogs. Each resolves with the picked path(s) or null.
(function () {
  'use strict';
  var api = window.hostApi;
  if (!api) return;
  api.dialog = Object.freeze({
    open: function (options) {
      return api.core.invoke('plugin:dialog|open', { options: options || {} });
    },
    save: function (options) {
      return api.core.invoke('plugin:dialog|save', { options: options || {} });
    },
  });
})();
