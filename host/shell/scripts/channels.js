// The host channels of the shell's own scripts: window.__hostChannel(name) gives a function that
// posts a message to the host's handler `name` and returns the promise of its answer. Each
// message goes out as {key, url, body}: the view's page key and the address of this document,
// both taken here before any page script runs, so the host can tell this page from frames of
// other origins (which may post to the handlers, but know neither). Injected as
// `(function (config) { ... })(config)`, first of all scripts, into the top frame only.
(function (config) {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__hostChannel')) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var key = String(config.key);
  var url = String(window.location.href);
  var channels = Object.create(null);
  config.channels.forEach(function (name) {
    var handler = handlers && handlers[name];
    if (!handler || typeof handler.postMessage !== 'function') return;
    var post = handler.postMessage.bind(handler);
    channels[name] = function (body) {
      return post({ key: key, url: url, body: body });
    };
  });
  Object.defineProperty(window, '__hostChannel', {
    value: function (name) {
      return Object.prototype.hasOwnProperty.call(channels, name) ? channels[name] : null;
    },
    writable: false,
    enumerable: false,
    configurable: false,
  });
})
