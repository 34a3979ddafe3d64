#include "shell/gtk/bridge_script.h"

namespace velquin::shell {

// Every global the script needs is captured before page script runs, so a page that replaces
// fetch, JSON or encodeURIComponent later cannot redirect calls. It is the page's own channel;
// nothing in it is trusted by the shell.
const char* const kBridgeScript = R"js((function () {
  'use strict';
  if (Object.getOwnPropertyDescriptor(window, '__velquin_bridge')) return;
  var endpoint = 'velquin-ipc://localhost/';
  var post = window.fetch.bind(window);
  var stringify = JSON.stringify, parse = JSON.parse;
  var encode = encodeURIComponent, toText = String;
  var reject = Promise.reject.bind(Promise);
  var Bytes = ArrayBuffer, isView = ArrayBuffer.isView, Words = Uint32Array;
  var randomFill = crypto.getRandomValues.bind(crypto);
  var later = window.setTimeout.bind(window);
  var handlers = new Map();  // handler id -> { event, fn }
  var byEventId = new Map(); // event id -> handler id

  function newHandlerId() {
    var r = new Words(2);
    randomFill(r);
    return (r[0] & 0x1fffff) * 4294967296 + r[1];
  }

  function invoke(command, args) {
    if (args === undefined) args = {};
    var raw = args instanceof Bytes || isView(args);
    var body;
    try {
      body = raw ? args : stringify(args);
    } catch (e) {
      return reject(toText(e));
    }
    if (body === undefined) body = 'null';
    return post(endpoint + encode(toText(command)) + (raw ? '?raw' : ''), {
      method: 'POST',
      body: body,
      headers: { 'Content-Type': 'text/plain' },
      referrerPolicy: 'unsafe-url',
      credentials: 'omit',
      cache: 'no-store'
    }).then(function (response) {
      return response.text().then(function (text) {
        if (response.ok) return parse(text);
        throw text;
      });
    }, function (error) {
      throw 'bridge unreachable: ' + error;
    });
  }

  function listen(event, fn) {
    var id = newHandlerId();
    handlers.set(id, { event: event, fn: fn });
    return invoke('plugin:event|listen', { event: event, handler: id }).then(function (eventId) {
      byEventId.set(eventId, id);
      return eventId;
    }, function (error) {
      handlers.delete(id);
      throw error;
    });
  }

  function unlisten(event, eventId) {
    var id = byEventId.get(eventId);
    if (id !== undefined) {
      byEventId.delete(eventId);
      handlers.delete(id);
    }
    return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
  }

  function dispatch(id, message) {
    var entry = handlers.get(id);
    if (!entry || entry.event !== message.event) return;
    try {
      entry.fn(message);
    } catch (e) {
      later(function () { throw e; });
    }
  }

  Object.defineProperty(window, '__velquin_bridge', {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten, dispatch: dispatch })
  });
})();
)js";

}  // namespace velquin::shell
