// The bridge in a document's window: invoke, listen and unlisten. Every global the script uses
// is taken when the window is new, before page script runs; arguments are serialised by the
// engine itself, so a page that replaces JSON, Promise or prototypes cannot redirect a call.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/bridge_texts.h"
#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/sealed_payload.h"
#include "shell/gtk/web_extension/documents.h"

namespace velquin::shell::extension {
namespace {

using protocol::PayloadKind;

// Takes the native functions; defines the page's global and returns the trampoline through
// which events reach a handler. A native function is never handed `undefined`: the engine
// would build and discard an error, with a symbolised native stack, to convert it.
constexpr const char* kBootstrap = R"js((function (invoke, invokeBare, listen, unlisten) {
  'use strict';
  var P = Promise, freeze = Object.freeze, define = Object.defineProperty, later = setTimeout;
  function promised(run) {
    return function (a, b) {
      return new P(function (resolve, reject) { run(a, b, resolve, reject); });
    };
  }
  define(window, '__velquin_bridge', { value: freeze({
    invoke: function (command, args) {
      return new P(function (resolve, reject) {
        if (args === undefined) invokeBare(command, resolve, reject);
        else invoke(command, args, resolve, reject);
      });
    },
    listen: promised(listen), unlisten: promised(unlisten) }) });
  return function (fn, message) {
    try { fn(message); } catch (e) { later(function () { throw e; }); }
  };
}))js";

using texts::kNavigatedAway;

// Chooses what on_reply does besides resolving: only Listen drops its handler when the call fails
// and records the event id when it succeeds.
enum class CallKind { Invoke, Listen, Unlisten };

// A call sent to the shell and not yet answered. It stays in g_pending under its call id until
// on_reply or end_calls_of moves it out. It can be moved but not copied.
struct PendingCall {
    // Keeps the document alive while the call waits, so its context and handlers can still be
    // reached after its frame has navigated away.
    std::shared_ptr<Document> document;
    JSCValue* resolve = nullptr;  // one reference each
    JSCValue* reject = nullptr;
    CallKind kind = CallKind::Invoke;
    std::uint64_t handler = 0;  // of a listen call

    PendingCall() = default;
    PendingCall(PendingCall&& other) noexcept { *this = std::move(other); }
    // Swapping rather than copying keeps exactly one owner of each reference. When the move
    // constructor runs, this side starts with null functions, so the source ends with nulls and
    // its destructor releases nothing.
    PendingCall& operator=(PendingCall&& other) noexcept {
        std::swap(document, other.document);
        std::swap(resolve, other.resolve);
        std::swap(reject, other.reject);
        std::swap(kind, other.kind);
        std::swap(handler, other.handler);
        return *this;
    }
    // Releases the references taken in send_call, whether the call was answered or just dropped.
    ~PendingCall() {
        if (resolve) g_object_unref(resolve);
        if (reject) g_object_unref(reject);
    }
};

// Never destroyed, as the documents are not (see extension_main.cpp).
std::map<std::uint64_t, PendingCall>& g_pending = *new std::map<std::uint64_t, PendingCall>;
// Call ids only grow, from 1. The id itself, cast to a pointer, is the user data of on_reply, so a
// reply whose call is gone leaves nothing to free.
std::uint64_t g_next_call = 1;

