// How the soak counts LeakSanitizer's and the other sanitizers' output: which leak reports are
// WebKit's own blocks (held from its JavaScript heap) and which count against the program.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { allocatedInsideWebKit, countSanitizerFindings } from '../e2e/lib/soak.mjs';

const frame = (n, where) => `    #${n} 0x7f0000000000 ${where}`;
const report = (...frames) =>
  ['Direct leak of 24 byte(s) in 1 object(s) allocated from:', frame(0, 'in __interceptor_malloc asan_malloc_linux.cpp:69'),
    ...frames.map((f, i) => frame(i + 1, f))].join('\n');
const JSC = ' (/lib/x86_64-linux-gnu/libjavascriptcoregtk-4.1.so.0+0x194fe04)';
const WEBKIT = ' (/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0+0xe43698)';
const GOBJECT = ' (/lib/x86_64-linux-gnu/libgobject-2.0.so.0+0x1be05)';
const NEW_OBJECT = 'in g_object_new (/lib/x86_64-linux-gnu/libgobject-2.0.so.0+0x1dfd8)';
const OURS = 'in shell::gtk::createWebView(...) /src/host/shell/gtk/webview.cpp:62';

test('only blocks WebKit allocated while constructing its object are WebKit\'s', () => {
  for (const [name, stack, inside] of [
    ['the web view\'s construction', [JSC, WEBKIT, WEBKIT, GOBJECT, NEW_OBJECT, OURS], true],
    ['our own allocation', [OURS], false],
    ['GLib on our behalf', ['in g_malloc (/lib/x86_64-linux-gnu/libglib-2.0.so.0+0x5a658)', OURS], false],
    ['a GObject instance we keep', ['in g_type_create_instance (/lib/x86_64-linux-gnu/libgobject-2.0.so.0+0x3b000)', GOBJECT, NEW_OBJECT, OURS], false],
    ['WebKit under our signal handler', [JSC, WEBKIT, 'in g_signal_emit (/lib/x86_64-linux-gnu/libgobject-2.0.so.0+0x2fdbe)', OURS], false],
    ['our code called back from WebKit', [OURS, WEBKIT, JSC], false],
  ]) {
    assert.equal(allocatedInsideWebKit(report(...stack)), inside, name);
  }
});

test('reports, leaks and whether the leak check ran are counted from the output', () => {
  const webkit = report(JSC, WEBKIT, GOBJECT, NEW_OBJECT, OURS);
  const ours = report(OURS).replace('Direct', 'Indirect');
  const ubsan = '/usr/include/c++/12/bits/shared_ptr_base.h:199:28: runtime error: member call on address 0x6060';
  const asan = '==123==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020';
  for (const [name, text, expected] of [
    ['nothing at all', '', { reports: 0, leaks: 0, webkitLeaks: 0, leakCheckRan: false }],
    ['only suppressed leaks', 'Suppressions used:\n  count bytes template\n  618 17907 libfontconfig.so', { reports: 0, leaks: 0, webkitLeaks: 0, leakCheckRan: true }],
    ['a leak of ours beside WebKit\'s', `==1==ERROR: LeakSanitizer: detected memory leaks\n\n${webkit}\n\n${ours}\n\nSUMMARY`, { reports: 0, leaks: 1, webkitLeaks: 1, leakCheckRan: true }],
    ['an ASan and a UBSan report', `${asan}\n${ubsan}\nSuppressions used:`, { reports: 2, leaks: 0, webkitLeaks: 0, leakCheckRan: true }],
  ]) {
    assert.deepEqual(countSanitizerFindings(text), expected, name);
  }
});
