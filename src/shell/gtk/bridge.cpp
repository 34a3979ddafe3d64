// The transport: each page call arrives as a user message from the shell's web-process
// extension, which reads the calling document's origin from the engine in a script world page
// script cannot reach. The web view is the one the message came to. The grant check runs
// before the arguments are even read; large arguments are read by a worker, off the main loop.
#include "shell/gtk/bridge.h"

#include <gio/gunixfdlist.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "shell/bridge_texts.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_arguments.h"
#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/gtk_builtin_host.h"
#include "shell/gtk/page_host.h"
#include "shell/gtk/page_resources.h"
#include "shell/gtk/sealed_payload.h"
#include "shell/page_call_route.h"

namespace velquin::shell {
namespace {

using protocol::PayloadKind;

using texts::kInvalidMessage;
using texts::kTooLarge;

const std::string& page_host_origin() {
    static const std::string origin = std::string(kPageScheme) + "://" + std::string(kPageHost);
    return origin;
}

void reply(WebKitUserMessage* message, bool ok, const std::string& text) {
    // A message's text must be UTF-8; only a text that is not is copied to mend it.
    const auto size = static_cast<gssize>(text.size());
    gchar* mended = g_utf8_validate(text.data(), size, nullptr)
                        ? nullptr
                        : g_utf8_make_valid(text.data(), size);
    GVariant* params =
        g_variant_new(protocol::kCallReplyFormat, ok, mended ? mended : text.c_str());
    g_free(mended);
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(protocol::kCallMessage, params));
}

std::string answer_text(bool ok, const Json& value) {
    if (!ok && value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::shared_ptr<Responder::Channel> channel_for(BridgeState& bridge, std::uint64_t id) {
    return std::make_shared<OnceChannel>([weak = bridge.weak_from_this(), id](bool ok, Json value) {
        auto state = weak.lock();
        if (!state) return;
        state->app->run_on_main([weak, id, ok, value = std::move(value)] {
            if (auto b = weak.lock()) b->finish(id, ok, value);
        });
    });
}

// Freeing a large value touches every page of it; a worker does that, not the main loop.
void release_on_worker(AppState& app, Json value) {
    if (value.is_null()) return;
    app.tasks.spawn([value = std::move(value)]() mutable { Json().swap(value); });
}

// Main thread: the call's arguments are read; the command runs unless its window went away.
// `large`: the arguments came through a sealed file and are freed by a worker.
void dispatch(BridgeState& bridge, std::uint64_t id, const Caller& caller,
              const std::string& command, Result<Json> args, bool large = false) {
    if (!bridge.pending.contains(id)) return;
    if (!args) return bridge.finish(id, false, Json(args.error()));
    PageCall call{command, std::move(*args), bridge.app->handle(),
                  Responder(channel_for(bridge, id))};
    route_page_call(call, bridge.app->page_command_handler,
                    [&](PageCall& built_in) { run_built_in(bridge, caller, built_in); });
    // What the command left of its arguments (nothing, when it took the call over).
    if (large) release_on_worker(*bridge.app, std::move(call.args));
}

// A worker maps the sealed file and parses it; the command then runs on the main thread.
void read_sealed(BridgeState& bridge, std::uint64_t id, Caller caller, std::string command, int fd,
                 bool raw) {
    AppState* app = bridge.app;
    app->tasks.spawn([app, weak = bridge.weak_from_this(), id, caller = std::move(caller),
                      command = std::move(command), fd, raw]() mutable {
        auto args = std::make_shared<Result<Json>>(make_error(kInvalidMessage));
        {
            SealedPayload payload(fd, protocol::kMaxPayload);
            if (payload.too_large()) {
                *args = make_error(kTooLarge);
            } else if (payload.valid()) {
                *args = read_arguments(payload.bytes(), raw, payload.slack());
            }
        }
        app->run_on_main([weak, id, caller, command, args] {
            if (auto state = weak.lock()) {
                dispatch(*state, id, caller, command, std::move(*args), true);
            }
        });
    });
}

// Taken from the message, not copied: the worker that reads the file also drops the last
// reference to it, so that freeing its pages never falls to the main loop.
int take_sealed_fd(WebKitUserMessage* message) {
    GUnixFDList* list = webkit_user_message_get_fd_list(message);
    if (!list) return -1;
    gint count = 0;
    gint* fds = g_unix_fd_list_steal_fds(list, &count);
    int fd = count == 1 ? fds[0] : -1;
    for (gint i = fd < 0 ? 0 : 1; i < count; ++i) ::close(fds[i]);
    g_free(fds);
    return fd;
}

void close_on_worker(AppState& app, int fd) {
    if (fd >= 0) app.tasks.spawn([fd] { ::close(fd); });
}

void receive(BridgeState& bridge, WebKitWebView* view, WebKitUserMessage* message) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kCallType))) {
        return reply(message, false, kInvalidMessage);
    }
    const char *command = nullptr, *origin = nullptr, *url = nullptr;
    guint64 frame = 0, document = 0;
    guint8 kind = 0;
    GVariant* inline_bytes = nullptr;
    g_variant_get(params, "(&s&s&stty@ay)", &command, &origin, &url, &frame, &document, &kind,
                  &inline_bytes);
    gsize size = 0;
    const void* data = g_variant_get_fixed_array(inline_bytes, &size, 1);
    std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
    int fd = take_sealed_fd(message);

    auto known = bridge.views.find(view);
    std::string label = known == bridge.views.end() ? std::string() : known->second.label;
    std::string name = command;
    auto allowed = check_page_call(bridge.app->context.permissions, name, label, origin, url,
                                   page_host_origin(), bridge.app->backend_port.get());
    if (!allowed || known == bridge.views.end()) {
        g_variant_unref(inline_bytes);
        close_on_worker(*bridge.app, fd);
        return reply(message, false, allowed ? texts::kWindowClosed : allowed.error());
    }

    std::uint64_t id =
        bridge.pending.add(PendingCall{view, WEBKIT_USER_MESSAGE(g_object_ref(message))});
    Caller caller{view, origin, frame, document};
    auto payload = static_cast<PayloadKind>(kind);
    bool sealed = payload == PayloadKind::JsonSealed || payload == PayloadKind::BytesSealed;
    if (!sealed) close_on_worker(*bridge.app, std::exchange(fd, -1));
    if (payload == PayloadKind::Json || payload == PayloadKind::Bytes) {
        auto args = bytes.size() > protocol::kInlinePayload
                        ? Result<Json>(make_error(kInvalidMessage))
                        : read_arguments(bytes, payload == PayloadKind::Bytes);
        g_variant_unref(inline_bytes);
        return dispatch(bridge, id, caller, name, std::move(args));
    }
    g_variant_unref(inline_bytes);
    if (payload == PayloadKind::TooLarge) {
        return dispatch(bridge, id, caller, name, make_error(kTooLarge));
    }
    if (fd < 0) {
        return dispatch(bridge, id, caller, name, make_error(kInvalidMessage));
    }
    read_sealed(bridge, id, std::move(caller), std::move(name), fd,
                payload == PayloadKind::BytesSealed);
}

gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    const char* name = webkit_user_message_get_name(message);
    if (!name || std::strcmp(name, protocol::kCallMessage) != 0) return FALSE;
    receive(*static_cast<BridgeState*>(data), view, message);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // A new document in the main frame: the old one's listeners and requests are gone with it.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& bridge = *static_cast<BridgeState*>(data);
    auto it = bridge.views.find(view);
    if (it == bridge.views.end()) return;
    it->second.listeners.clear();
    ++it->second.document;
    release_page_resources(bridge, view);
}

void on_initialize_extensions(WebKitWebContext* context, gpointer data) {
    webkit_web_context_set_web_extensions_directory(context,
                                                    static_cast<const std::string*>(data)->c_str());
}

}  // namespace

void BridgeState::finish(std::uint64_t id, bool ok, const Json& value) {
    auto call = pending.take(id);
    if (!call) return;
    reply(call->message, ok, answer_text(ok, value));
    g_object_unref(call->message);
}

std::shared_ptr<BridgeState> install_bridge(WebKitWebContext* context, AppState& app,
                                            const std::filesystem::path& extension_dir) {
    auto bridge = std::make_shared<BridgeState>();
    bridge->app = &app;
    bridge->builtin_host = make_gtk_builtin_host(*bridge);
    bridge->builtins = std::make_shared<BuiltinState>(*bridge->builtin_host);
    bridge->extension_dir = extension_dir.string();
    g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions),
                     &bridge->extension_dir);
    return bridge;
}

void attach_bridge(BridgeState& bridge, WebKitWebView* view, const std::string& window_label) {
    BridgeView& entry = bridge.views[view];
    entry.label = window_label;
    entry.load_handler =
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &bridge);
    show_app_menu_in(*bridge.builtins, window_label);
    entry.message_handler =
        g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), &bridge);
}

void detach_bridge(BridgeState& bridge, WebKitWebView* view) {
    auto it = bridge.views.find(view);
    if (it == bridge.views.end()) return;
    if (it->second.load_handler) g_signal_handler_disconnect(view, it->second.load_handler);
    release_page_resources(bridge, view);
    if (it->second.message_handler) g_signal_handler_disconnect(view, it->second.message_handler);
    bridge.views.erase(it);
    for (const PendingCall& call :
         bridge.pending.take_if([view](const PendingCall& c) { return c.view == view; })) {
        reply(call.message, false, texts::kWindowClosed);
        g_object_unref(call.message);
    }
}

}  // namespace velquin::shell
