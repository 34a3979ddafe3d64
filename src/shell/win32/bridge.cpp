// The bridge's transport on WebView2. The page half (bridge.js) posts
//   {"kind":"invoke","doc":MARK,"id":N,"command":NAME,"args":VALUE}   (or "bytes":[0..255,...])
// and is answered with {"kind":"answer","doc":MARK,"id":N,"ok":BOOL,"value":VALUE}; events go as
// {"kind":"event","doc":MARK,"handler":H,"message":{event,id,payload}}. MARK is the sending
// document's own random mark: a document ignores what carries another's, and a frame whose
// messages carry a new mark shows a new document.
#include "shell/win32/bridge.h"

#include <algorithm>
#include <utility>

#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/call_origin.h"
#include "shell/event_args.h"
#include "shell/page_call_route.h"
#include "shell/win32/app_state.h"
#include "shell/win32/web_view.h"
#include "shell/win32/win32_builtin_host.h"

namespace velquin::shell::win32 {
namespace {

// What one call may carry, as on the other hosts.
constexpr std::size_t kMaxMessage = 256u * 1024 * 1024;
// 2^53-1, the largest integer a JavaScript number holds exactly; a larger id could not be given
// back to the page unchanged.
constexpr std::uint64_t kMaxSafeInteger = (1ull << 53) - 1;

std::string text_of(const Json& message) {
    // Invalid UTF-8 is replaced rather than making the dump throw.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The call's arguments: its JSON value (none: an empty object), or its bytes as a binary value.
Result<Json> arguments_of(const Json& message) {
    if (auto bytes = message.find("bytes"); bytes != message.end()) {
        if (!bytes->is_array()) return make_error(texts::kInvalidMessage);
        std::vector<std::uint8_t> data;
        data.reserve(bytes->size());
        for (const Json& b : *bytes) {
            // Each element must be an unsigned integer no greater than 255, so [1, 300] or [-1]
            // makes the message invalid.
            if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
                return make_error(texts::kInvalidMessage);
            }
            data.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
        }
        return Json::binary(std::move(data));
    }
    auto args = message.find("args");
    return args == message.end() ? Json::object() : *args;
}

}  // namespace

Bridge::Bridge(AppState& app)
    : app_(app),
      builtin_host_(make_win32_builtin_host(app, *this)),
      builtins_(std::make_shared<BuiltinState>(*builtin_host_)) {}

// A caller counts as present only while its view lives, its frame still exists and that frame
// still shows the document with the caller's mark.
bool Bridge::still_there(const Caller& caller) const {
    auto view = caller.view.lock();
    if (!view || !view->has_frame(caller.frame)) return false;
    auto shown = shown_.find({caller.key, caller.frame});
    return shown != shown_.end() && shown->second == caller.mark;
}

void Bridge::forget(const WebViewHost* view, std::uint64_t frame, const std::string* keep) {
    auto gone = [&](const Caller& c) {
        // With keep set, entries of the frame whose mark equals *keep stay; with null, every entry
        // of the frame goes.
        return c.key == view && c.frame == frame && (!keep || c.mark != *keep);
    };
    pending_.take_if([&](const Pending& p) { return gone(p.caller); });
    std::erase_if(listeners_, [&](const Listener& l) { return gone(l.caller); });
}

void Bridge::answer(const Caller& caller, const Json& id, bool ok, const Json& value) {
    if (!still_there(caller)) return;
    Json message = {
        {"kind", "answer"}, {"doc", caller.mark}, {"id", id}, {"ok", ok}, {"value", value}};
    caller.view.lock()->post(caller.frame, text_of(message));
}

void Bridge::receive(WebViewHost& view, std::uint64_t frame, const std::string& source,
                     const std::string& json) {
    // The slack above kMaxMessage lets a slightly oversized call still be parsed and then refused
    // with kTooLarge below; anything larger is dropped without an answer.
    if (json.size() > kMaxMessage + 1024) return;
    Json message = Json::parse(json, nullptr, false);
    // Parsing without exceptions gives a discarded value on bad JSON, which is not an object and
    // is dropped.
    if (!message.is_object() || message.value("kind", "") != "invoke") return;
    auto id = message.find("id");
    auto mark = message.find("doc");
    // Without a valid id or mark there is nothing to answer, so the message is dropped silently.
    if (id == message.end() || !id->is_number_unsigned() ||
        id->get<std::uint64_t>() > kMaxSafeInteger || mark == message.end() || !mark->is_string()) {
        return;
    }
    Caller caller{view.weak_from_this(), &view, frame, mark->get<std::string>(),
                  origin_of(source).value_or("")};
    if (std::string& shown = shown_[{&view, frame}]; shown != caller.mark) {
        // Another document in the frame: the calls and listeners of the one before go with it.
        const bool first = shown.empty();
        forget(&view, frame, &caller.mark);
        shown = caller.mark;
        if (frame == kTopFrame && !first) top_document_gone(&view);
    }
    auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        // From here on the id is known, so each failure is answered with ok set to false.
        return answer(caller, *id, false, texts::kInvalidMessage);
    }
    const std::string name = command->get<std::string>();
    // The engine's word for the sender: the address of the document that posted the message.
    auto allowed = check_page_call(app_.context.permissions, name, view.label(),
                                   caller.origin.empty() ? nullptr : caller.origin.c_str(),
                                   source.c_str(), kPageHostOrigin, app_.backend_port.get());
    // The permission check comes before the size check, so a forbidden call is refused for its
    // permission even when it is too large.
    if (!allowed) return answer(caller, *id, false, allowed.error());
    if (json.size() > kMaxMessage) return answer(caller, *id, false, texts::kTooLarge);
    auto args = arguments_of(message);
    if (!args) return answer(caller, *id, false, args.error());

