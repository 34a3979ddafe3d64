// The page bridge in every document (run before page script): window.__velquin_bridge with
// invoke, listen and unlisten over chrome.webview. Every global it uses is taken now, so a
// page that later replaces Promise, JSON or prototypes cannot redirect a call or an answer.
(function () {
  'use strict';
  var w = window, webview = w.chrome && w.chrome.webview;
  if (!webview || Object.prototype.hasOwnProperty.call(w, '__velquin_bridge')) return;
  var apply = Reflect.apply, post = webview.postMessage, on = webview.addEventListener;
  var P = Promise, freeze = Object.freeze, define = Object.defineProperty, later = setTimeout;
  var isView = ArrayBuffer.isView, U8 = Uint8Array, AB = ArrayBuffer, from = Array.from;
  var str = String, random = Math.random, now = Date.now, create = Object.create;
  var onWindow = w.addEventListener;
  var NAVIGATED_AWAY = 'the calling page has navigated away';

  // This document's own mark: answers and events for another document are not ours.
  var doc = str(random()).slice(2) + '.' + str(now());
  var calls = create(null), nextCall = 1;
  var handlers = create(null), nextHandler = 1, handlerOfEvent = create(null);

  function bytesOf(args) {
    if (args instanceof AB) return from(new U8(args));
    if (isView(args)) return from(new U8(args.buffer, args.byteOffset, args.byteLength));
    return null;
  }

  function send(command, args, call) {
    var id = nextCall++;
    var message = { kind: 'invoke', doc: doc, id: id, command: str(command) };
    var bytes = bytesOf(args);
    if (bytes) message.bytes = bytes;
    else message.args = args === undefined ? {} : args;
    try {
      apply(post, webview, [message]);
    } catch (e) {
      return call.reject(e && e.message ? str(e.message) : 'the arguments cannot be serialised');
    }
    calls[id] = call;
  }

  function invoke(command, args) {
    return new P(function (resolve, reject) {
      send(command, args, { resolve: resolve, reject: reject });
    });
  }

  function listen(event, fn) {
    return new P(function (resolve, reject) {
      var handler = nextHandler++;
      handlers[handler] = fn;
      send('plugin:event|listen', { event: event, handler: handler }, {
        resolve: function (id) { handlerOfEvent[id] = handler; resolve(id); },
        reject: function (e) { delete handlers[handler]; reject(e); }
      });
    });
  }

  function unlisten(event, id) {
    return new P(function (resolve, reject) {
      send('plugin:event|unlisten', { event: event, eventId: id }, {
        resolve: function (value) {
          var handler = handlerOfEvent[id];
          if (handler !== undefined) {
            delete handlers[handler];
            delete handlerOfEvent[id];
          }
          resolve(value);
        },
        reject: reject
      });
    });
  }

  apply(on, webview, ['message', function (e) {
    var m = e && e.data;
    if (!m || typeof m !== 'object' || m.doc !== doc) return;
    if (m.kind === 'answer') {
      var call = calls[m.id];
      if (!call) return;
      delete calls[m.id];
      if (m.ok) call.resolve(m.value);
      else call.reject(m.value);
    } else if (m.kind === 'event') {
      var fn = handlers[m.handler];
      if (typeof fn !== 'function') return;
      try { fn(m.message); } catch (err) { later(function () { throw err; }); }
    }
  }]);

  // Calls still in flight when the document goes are answered here, never in the next one.
  apply(onWindow, w, ['pagehide', function () {
    var pending = calls;
    calls = create(null);
    for (var id in pending) pending[id].reject(NAVIGATED_AWAY);
  }]);

  define(w, '__velquin_bridge', {
    value: freeze({ invoke: invoke, listen: listen, unlisten: unlisten })
  });
})();