// Calls `fn` with one argument and discards its result. Any exception it raises stays in the
// context for the caller to clear.
void call_with(JSCValue* fn, JSCValue* value) {
    JSCValue* result = jsc_value_function_call(fn, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    if (result) g_object_unref(result);
}

// The clear keeps an exception thrown while resolving from being seen later by the exception
// checks in read_payload or on_invoke.
void resolve_with(const PendingCall& call, JSCValue* value) {
    call_with(call.resolve, value);
    jsc_context_clear_exception(call.document->context);
}

// The context's pending exception as text, cleared; `fallback` when it has no text.
std::string take_exception_text(JSCContext* context, JSCException* exception,
                                const char* fallback) {
    gchar* text = jsc_exception_to_string(exception);
    std::string out = text ? text : fallback;
    g_free(text);
    // Cleared here so that the caller's next engine calls start with no pending exception.
    jsc_context_clear_exception(context);
    return out;
}

// Rejects with a plain string, not an Error object. The page sees exactly `text` as the reason.
void reject_with(JSCContext* context, JSCValue* reject, const std::string& text) {
    JSCValue* error = jsc_value_new_string(context, text.c_str());
    call_with(reject, error);
    g_object_unref(error);
}

void fail(const PendingCall& call, const std::string& text) {
    reject_with(call.document->context, call.reject, text);
}

// Releases the handler's function and forgets its id. An id that is already gone, for example one
// removed by unlisten, is ignored.
void drop_handler(Document& document, std::uint64_t handler) {
    if (auto h = document.handlers.find(handler); h != document.handlers.end()) {
        g_object_unref(h->second.fn);
        document.handlers.erase(h);
    }
}

// The destroy notify of each native function. It frees the weak_ptr that native() allocated as its
// user data once the engine frees the function.
void free_document_link(gpointer data) {
    delete static_cast<std::weak_ptr<Document>*>(data);
}

// What the call carries, as the engine serialises it.
struct Payload {
    // Stays Json unless `args` is an ArrayBuffer or a typed array.
    PayloadKind kind = PayloadKind::Json;
    // Only a view: it points into the engine's buffer, into `json` or into a literal.
    std::string_view bytes;
    gchar* json = nullptr;  // owns `bytes` for JSON

    Payload() = default;
    // Not copyable, since two copies would free `json` twice.
    Payload(const Payload&) = delete;
    ~Payload() { g_free(json); }
};

// False with the error text when the arguments cannot be serialised.
// No `args` at all stands for an empty object.
bool read_payload(JSCContext* context, JSCValue* args, Payload& out, std::string& error) {
    // A bare invoke (null) and an explicit undefined both send the Json text {}.
    if (!args || jsc_value_is_undefined(args)) {
        out.bytes = "{}";
        return true;
    }
    gsize size = 0;
    if (jsc_value_is_array_buffer(args)) {
        void* data = jsc_value_array_buffer_get_data(args, &size);
        out.kind = PayloadKind::Bytes;
        // A null data pointer gives an empty view whatever size was reported.
        out.bytes = {static_cast<const char*>(data), data ? size : 0};
        return true;
    }
    if (jsc_value_is_typed_array(args)) {
        void* data = jsc_value_typed_array_get_data(args, nullptr);
        // The size is in bytes, not elements, so a Uint32Array of 3 elements sends 12 bytes.
        size = jsc_value_typed_array_get_size(args);
        out.kind = PayloadKind::Bytes;
        out.bytes = {static_cast<const char*>(data), data ? size : 0};
        return true;
    }
    // A cycle or a throwing getter leaves an exception in the context, and that exception is how
    // failure is detected here.
    out.json = jsc_value_to_json(args, 0);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        error = take_exception_text(context, exception, "the arguments cannot be serialised");
        return false;
    }
    // A value with no JSON form that raised no exception is sent as the text null.
    out.bytes = out.json ? std::string_view(out.json) : std::string_view("null");
    return true;
}

// Runs on the main loop once the shell answers or the send fails. Erasing the entry before
// answering means an id is never answered twice.
void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    auto it = g_pending.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data)));
    if (it == g_pending.end()) {
        // Already answered: its document went away.
        if (error) g_error_free(error);
        if (reply) g_object_unref(reply);
        return;
    }
    // Moved out before the erase, so this local now owns the promise functions and the document
    // reference until the function returns.
    PendingCall call = std::move(it->second);
    g_pending.erase(it);

    GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
    // A missing reply, or one of the wrong format, counts as unreachable. The transport's error
    // text is used when there is one.
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kCallReplyFormat))) {
        std::string text = "bridge unreachable: ";
        text += error ? error->message : "no answer";
        if (error) g_error_free(error);
        if (reply) g_object_unref(reply);
        // A listen that never reached the shell must not leave its handler stored.
        if (call.kind == CallKind::Listen) drop_handler(*call.document, call.handler);
        return fail(call, text);
    }
    gboolean ok = FALSE;
    const char* text = nullptr;
    // "&s" borrows the string from `params`, which belongs to `reply`; that is why the reply is
    // released only at the very end.
    g_variant_get(params, "(b&s)", &ok, &text);
    Document& document = *call.document;
    if (!ok) {
        if (call.kind == CallKind::Listen) drop_handler(document, call.handler);
        fail(call, text);
    } else if (JSCValue* value = jsc_value_new_from_json(document.context, text)) {
        // For a listen, a numeric answer is the event id that unlisten will later name. For
        // example, the answer "12" stores handler_of_event[12] = call.handler.
        if (call.kind == CallKind::Listen && jsc_value_is_number(value)) {
            document.handler_of_event[g_ascii_strtoull(text, nullptr, 10)] = call.handler;
        }
        resolve_with(call, value);
        g_object_unref(value);
    } else {
        // The failed parse left an exception, which is cleared before rejecting.
        jsc_context_clear_exception(document.context);
        fail(call, "invalid bridge answer");
    }
    g_object_unref(reply);
}

