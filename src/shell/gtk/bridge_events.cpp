// Events to pages. A listener belongs to the web view and the origin that registered it, and
// an event reaches it only while the main frame shows that origin: delivery runs in the main
// frame, so a listener that a frame of another origin registered is never served there.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>

#include "shell/args.h"
#include "shell/call_origin.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/bridge_state.h"

namespace velquin::shell {
namespace {

// Handler ids travel as JavaScript numbers.
constexpr std::uint64_t kMaxSafeInteger = (1ull << 53) - 1;

Result<std::string> read_event(const PageCall& call) {
    auto event = read_text(call, "event");
    if (!event) return event;
    if (!valid_event_name(*event)) {
        return make_error("invalid args `event` for command `" + call.command +
                          "`: event names may hold only letters, digits, '-', '/', ':' and '_'");
    }
    return event;
}

Json payload_of(const PageCall& call) {
    if (!call.args.is_object()) return nullptr;
    auto it = call.args.find("payload");
    return it == call.args.end() ? Json(nullptr) : *it;
}

}  // namespace

std::string main_frame_origin(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? origin_of(uri).value_or("") : "";
}

bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

void event_listen(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto event = read_event(call);
    if (!event) return call.respond.reject(event.error());
    auto handler = read_u64(call, "handler");
    if (!handler) return call.respond.reject(handler.error());
    if (*handler > kMaxSafeInteger) {
        return call.respond.reject("invalid args `handler` for command `" + call.command +
                                   "`: the handler id is not a safe integer");
    }
    auto view = bridge.views.find(caller.view);
    if (view == bridge.views.end()) return call.respond.reject("the window was closed");
    Listener listener{view->second.next_event_id++, *event, *handler, caller.origin};
    view->second.listeners.push_back(listener);
    call.respond.resolve(listener.event_id);
}

void event_unlisten(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto event = read_event(call);
    if (!event) return call.respond.reject(event.error());
    auto id = read_u64(call, "eventId");
    if (!id) return call.respond.reject(id.error());
    // An id that is unknown, or another origin's, is a no-op.
    if (auto view = bridge.views.find(caller.view); view != bridge.views.end()) {
        std::erase_if(view->second.listeners, [&](const Listener& l) {
            return l.event_id == *id && l.event == *event && l.origin == caller.origin;
        });
    }
    call.respond.resolve(nullptr);
}

void event_emit(BridgeState& bridge, const PageCall& call, bool to_target) {
    std::optional<std::string> target;
    if (to_target) {
        auto label = read_text(call, "target");
        if (!label) return call.respond.reject(label.error());
        target = *label;
    }
    auto event = read_event(call);
    if (!event) return call.respond.reject(event.error());
    deliver_event(bridge, *event, payload_of(call), target ? &*target : nullptr);
    call.respond.resolve(nullptr);
}

void deliver_event(BridgeState& bridge, std::string_view event, const Json& payload,
                   const std::string* target) {
    for (auto& [view, entry] : bridge.views) {
        if (target && entry.label != *target) continue;
        std::string origin;
        for (const Listener& listener : entry.listeners) {
            if (listener.event != event) continue;
            if (origin.empty()) origin = main_frame_origin(view);
            if (listener.origin != origin) continue;
            Json message = {
                {"event", listener.event}, {"id", listener.event_id}, {"payload", payload}};
            std::string script = "window." + std::string(kBridgeGlobal) + "&&window." +
                                 std::string(kBridgeGlobal) + ".dispatch(" +
                                 std::to_string(listener.handler) + "," +
                                 message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
            webkit_web_view_evaluate_javascript(view, script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        }
    }
}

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
