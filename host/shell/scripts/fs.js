// hostApi.fs: files the user picked in a dialog of this run.
(function () {
  'use strict';
  var api = window.hostApi;
  if (!api) return;
  api.fs = Object.freeze({
    readFile: function (path) {
      // The host answers with base64 text (cheaper to carry than a list of numbers).
      return api.core.invoke('plugin:fs|read_file', { path: String(path) }).then(function (text) {
        var binary = atob(text);
        var bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
      });
    },
    writeTextFile: function (path, data) {
      return api.core.invoke('plugin:fs|write_text_file', { path: String(path), data: String(data) });
    },
  });
})();