// Hands the call to the shell; answers it at once when it cannot be carried.
void send_call(const std::shared_ptr<Document>& document, const std::string& command,
               JSCValue* args, JSCValue* resolve, JSCValue* reject, CallKind kind,
               std::uint64_t handler = 0) {
    JSCContext* context = document->context;
    WebKitWebPage* page = page_of(document->page_id);
    std::string url = frame_url(document->frame_id);
    // With no page or no frame URL the document is leaving. The call is rejected at once and
    // nothing enters g_pending.
    if (!page || url.empty()) return reject_with(context, reject, kNavigatedAway);

    Payload payload;
    std::string error;
    if (!read_payload(context, args, payload, error)) return reject_with(context, reject, error);

    PayloadKind kind_sent = payload.kind;
    std::string_view inline_bytes = payload.bytes;
    GUnixFDList* fds = nullptr;
    // Size chooses the transport. Above kMaxPayload, only the kind TooLarge is sent, with no
    // bytes. Above kInlinePayload, the bytes go into a sealed memory file passed as a descriptor.
    // Anything smaller travels inline in the message.
    if (payload.bytes.size() > protocol::kMaxPayload) {
        kind_sent = PayloadKind::TooLarge;
        inline_bytes = {};
    } else if (payload.bytes.size() > protocol::kInlinePayload) {
        int fd = seal_into_memory_file(payload.bytes);
        if (fd < 0) return reject_with(context, reject, "bridge unreachable: out of memory");
        // The fd list takes ownership of `fd`, so it is not closed here.
        fds = g_unix_fd_list_new_from_array(&fd, 1);
        kind_sent =
            payload.kind == PayloadKind::Json ? PayloadKind::JsonSealed : PayloadKind::BytesSealed;
        inline_bytes = {};
    }
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, inline_bytes.data(), inline_bytes.size(), 1);
    GVariant* params =
        g_variant_new(protocol::kCallFormat, command.c_str(), document->origin.c_str(), url.c_str(),
                      document->frame_id, document->serial, static_cast<guint8>(kind_sent), bytes);
    WebKitUserMessage* message =
        fds ? webkit_user_message_new_with_fd_list(protocol::kCallMessage, params, fds)
            : webkit_user_message_new(protocol::kCallMessage, params);
    if (fds) g_object_unref(fds);

    // The call is registered only after every early rejection, and it takes its own references to
    // both functions; ~PendingCall releases them.
    std::uint64_t id = g_next_call++;
    PendingCall& call = g_pending[id];
    call.document = document;
    call.resolve = JSC_VALUE(g_object_ref(resolve));
    call.reject = JSC_VALUE(g_object_ref(reject));
    call.kind = kind;
    call.handler = handler;
    webkit_web_page_send_message_to_view(
        page, message, nullptr, on_reply,
        reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(id)));
}

// Converting an object to text may run its toString, which can throw. The caller checks the
// context for that.
std::string text_of(JSCValue* value) {
    gchar* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// A plain object of the two fields, defined (not assigned), so no setter of the page runs.
JSCValue* fields(JSCContext* context, const char* a, JSCValue* va, const char* b, JSCValue* vb) {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    // Enumerable, so the JSON serialisation in read_payload includes both fields.
    auto flags = static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_ENUMERABLE |
                                                    JSC_VALUE_PROPERTY_WRITABLE |
                                                    JSC_VALUE_PROPERTY_CONFIGURABLE);
    jsc_value_object_define_property_data(object, a, flags, va);
    jsc_value_object_define_property_data(object, b, flags, vb);
    return object;
}

