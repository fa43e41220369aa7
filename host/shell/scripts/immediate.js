// setImmediate for the page. Without it, schedulers (React's among them) post their next task
// through a MessageChannel, and this engine carries every MessageChannel message through another
// process: about 10 ms a message on an idle machine, far more on a busy one. A message the window
// posts to itself stays in the page's process. Its messages are taken before any listener of the
// page sees them.
(function () {
  'use strict';
  if (typeof window.setImmediate === 'function') return;
  var prefix = 'shell-immediate:' + Math.random().toString(36).slice(2) + ':';
  var waiting = new Map();
  var nextId = 1;
  window.addEventListener('message', function (event) {
    if (event.source !== window || typeof event.data !== 'string' || event.data.indexOf(prefix) !== 0) return;
    event.stopImmediatePropagation();
    var id = Number(event.data.slice(prefix.length));
    var task = waiting.get(id);
    if (!task) return;
    waiting.delete(id);
    task();
  }, true);
  window.setImmediate = function (callback) {
    var args = Array.prototype.slice.call(arguments, 1);
    var id = nextId++;
    waiting.set(id, function () { callback.apply(undefined, args); });
    window.postMessage(prefix + id, '*');
    return id;
  };
  window.clearImmediate = function (id) { waiting.delete(id); };
})();
