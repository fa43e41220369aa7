// navigator.hid for the webview, backed by the host's HID service. Injected at document start
// into window "main" only, as `(function (config) { ... })(config)`, before any page script.
// The host's answers come back as replies to posted messages; events (input reports, plugs)
// come as replies to one long-standing "poll" message, in the order they happened.
(function (config) {
  'use strict';
  if (typeof window === 'undefined' || window.top !== window || 'hid' in Navigator.prototype) return;
  // The shell's channel to the host (see the shell's channel script).
  const postMessage = typeof window.__hostChannel === 'function' ? window.__hostChannel(config.channel) : null;
  if (!postMessage) return;
  // Taken now, before page code could replace any of them.
  const btoa = window.btoa.bind(window);
  const atob = window.atob.bind(window);
  const DOMExceptionCtor = window.DOMException;
  const userActivation = navigator.userActivation;

  // Where the engine has no user activation API, trusted input within the last 5 s counts.
  let lastTrustedInput = -Infinity;
  if (!userActivation) {
    for (const type of ['mousedown', 'pointerdown', 'keydown', 'touchend', 'click']) {
      window.addEventListener(type, (e) => { if (e.isTrusted) lastTrustedInput = performance.now(); }, true);
    }
  }
  // A hidden page has nobody in front of it: a chooser it asked for would come up alone on the
  // desktop while the window sits in the tray.
  const hasTransientActivation = () => document.visibilityState === 'visible' &&
    (userActivation ? userActivation.isActive : performance.now() - lastTrustedInput < 5000);

  // "NotFoundError: The device is not connected." -> a DOMException (or TypeError) of that name.
  function toPageError(reason) {
    const text = typeof reason === 'string' ? reason : (reason && reason.message) || String(reason);
    const m = /^([A-Za-z]+Error): ([\s\S]*)$/.exec(text);
    if (!m) return new DOMExceptionCtor(text, 'NotAllowedError');
    if (m[1] === 'TypeError') return new TypeError(m[2]);
    return new DOMExceptionCtor(m[2], m[1]);
  }

  function post(message) {
    return postMessage(message).catch((reason) => { throw toPageError(reason); });
  }

  // Every message carries the document number the host gave this page, so messages of a page
  // that was replaced are refused instead of mixed up with ours.
  const hello = post({ op: 'hello' });
  async function call(op, args) {
    const { document } = await hello;
    return post(Object.assign({ op, document }, args));
  }

  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s);
  }

  function fromBase64(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  // WebIDL [EnforceRange] octet.
  function reportIdArg(value) {
    const n = Number(value);
    if (!Number.isFinite(n)) throw new TypeError('The report id must be a finite number.');
    const id = Math.trunc(n);
    if (id < 0 || id > 255) throw new TypeError('The report id is outside the range 0..255.');
    return id;
  }

  // WebIDL BufferSource -> the bytes it views.
  function bufferSourceArg(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    throw new TypeError("The report data must be an ArrayBuffer or an ArrayBufferView.");
  }

  function deepFreeze(value) {
    if (value && typeof value === 'object') {
      Object.values(value).forEach(deepFreeze);
      Object.freeze(value);
    }
    return value;
  }

  // on<type> attributes with the DOM's semantics: one handler, replaced by assignment.
  function defineEventHandler(proto, type) {
    const slot = new WeakMap();
    Object.defineProperty(proto, 'on' + type, {
      configurable: true,
      enumerable: true,
      get() { return slot.has(this) ? slot.get(this).handler : null; },
      set(value) {
        const handler = typeof value === 'function' ? value : null;
        let entry = slot.get(this);
        if (!entry) {
          entry = { handler: null };
          slot.set(this, entry);
          this.addEventListener(type, (event) => {
            if (entry.handler) entry.handler.call(this, event);
          });
        }
        entry.handler = handler;
      },
    });
  }

  const constructing = Symbol('HIDDevice');

  // WebIDL dictionary conversion of an event's init argument: an object, null or undefined, and
  // each of its required members present and of its type, else a TypeError. Members are read in
  // the dictionary's (alphabetical) order, each once.
  function eventInit(name, args, members) {
    if (args.length < 2) {
      throw new TypeError(`Failed to construct '${name}': 2 arguments required, but only ${args.length} present.`);
    }
    const init = args[1];
    if (init !== undefined && init !== null && typeof init !== 'object' && typeof init !== 'function') {
      throw new TypeError(`Failed to construct '${name}': The provided value is not of type '${name}Init'.`);
    }
    const out = {};
    for (const [member, convert] of members) {
      const value = init == null ? undefined : init[member];
      if (value === undefined) {
        throw new TypeError(`Failed to construct '${name}': required member ${member} is undefined.`);
      }
      out[member] = convert(value, member);
    }
    return out;
  }
  const toDevice = (value, member) => {
    if (!HIDDevice.isDevice(value)) throw new TypeError(`The '${member}' member is not of type 'HIDDevice'.`);
    return value;
  };
  const toDataView = (value, member) => {
    if (!(value instanceof DataView)) throw new TypeError(`The '${member}' member is not of type 'DataView'.`);
    return value;
  };
  // WebIDL octet: modulo 256, NaN and the infinities as 0.
  const toOctet = (value) => {
    const n = Number(value);
    return Number.isFinite(n) ? ((Math.trunc(n) % 256) + 256) % 256 : 0;
  };

  class HIDConnectionEvent extends Event {
    #device;
    constructor(type, init) {
      const checked = eventInit('HIDConnectionEvent', arguments, [['device', toDevice]]);
      super(type, init);
      this.#device = checked.device;
    }
    get device() { return this.#device; }
  }

  class HIDInputReportEvent extends Event {
    #device; #reportId; #data;
    constructor(type, init) {
      const checked = eventInit('HIDInputReportEvent', arguments,
        [['data', toDataView], ['device', toDevice], ['reportId', toOctet]]);
      super(type, init);
      this.#device = checked.device;
      this.#reportId = checked.reportId;
      this.#data = checked.data;
    }
    get device() { return this.#device; }
    get reportId() { return this.#reportId; }
    get data() { return this.#data; }
  }

  class HIDDevice extends EventTarget {
    #id; #info; #opened = false; #busy = false; #gone = false;
    constructor(token, info) {
      if (token !== constructing) throw new TypeError('Illegal constructor');
      super();
      this.#id = info.deviceId;
      this.#info = {
        vendorId: info.vendorId,
        productId: info.productId,
        productName: info.productName,
        collections: deepFreeze(info.collections || []),
      };
    }
    get opened() { return this.#opened; }
    get vendorId() { return this.#info.vendorId; }
    get productId() { return this.#info.productId; }
    get productName() { return this.#info.productName; }
    get collections() { return this.#info.collections; }

    async open() {
      if (this.#gone) throw new DOMExceptionCtor('The device is not connected.', 'NotFoundError');
      if (this.#opened) throw new DOMExceptionCtor('The device is already open.', 'InvalidStateError');
      if (this.#busy) {
        throw new DOMExceptionCtor('An operation that changes the device state is in progress.', 'InvalidStateError');
      }
      this.#busy = true;
      try {
        await call('open', { deviceId: this.#id });
        if (!this.#gone) this.#opened = true;
      } finally {
        this.#busy = false;
      }
    }

    async close() {
      if (this.#busy) {
        throw new DOMExceptionCtor('An operation that changes the device state is in progress.', 'InvalidStateError');
      }
      if (!this.#opened || this.#gone) { this.#opened = false; return; }
      this.#busy = true;
      try {
        await call('close', { deviceId: this.#id });
        this.#opened = false;
      } finally {
        this.#busy = false;
      }
    }

    async forget() {
      this.#opened = false;
      await call('forget', { deviceId: this.#id });
      this.#gone = true;
      if (devices.get(this.#id) === this) devices.delete(this.#id);
    }

    async sendReport(reportId, data) {
      const id = reportIdArg(reportId);
      const bytes = bufferSourceArg(data);
      this.#mustBeOpen();
      await call('sendReport', { deviceId: this.#id, reportId: id, data: toBase64(bytes) });
    }

    async sendFeatureReport(reportId, data) {
      const id = reportIdArg(reportId);
      const bytes = bufferSourceArg(data);
      this.#mustBeOpen();
      await call('sendFeatureReport', { deviceId: this.#id, reportId: id, data: toBase64(bytes) });
    }

    async receiveFeatureReport(reportId) {
      const id = reportIdArg(reportId);
      this.#mustBeOpen();
      const answer = await call('receiveFeatureReport', { deviceId: this.#id, reportId: id });
      return new DataView(fromBase64(answer.data).buffer);
    }

    #mustBeOpen() {
      if (!this.#opened) throw new DOMExceptionCtor('The device must be opened first.', 'InvalidStateError');
    }

    // Host events for this device object.
    static unplugged(device) { device.#opened = false; device.#gone = true; }
    static isDevice(value) { return value !== null && typeof value === 'object' && #id in value; }
    static isOpen(device) { return device.#opened; }
  }
  defineEventHandler(HIDDevice.prototype, 'inputreport');

  // One object per device id: the same object while the device stays plugged in.
  const devices = new Map();
  function deviceFor(info) {
    let device = devices.get(info.deviceId);
    if (!device) {
      device = new HIDDevice(constructing, info);
      devices.set(info.deviceId, device);
    }
    return device;
  }

  class HID extends EventTarget {
    constructor(token) {
      if (token !== constructing) throw new TypeError('Illegal constructor');
      super();
    }

    async getDevices() {
      const list = await call('getDevices', {});
      return list.map(deviceFor);
    }

    async requestDevice(options) {
      if (!options || typeof options !== 'object' || options.filters == null) {
        throw new TypeError("requestDevice needs an options object with 'filters'.");
      }
      const toList = (value, name) => {
        if (typeof value !== 'object' || typeof value[Symbol.iterator] !== 'function') {
          throw new TypeError(`'${name}' must be a sequence of filters.`);
        }
        return Array.from(value, (f) => {
          if (f === null || typeof f !== 'object') throw new TypeError(`Every entry of '${name}' must be an object.`);
          const out = {};
          for (const key of ['vendorId', 'productId', 'usagePage', 'usage']) {
            if (f[key] !== undefined) out[key] = f[key];
          }
          return out;
        });
      };
      const message = { filters: toList(options.filters, 'filters') };
      if (options.exclusionFilters !== undefined) {
        message.exclusionFilters = toList(options.exclusionFilters, 'exclusionFilters');
      }
      if (!hasTransientActivation()) {
        throw new DOMExceptionCtor(
          "Failed to execute 'requestDevice' on 'HID': Must be handling a user gesture to show a permission request.",
          'SecurityError');
      }
      const list = await call('requestDevice', message);
      return list.map(deviceFor);
    }
  }
  defineEventHandler(HID.prototype, 'connect');
  defineEventHandler(HID.prototype, 'disconnect');

  const hid = new HID(constructing);

  function dispatch(event) {
    if (event.type === 'inputreport') {
      const device = devices.get(event.deviceId);
      if (!device || !HIDDevice.isOpen(device)) return;
      const bytes = fromBase64(event.data);
      device.dispatchEvent(new HIDInputReportEvent('inputreport', {
        device, reportId: event.reportId, data: new DataView(bytes.buffer),
      }));
    } else if (event.type === 'connect') {
      const device = deviceFor(event.device);
      hid.dispatchEvent(new HIDConnectionEvent('connect', { device }));
    } else if (event.type === 'disconnect') {
      const device = devices.get(event.device.deviceId) || new HIDDevice(constructing, event.device);
      devices.delete(event.device.deviceId);
      HIDDevice.unplugged(device);
      hid.dispatchEvent(new HIDConnectionEvent('disconnect', { device }));
    }
  }

  async function pollForever() {
    let pending = call('poll', {});
    for (;;) {
      let batch;
      try {
        batch = await pending;
      } catch (e) {
        // Not our own page, or a newer document took over: stop.
        if (/not allowed|replaced/i.test(String(e && e.message))) return;
        await new Promise((resolve) => setTimeout(resolve, 200));
        pending = call('poll', {});
        continue;
      }
      // Ask for the next batch first; its answer cannot run before this task ends.
      pending = call('poll', {});
      for (const event of batch || []) {
        try {
          dispatch(event);
        } catch (e) {
          console.error('navigator.hid:', e);
        }
      }
    }
  }

  Object.defineProperty(Navigator.prototype, 'hid', {
    configurable: true,
    enumerable: true,
    get() { return hid; },
  });
  for (const [name, value] of Object.entries({ HID, HIDDevice, HIDConnectionEvent, HIDInputReportEvent })) {
    if (!(name in window)) {
      Object.defineProperty(window, name, { configurable: true, writable: true, value });
    }
  }

  hello.then(pollForever, (e) => console.error('navigator.hid: the host did not answer:', e));

  if (config.scriptControls) {
    // Test-only remote control of the scripted fake backend (host flag --fake-hid).
    Object.defineProperty(window, '__j7FakeHid', {
      configurable: false,
      value: Object.freeze({ script: (command) => call('script', { command }) }),
    });
  }
})