    // Pending entries are keyed by a call id local to the bridge; the page's own id travels inside
    // the entry.
    const std::uint64_t call_id = pending_.add(Pending{caller, *id});
    auto channel = std::make_shared<OnceChannel>(
        [app = &app_, weak = weak_from_this(), call_id](bool ok, Json value) {
            // The responder may fire on any thread, so the result moves to the main thread. The
            // bridge is held weakly, so a bridge that is gone drops the result. If the document
            // left in the meantime, forget has removed the entry and finish finds nothing.
            app->run_on_main([weak, call_id, ok, value = std::move(value)] {
                if (auto bridge = weak.lock()) bridge->finish(call_id, ok, value);
            });
        });
    PageCall call{name, std::move(*args), app_.handle(), Responder(channel)};
    route_page_call(call, app_.page_command_handler,
                    [&](PageCall& built_in) { run_built_in(caller, built_in); });
}

void Bridge::finish(std::uint64_t call, bool ok, const Json& value) {
    auto pending = pending_.take(call);
    if (pending) answer(pending->caller, pending->id, ok, value);
}

void Bridge::document_gone(const WebViewHost& view, std::uint64_t frame) {
    forget(&view, frame, nullptr);
    shown_.erase({&view, frame});
    if (frame == kTopFrame) top_document_gone(&view);
}

void Bridge::top_document_gone(const WebViewHost* view) {
    // top_ counts each view's top documents. A missing entry starts at 1, so the first replacement
    // makes it 2, and owners stamped with 1 stop being shown.
    ++top_.try_emplace(view, 1).first->second;
    release_page(*builtins_, view);
}

void Bridge::detach(const WebViewHost& view) {
    // Everything keyed on the view goes, including its generation count in top_.
    pending_.take_if([&](const Pending& p) { return p.caller.key == &view; });
    std::erase_if(listeners_, [&](const Listener& l) { return l.caller.key == &view; });
    std::erase_if(shown_, [&](const auto& entry) { return entry.first.first == &view; });
    release_page(*builtins_, &view);
    top_.erase(&view);
}

void Bridge::window_opened(const std::string& label) {
    show_app_menu_in(*builtins_, label);
}

bool Bridge::shows(const ResourceOwner& owner) const {
    auto top = top_.find(static_cast<const WebViewHost*>(owner.view));
    // A resource belongs to the top document that was current when the resource was made; once the
    // generation moves on, this check fails.
    return top != top_.end() && top->second == owner.document;
}

