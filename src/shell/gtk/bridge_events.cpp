// Events to pages. A listener belongs to the frame document that registered it; an event goes
// to that document through the bridge's extension, which hands it to the handler only while
// the frame still shows that document. A listener whose document is gone is dropped.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>

#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/call_origin.h"
#include "shell/event_args.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/page_resources.h"

namespace velquin::shell {
namespace {

// Who an event went to, for its reply.
struct EventTarget {
    // A weak reference, so a reply that arrives after the bridge state is gone changes nothing.
    std::weak_ptr<BridgeState> bridge;
    WebKitWebView* view = nullptr;
    std::uint64_t frame = 0;
    std::uint64_t document = 0;
};

// Takes back ownership of the target allocated in send_event, so it is freed on every path. A
// failed send (no reply) or a reply in another format counts as alive. Only an explicit false
// removes listeners, and then every listener of that view with the same frame and document goes,
// not just the one this event was for.
void on_event_reply(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<EventTarget> target(static_cast<EventTarget*>(data));
    WebKitUserMessage* reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (!reply) return;
    GVariant* params = webkit_user_message_get_parameters(reply);
    gboolean alive = TRUE;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kEventReplyFormat))) {
        g_variant_get(params, "(b)", &alive);
    }
    g_object_unref(reply);
    auto bridge = target->bridge.lock();
    if (alive || !bridge) return;
    if (auto entry = bridge->views.find(target->view); entry != bridge->views.end()) {
        std::erase_if(entry->second.listeners, [&](const Listener& l) {
            return l.frame == target->frame && l.document == target->document;
        });
    }
}

// The replace error handler substitutes invalid UTF-8 in payload strings instead of throwing. Each
// send heap-allocates its own target, which on_event_reply then owns.
void send_event(BridgeState& bridge, WebKitWebView* view, const Listener& listener,
                const Json& payload) {
    Json message = event_message(listener.event, listener.event_id, payload);
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    GVariant* params = g_variant_new(protocol::kEventFormat, listener.frame, listener.document,
                                     listener.handler, text.c_str());
    auto* target =
        new EventTarget{bridge.weak_from_this(), view, listener.frame, listener.document};
    webkit_web_view_send_message_to_page(view,
                                         webkit_user_message_new(protocol::kEventMessage, params),
                                         nullptr, on_event_reply, target);
}

}  // namespace

// Empty both when the view has no URI and when origin_of yields no origin for it.
std::string main_frame_origin(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? origin_of(uri).value_or("") : "";
}

// Event ids come from a per-view counter starting at 1, so they are unique within one view only.
// The listener records the caller's origin, frame and document, which later limit both delivery
// and unlisten.
void event_listen(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto event = read_event_name(call);
    if (!event) return call.respond.reject(event.error());
    auto handler = read_handler_id(call);
    if (!handler) return call.respond.reject(handler.error());
    auto view = bridge.views.find(caller.view);
    if (view == bridge.views.end()) return call.respond.reject(texts::kWindowClosed);
    Listener listener{view->second.next_event_id++,
                      *event,
                      *handler,
                      caller.origin,
                      caller.frame,
                      caller.document};
    view->second.listeners.push_back(listener);
    call.respond.resolve(listener.event_id);
}

void event_unlisten(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto event = read_event_name(call);
    if (!event) return call.respond.reject(event.error());
    auto id = read_u64(call, "eventId");
    if (!id) return call.respond.reject(id.error());
    // An id that is unknown, or another origin's, is a no-op.
    if (auto view = bridge.views.find(caller.view); view != bridge.views.end()) {
        std::erase_if(view->second.listeners, [&](const Listener& l) {
            // An entry is removed only when the id, the event name and the registering origin all
            // match.
            return l.event_id == *id && l.event == *event && l.origin == caller.origin;
        });
    }
    call.respond.resolve(nullptr);
}

// A null target pointer tells deliver_event to reach every window's listeners.
void event_emit(BridgeState& bridge, const PageCall& call, bool to_target) {
    auto emit = read_emit(call, to_target);
    if (!emit) return call.respond.reject(emit.error());
    deliver_event(bridge, emit->event, emit->payload, emit->target ? &*emit->target : nullptr);
    call.respond.resolve(nullptr);
}

namespace {

// To the view's listeners of the event (registered by `only_origin`, when given); each goes to
// the document that registered it.
void deliver_in_view(BridgeState& bridge, WebKitWebView* view, const BridgeView& entry,
                     std::string_view event, const Json& payload, const std::string* only_origin) {
    for (const Listener& listener : entry.listeners) {
        if (listener.event != event) continue;
        if (only_origin && listener.origin != *only_origin) continue;
        send_event(bridge, view, listener, payload);
    }
}

}  // namespace

// Windows are matched by label only; listeners of any origin in a matching view are sent the
// event.
void deliver_event(BridgeState& bridge, std::string_view event, const Json& payload,
                   const std::string* target) {
    for (auto& [view, entry] : bridge.views) {
        if (target && entry.label != *target) continue;
        deliver_in_view(bridge, view, entry, event, payload, nullptr);
    }
}

// The owner's view is kept as an untyped pointer and cast back. Nothing is sent once the view is
// untracked or its main frame has committed a new document since the owner was recorded, and only
// listeners registered by the owner's origin are reached.
void deliver_event_to(BridgeState& bridge, const ResourceOwner& owner, std::string_view event,
                      const Json& payload) {
    auto* view = static_cast<WebKitWebView*>(const_cast<void*>(owner.view));
    auto it = bridge.views.find(view);
    if (it == bridge.views.end() || it->second.document != owner.document) return;
    deliver_in_view(bridge, view, it->second, event, payload, &owner.origin);
}

// The name is validated on the calling thread; delivery is posted to the main thread, which alone
// touches bridge state. The payload is moved into the task, and app->bridge is checked when the
// task runs, not when it is posted.
Result<void> AppHandle::emit(std::string_view event, Json payload) const {
    if (!state_) return make_error("the event loop is not running");
    if (!valid_event_name(event)) return make_error("invalid event name: " + std::string(event));
    AppState* app = state_.get();
    bool posted = app->run_on_main([app, name = std::string(event), payload = std::move(payload)] {
        if (app->bridge) deliver_event(*app->bridge, name, payload, nullptr);
    });
    if (!posted) return make_error("the event loop is not running");
    return {};
}

}  // namespace velquin::shell
