// The shell's core API: window.hostApi with the invoke channel to the host.
(function () {
  'use strict';
  if (window.hostApi) return;
  var channel = typeof window.__hostChannel === 'function' ? window.__hostChannel('hostInvoke') : null;

  // The host answers every message with {ok, value} or {ok: false, error}; the promise settles
  // with value or rejects with error, as the command gave it.
  function invoke(cmd, args) {
    if (typeof cmd !== 'string') {
      return Promise.reject(new TypeError('hostApi.core.invoke: the command name must be a string'));
    }
    if (!channel) return Promise.reject(new Error('hostApi: the host invoke channel is missing'));
    var message = { cmd: cmd, args: args === undefined || args === null ? {} : args };
    return channel(message).then(function (answer) {
      if (answer && answer.ok === true) return answer.value === undefined ? null : answer.value;
      throw answer && 'error' in answer ? answer.error : 'the host gave no answer';
    });
  }

  Object.defineProperty(window, 'hostApi', {
    value: { core: Object.freeze({ invoke: invoke }) },
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