std::string Bridge::shown_origin(const void* view) const {
    // Linear scan of the windows; an unknown view gives an empty origin.
    for (const auto& [label, record] : app_.windows()) {
        if (record.view.get() == view) return origin_of(record.view->source()).value_or("");
    }
    return {};
}

void Bridge::deliver(const ResourceOwner& owner, std::string_view event, const Json& payload) {
    if (!shows(owner)) return;
    for (const Listener& listener : listeners_) {
        // Events for an owned resource reach only listeners in the owner's view with the same
        // origin, and only while the listener's document is still present.
        if (listener.event != event || listener.caller.key != owner.view ||
            listener.caller.origin != owner.origin || !still_there(listener.caller)) {
            continue;
        }
        send_event(listener, event, payload);
    }
}

void Bridge::run_built_in(const Caller& caller, PageCall& call) {
    std::string_view name = call.command;
    // The event commands are handled here because the listeners live in the bridge; every other
    // built-in goes to the shared built-in state.
    if (name == "plugin:event|listen") return listen(caller, call);
    if (name == "plugin:event|unlisten") return unlisten(caller, call);
    if (name == "plugin:event|emit") return emit_from(call, false);
    if (name == "plugin:event|emit_to") return emit_from(call, true);
    auto view = caller.view.lock();
    const WebViewHost* key = caller.key;
    // The owner is stamped with the view's current generation, for example 1 for its first top
    // document, which shows compares later.
    BuiltinCaller who{ResourceOwner{key, top_.try_emplace(key, 1).first->second, caller.origin},
                      std::nullopt};
    // The window label is set only when the view is alive and a window with that label is
    // registered.
    if (view && app_.has_window(view->label())) who.window = view->label();
    run_builtin(*builtins_, who, call);
}

void Bridge::listen(const Caller& caller, const PageCall& call) {
    auto event = read_event_name(call);
    if (!event) return call.respond.reject(event.error());
    auto handler = read_handler_id(call);
    if (!handler) return call.respond.reject(handler.error());
    // Checked after the arguments, so a listener is never stored for a document that has already
    // left.
    if (!still_there(caller)) return call.respond.reject(texts::kNavigatedAway);
    // Event ids come from a single counter for the whole bridge, so they differ across views and
    // frames.
    listeners_.push_back(Listener{caller, next_event_id_++, *event, *handler});
    call.respond.resolve(listeners_.back().event_id);
}

void Bridge::unlisten(const Caller& caller, const PageCall& call) {
    auto event = read_event_name(call);
    if (!event) return call.respond.reject(event.error());
    auto id = read_u64(call, "eventId");
    if (!id) return call.respond.reject(id.error());
    // An id that is unknown, or another origin's, is a no-op.
    std::erase_if(listeners_, [&](const Listener& l) {
        // Only a caller in the listener's own view with the same origin can remove it.
        return l.event_id == *id && l.event == *event && l.caller.key == caller.key &&
               l.caller.origin == caller.origin;
    });
    call.respond.resolve(nullptr);
}

void Bridge::emit_from(const PageCall& call, bool to_target) {
    auto request = read_emit(call, to_target);
    if (!request) return call.respond.reject(request.error());
    emit(request->event, request->payload, request->target ? &*request->target : nullptr);
    call.respond.resolve(nullptr);
}

void Bridge::emit(std::string_view event, const Json& payload, const std::string* target) {
    for (const Listener& listener : listeners_) {
        if (listener.event != event || !still_there(listener.caller)) continue;
        // still_there has just confirmed the view is alive, so lock() yields it here.
        if (target && listener.caller.view.lock()->label() != *target) continue;
        send_event(listener, event, payload);
    }
}

void Bridge::send_event(const Listener& listener, std::string_view event, const Json& payload) {
    Json message = {{"kind", "event"},
                    {"doc", listener.caller.mark},
                    {"handler", listener.handler},
                    {"message", event_message(event, listener.event_id, payload)}};
    listener.caller.view.lock()->post(listener.caller.frame, text_of(message));
}

}  // namespace velquin::shell::win32
