// The transport: each page call is a fetch POST to the bridge scheme. Who calls is read from
// the request the engine built (its Origin and Referer headers, its web view), never from the
// message; the grant check runs before the arguments are even read.
#include "shell/gtk/bridge.h"

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "shell/acl.h"
#include "shell/call_origin.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/page_host.h"

namespace velquin::shell {
namespace {

// Beyond this the call is answered with an error instead of being read.
constexpr gsize kMaxBody = 512u * 1024 * 1024;
// Deeper JSON is refused before parsing, so nothing recursive meets it later.
constexpr int kMaxDepth = 256;

std::string page_host_origin() {
    return std::string(kPageScheme) + "://" + std::string(kPageHost);
}

void send(WebKitURISchemeRequest* request, const std::string& allow_origin, bool ok,
          const std::string& body) {
    gsize size = body.size();
    GInputStream* stream =
        g_memory_input_stream_new_from_data(g_memdup2(body.data(), size), size, g_free);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, ok ? 200 : 400, ok ? "OK" : "Bad Request");
    webkit_uri_scheme_response_set_content_type(
        response, ok ? "application/json" : "text/plain; charset=utf-8");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!allow_origin.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
    }
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

std::string answer_text(bool ok, const Json& value) {
    if (!ok && value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct SchemeChannel : Responder::Channel {
    std::weak_ptr<BridgeState> bridge;
    std::uint64_t id = 0;
    std::atomic<bool> answered = false;

    void answer(bool ok, Json value) override {
        if (answered.exchange(true)) return;
        auto state = bridge.lock();
        if (!state) return;
        state->app->run_on_main([weak = bridge, id = id, ok, value = std::move(value)] {
            if (auto b = weak.lock()) b->finish(id, ok, value);
        });
    }
};

bool too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The whole body, or nothing when it is larger than the limit or cannot be read.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    std::string data;
    if (!body) return data;
    char chunk[65536];
    bool fine = true;
    for (;;) {
        gssize n = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr);
        if (n < 0 || data.size() + static_cast<gsize>(n) > kMaxBody) {
            fine = false;
            break;
        }
        if (n == 0) break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    g_object_unref(body);
    if (!fine) return std::nullopt;
    return data;
}

// The command name from the request's path; nothing when the message is malformed.
std::optional<std::string> command_of(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (!path || path[0] != '/' || path[1] == '\0') return std::nullopt;
    gchar* name = g_uri_unescape_string(path + 1, nullptr);
    if (!name) return std::nullopt;
    std::string command(name);
    g_free(name);
    return command;
}

bool raw_payload(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* query = uri ? std::strchr(uri, '?') : nullptr;
    return query && std::strcmp(query, "?raw") == 0;
}

void receive(WebKitURISchemeRequest* request, BridgeState& bridge) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    std::string allow_origin = origin_header ? origin_header : "";

    const char* method = webkit_uri_scheme_request_get_http_method(request);
    auto command = command_of(request);
    if (!method || std::strcmp(method, "POST") != 0 || !command) {
        send(request, allow_origin, false, "invalid bridge message");
        return;
    }

    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto known = bridge.views.find(view);
    std::string label = known == bridge.views.end() ? std::string() : known->second.label;
    auto origin = call_origin(origin_header, referer, page_host_origin());
    auto allowed =
        origin ? check_command(bridge.app->context.permissions, *command, label, label, *origin)
               : Result<void>(make_error("Command " + *command + " not allowed by ACL"));
    if (!allowed) {
        send(request, allow_origin, false, allowed.error());
        return;
    }

    auto body = read_body(request);
    if (!body) {
        send(request, allow_origin, false, "the call's arguments are too large to be read");
        return;
    }
    Json args;
    if (raw_payload(request)) {
        args = Json::binary(std::vector<std::uint8_t>(body->begin(), body->end()));
    } else if (!body->empty()) {
        if (too_deep(*body)) {
            send(request, allow_origin, false,
                 "invalid bridge message: the arguments nest too deeply");
            return;
        }
        args = Json::parse(*body, nullptr, false);
        if (args.is_discarded()) {
            send(request, allow_origin, false,
                 "invalid bridge message: the arguments are not JSON");
            return;
        }
    }

    std::uint64_t id = bridge.next_call++;
    g_object_ref(request);
    bridge.pending[id] = PendingCall{view, request, allow_origin};
    auto channel = std::make_shared<SchemeChannel>();
    channel->bridge = bridge.weak_from_this();
    channel->id = id;
    Responder respond(channel);

    if (command->starts_with("plugin:")) {
        run_built_in(bridge, Caller{view, allow_origin}, *command, args, respond);
        return;
    }
    PageCall call{*command, std::move(args), bridge.app->handle(), respond};
    const auto& handler = bridge.app->page_command_handler;
    if (!handler || !handler(call)) respond.reject("Command " + *command + " not found");
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    receive(request, *static_cast<BridgeState*>(data));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // A new document in the main frame: the old one's listeners and requests are gone with it.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& bridge = *static_cast<BridgeState*>(data);
    if (auto it = bridge.views.find(view); it != bridge.views.end()) {
        it->second.listeners.clear();
        it->second.app_events.clear();
    }
}

}  // namespace

void BridgeState::finish(std::uint64_t id, bool ok, const Json& value) {
    auto it = pending.find(id);
    if (it == pending.end()) return;
    PendingCall call = std::move(it->second);
    pending.erase(it);
    send(call.request, call.allow_origin, ok, answer_text(ok, value));
    g_object_unref(call.request);
}

std::shared_ptr<BridgeState> install_bridge(WebKitWebContext* context, AppState& app) {
    auto bridge = std::make_shared<BridgeState>();
    bridge->app = &app;
    std::string scheme(kBridgeScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, bridge.get(),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // CORS-enabled, so that pages of any origin can reach it and say who they are; secure, so
    // that https pages may call it too (and be refused by the grant check, not by the engine).
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    return bridge;
}

void attach_bridge(BridgeState& bridge, WebKitWebView* view, const std::string& window_label) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    WebKitUserScript* script =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    BridgeView& entry = bridge.views[view];
    entry.label = window_label;
    entry.load_handler =
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &bridge);
}

void detach_bridge(BridgeState& bridge, WebKitWebView* view) {
    auto it = bridge.views.find(view);
    if (it == bridge.views.end()) return;
    if (it->second.load_handler) g_signal_handler_disconnect(view, it->second.load_handler);
    bridge.views.erase(it);
    for (auto call = bridge.pending.begin(); call != bridge.pending.end();) {
        if (call->second.view != view) {
            ++call;
            continue;
        }
        send(call->second.request, call->second.allow_origin, false, "the window was closed");
        g_object_unref(call->second.request);
        call = bridge.pending.erase(call);
    }
}

}  // namespace velquin::shell
