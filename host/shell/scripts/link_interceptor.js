// Sends "_blank" links, and links clicked with Ctrl or Shift, to the host's link opener instead
// of navigating. Only http, https, mailto and tel links are taken.
(function () {
  'use strict';
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath ? event.composedPath() : [event.target];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.tagName && (node.tagName === 'A' || node.tagName === 'a') && node.href) {
        link = node;
        break;
      }
    }
    if (!link) return;
    var target = link.getAttribute('target');
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URL(link.href, window.location.href);
    } catch (e) {
      return;
    }
    if (schemes.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    var api = window.hostApi;
    if (api && api.opener) {
      api.opener.openUrl(url.href).catch(function (error) {
        console.warn('link opener:', error);
      });
    }
  }, true);
})();