// The document whose bridge is called, while its frame still shows it; else the call is
// answered with an error and nothing.
std::shared_ptr<Document> calling_document(gpointer data, JSCContext* context, JSCValue* reject) {
    // The weak link does not keep the document alive. A document that was dropped, or that its
    // frame no longer shows, gets kNavigatedAway.
    auto document = static_cast<std::weak_ptr<Document>*>(data)->lock();
    if (document && is_current(*document)) return document;
    reject_with(context, reject, kNavigatedAway);
    return nullptr;
}

// `args` is null for a call without arguments.
void on_invoke(JSCValue* command, JSCValue* args, JSCValue* resolve, JSCValue* reject,
               gpointer data) {
    // The context is taken from `reject`, since the native callback is not handed one.
    JSCContext* context = jsc_value_get_context(reject);
    auto document = calling_document(data, context, reject);
    if (!document) return;
    std::string name = text_of(command);
    // Reports an exception from converting the command to text as the rejection instead of sending
    // the call.
    if (JSCException* exception = jsc_context_get_exception(context)) {
        return reject_with(context, reject,
                           take_exception_text(context, exception, "the command is not text"));
    }
    send_call(document, name, args, resolve, reject, CallKind::Invoke);
}

// The bootstrap calls this when `args` is undefined, so read_payload sends {}.
void on_invoke_bare(JSCValue* command, JSCValue* resolve, JSCValue* reject, gpointer data) {
    on_invoke(command, nullptr, resolve, reject, data);
}

void on_listen(JSCValue* event, JSCValue* fn, JSCValue* resolve, JSCValue* reject, gpointer data) {
    JSCContext* context = jsc_value_get_context(reject);
    auto document = calling_document(data, context, reject);
    if (!document) return;
    // The handler is stored before the call is sent, under the id the shell receives in the
    // arguments. deliver_to finds handlers by this id, and on_reply removes it again if the listen
    // fails.
    std::uint64_t handler = document->next_handler++;
    document->handlers[handler] = Handler{JSC_VALUE(g_object_ref(fn))};
    JSCValue* id = jsc_value_new_number(context, static_cast<double>(handler));
    JSCValue* args = fields(context, "event", event, "handler", id);
    send_call(document, "plugin:event|listen", args, resolve, reject, CallKind::Listen, handler);
    // By now send_call has copied the serialised arguments into the message, so both values can be
    // released.
    g_object_unref(args);
    g_object_unref(id);
}

void on_unlisten(JSCValue* event, JSCValue* event_id, JSCValue* resolve, JSCValue* reject,
                 gpointer data) {
    JSCContext* context = jsc_value_get_context(reject);
    auto document = calling_document(data, context, reject);
    if (!document) return;
    // Only a number can name a locally recorded event; any other eventId is still forwarded. NaN
    // and negative numbers are never looked up, since converting a negative double to uint64_t is
    // undefined. A fraction such as 12.7 truncates to 12.
    if (jsc_value_is_number(event_id)) {
        double number = jsc_value_to_double(event_id);
        auto known = number >= 0
                         ? document->handler_of_event.find(static_cast<std::uint64_t>(number))
                         : document->handler_of_event.end();
        // The local handler is dropped before the shell answers, so no further event reaches it
        // even if the unlisten later fails.
        if (known != document->handler_of_event.end()) {
            drop_handler(*document, known->second);
            document->handler_of_event.erase(known);
        }
    }
    JSCValue* args = fields(context, "event", event, "eventId", event_id);
    send_call(document, "plugin:event|unlisten", args, resolve, reject, CallKind::Unlisten);
    g_object_unref(args);
}

// A native function of `arity` values; `fn` takes them and the document link.
JSCValue* native(const std::shared_ptr<Document>& document, GCallback fn, guint arity) {
    // Each function gets its own weak_ptr, freed by free_document_link. `arity` counts the JS
    // arguments, at most four, and the callback also receives the link last.
    GType types[] = {JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE};
    return jsc_value_new_functionv(document->context, nullptr, fn,
                                   new std::weak_ptr<Document>(document), free_document_link,
                                   G_TYPE_NONE, arity, types);
}

}  // namespace

