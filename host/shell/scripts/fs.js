// hostApi.fs: files the user picked in a dialog of this run.
(function () {
  'use strict';
  var api = window.hostApi;
  if (!api) return;
  api.fs = Object.freeze({
    readFile: function (path) {
      return api.core.invoke('plugin:fs|read_file', { path: String(path) }).then(function (bytes) {
        return new Uint8Array(bytes);
      });
    },
    writeTextFile: function (path, data) {
      return api.core.invoke('plugin:fs|write_text_file', { path: String(path), data: String(data) });
    },
  });
})();
