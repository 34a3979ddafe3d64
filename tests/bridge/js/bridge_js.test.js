// The Windows bridge's page half (src/shell/win32/bridge.js) in a fresh context with a fake
// chrome.webview that records what the page posts and delivers what the host would post.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const script = fs.readFileSync(
  path.join(__dirname, '..', '..', '..', 'src', 'shell', 'win32', 'bridge.js'), 'utf8');

// A document: its window, its fake engine side and the messages it posted.
function load() {
  const posted = [];
  const messageListeners = [];
  const windowListeners = {};
  const webview = {
    postMessage(message) {
      // The engine serialises as JSON does: what cannot be, throws.
      posted.push(JSON.parse(JSON.stringify(message)));
    },
    addEventListener(type, fn) { if (type === 'message') messageListeners.push(fn); },
  };
  const window = {
    chrome: { webview },
    addEventListener(type, fn) { (windowListeners[type] = windowListeners[type] || []).push(fn); },
  };
  const context = vm.createContext({ window, setTimeout, Promise, Object, Reflect, ArrayBuffer,
                                     Uint8Array, Array, String, Math, Date });
  vm.runInContext(script, context);
  const host = {
    posted,
    // The host's answer to the last call, in the document's own mark unless told otherwise.
    answer(ok, value, call = posted[posted.length - 1], doc = call.doc) {
      for (const fn of messageListeners) {
        fn({ data: { kind: 'answer', doc, id: call.id, ok, value } });
      }
    },
    event(handler, message, doc = posted[0].doc) {
      for (const fn of messageListeners) fn({ data: { kind: 'event', doc, handler, message } });
    },
    leave() { for (const fn of windowListeners.pagehide || []) fn({}); },
  };
  return { bridge: window.__velquin_bridge, window, host, context };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('the bridge is one frozen global that cannot be replaced', () => {
  const { bridge, window } = load();
  assert.deepEqual(Object.keys(bridge).sort(), ['invoke', 'listen', 'unlisten']);
  assert.ok(Object.isFrozen(bridge));
  assert.throws(() => { 'use strict'; window.__velquin_bridge = {}; });
  assert.equal(window.__velquin_bridge, bridge);
});

test('invoke posts the call and settles with the host answer', async () => {
  const { bridge, host } = load();
  const version = bridge.invoke('app_version');
  assert.deepEqual(
    { ...host.posted[0], doc: undefined },
    { kind: 'invoke', doc: undefined, id: 1, command: 'app_version', args: {} });
  host.answer(true, '0.1.20');
  assert.equal(await version, '0.1.20');

  const refused = bridge.invoke('open_url', { url: 'x' });
  assert.deepEqual(host.posted[1].args, { url: 'x' });
  host.answer(false, 'Command open_url not allowed by ACL');
  await assert.rejects(refused, (e) => e === 'Command open_url not allowed by ACL');
});

test('bytes travel as bytes, and arguments that cannot be sent reject', async () => {
  const { bridge, host } = load();
  bridge.invoke('save', new Uint8Array([0, 255, 7]));
  assert.deepEqual(host.posted[0].bytes, [0, 255, 7]);
  assert.equal(host.posted[0].args, undefined);
  bridge.invoke('save', new Uint8Array([1, 2, 3, 4]).subarray(1, 3).buffer.slice(1, 3));
  assert.deepEqual(host.posted[1].bytes, [2, 3]);
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(bridge.invoke('x', cyclic), (e) => typeof e === 'string' && e.length > 0);
});

test('answers meant for another document or call are ignored', async () => {
  const { bridge, host } = load();
  let settled = false;
  bridge.invoke('app_version').then(() => { settled = true; }, () => { settled = true; });
  host.answer(true, 'stale', host.posted[0], 'another-document');
  host.answer(true, 'unknown', { id: 99, doc: host.posted[0].doc });
  await settle();
  assert.equal(settled, false);
  host.answer(true, 'mine');
  host.answer(true, 'twice');  // a second answer for the id finds nothing
  await settle();
  assert.equal(settled, true);
});

test('listeners get their events until unlistened; a throwing handler stops nothing', async () => {
  const { bridge, host } = load();
  const seen = [];
  const listening = bridge.listen('marvo://update-progress', (e) => { seen.push(e.payload); });
  const call = host.posted[0];
  assert.equal(call.command, 'plugin:event|listen');
  assert.equal(call.args.event, 'marvo://update-progress');
  host.answer(true, 5);
  assert.equal(await listening, 5);
  host.event(call.args.handler, { event: 'marvo://update-progress', id: 5, payload: 1 });
  host.event(call.args.handler, { event: 'marvo://update-progress', id: 5, payload: 2 },
             'another-document');
  assert.deepEqual(seen, [1]);

  const stopping = bridge.unlisten('marvo://update-progress', 5);
  assert.deepEqual(host.posted[1].args, { event: 'marvo://update-progress', eventId: 5 });
  host.answer(true, null);
  assert.equal(await stopping, null);
  host.event(call.args.handler, { event: 'marvo://update-progress', id: 5, payload: 3 });
  assert.deepEqual(seen, [1]);
});

test('a refused listen leaves no handler behind', async () => {
  const { bridge, host } = load();
  let called = false;
  const listening = bridge.listen('bad name', () => { called = true; });
  const handler = host.posted[0].args.handler;
  host.answer(false, "invalid args `event` for command `plugin:event|listen`: event names may hold only letters, digits, '-', '/', ':' and '_'");
  await assert.rejects(listening);
  host.event(handler, { event: 'bad name', id: 1, payload: null });
  assert.equal(called, false);
});

test('calls in flight when the document goes are answered "navigated away"', async () => {
  const { bridge, host } = load();
  const pending = bridge.invoke('pick_directory');
  host.leave();
  await assert.rejects(pending, (e) => e === 'the calling page has navigated away');
  host.answer(true, 'C:\\late', host.posted[0]);  // too late: nothing left to settle
});

test('a page that replaces globals later cannot redirect the bridge', async () => {
  const { bridge, host, context } = load();
  vm.runInContext(`
    window.chrome.webview.postMessage = function () { throw new Error('hijacked'); };
    Promise.prototype.then = function () { throw new Error('hijacked'); };
    Reflect.apply = function () { throw new Error('hijacked'); };
  `, context);
  bridge.invoke('app_version');
  assert.equal(host.posted.length, 1);
});