bool install_bridge_api(const std::shared_ptr<Document>& document) {
    JSCContext* context = document->context;
    // Evaluates to the bootstrap function. Calling it with the four natives defines the page
    // global and returns the delivery trampoline.
    JSCValue* bootstrap = jsc_context_evaluate(context, kBootstrap, -1);
    JSCValue* invoke = native(document, G_CALLBACK(on_invoke), 4);
    JSCValue* invoke_bare = native(document, G_CALLBACK(on_invoke_bare), 3);
    JSCValue* listen = native(document, G_CALLBACK(on_listen), 4);
    JSCValue* unlisten = native(document, G_CALLBACK(on_unlisten), 4);
    JSCValue* deliver = bootstrap && jsc_value_is_function(bootstrap)
                            ? jsc_value_function_call(bootstrap, JSC_TYPE_VALUE, invoke,
                                                      JSC_TYPE_VALUE, invoke_bare, JSC_TYPE_VALUE,
                                                      listen, JSC_TYPE_VALUE, unlisten, G_TYPE_NONE)
                            : nullptr;
    // The bootstrap's closures now hold the functions, so these wrappers are no longer needed.
    g_object_unref(unlisten);
    g_object_unref(listen);
    g_object_unref(invoke_bare);
    g_object_unref(invoke);
    if (bootstrap) g_object_unref(bootstrap);
    bool fine = deliver && jsc_value_is_function(deliver);
    // Clears any exception from evaluating or calling the bootstrap, such as the TypeError a
    // second define of the non-configurable __velquin_bridge would raise.
    jsc_context_clear_exception(context);
    if (!fine) {
        if (deliver) g_object_unref(deliver);
        return false;
    }
    // The document owns this reference from here on.
    document->deliver = deliver;
    return true;
}

void end_calls_of(const Document& document) {
    // Answered from the main loop, not from inside the engine's navigation or frame teardown.
    auto* ended = new std::vector<PendingCall>;
    // Moves out every pending call of this document. A reply that arrives later finds no entry and
    // only frees itself.
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (it->second.document.get() != &document) {
            ++it;
            continue;
        }
        ended->push_back(std::move(it->second));
        it = g_pending.erase(it);
    }
    if (ended->empty()) {
        delete ended;
        return;
    }
    // The idle source owns the vector. Its destroy notify deletes it, and the calls' destructors
    // then release the promise functions.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            for (const PendingCall& call : *static_cast<std::vector<PendingCall>*>(data)) {
                fail(call, kNavigatedAway);
            }
            return G_SOURCE_REMOVE;
        },
        ended, [](gpointer data) { delete static_cast<std::vector<PendingCall>*>(data); });
}

// An event for an unknown handler id is dropped. A handler that throws is rethrown from a timer by
// the trampoline, so delivery itself returns normally.
void deliver_to(Document& document, std::uint64_t handler, const char* json) {
    auto h = document.handlers.find(handler);
    if (h == document.handlers.end()) return;
    // The handler may unlisten itself while it runs.
    JSCValue* fn = JSC_VALUE(g_object_ref(h->second.fn));
    // A payload that does not parse delivers nothing.
    if (JSCValue* value = jsc_value_new_from_json(document.context, json)) {
        JSCValue* done = jsc_value_function_call(document.deliver, JSC_TYPE_VALUE, fn,
                                                 JSC_TYPE_VALUE, value, G_TYPE_NONE);
        if (done) g_object_unref(done);
        g_object_unref(value);
    }
    g_object_unref(fn);
    // Clears any exception left by the parse or the trampoline call.
    jsc_context_clear_exception(document.context);
}

// Always replies. `alive` is false when the format is wrong, when the frame shows no document, or
// when its document has a different serial. For example, an event for serial 3 arriving after
// navigation to serial 4 replies false.
void deliver_event(WebKitUserMessage* message) {
    GVariant* params = webkit_user_message_get_parameters(message);
    bool alive = false;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kEventFormat))) {
        guint64 frame = 0, serial = 0, handler = 0;
        const char* json = nullptr;
        g_variant_get(params, "(ttt&s)", &frame, &serial, &handler, &json);
        auto document = current_document(frame);
        alive = document && document->serial == serial;
        if (alive) deliver_to(*document, handler, json);
    }
    webkit_user_message_send_reply(
        message, webkit_user_message_new(protocol::kEventMessage,
                                         g_variant_new(protocol::kEventReplyFormat, alive)));
}

}  // namespace velquin::shell::extension
