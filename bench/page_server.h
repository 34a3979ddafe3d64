#pragma once
// For benchmarks that drive the shell from a page: the page served on a loopback port (an
// origin the shell grants its built-in commands) and shown in "main" with a message handler of
// the benchmark's own, and a scratch folder for the web view's data.
#include <libsoup/soup.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "common/result.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"

namespace velquin::bench {

// Serves `page` (which must outlive the server) at every path; the port, or why it failed.
inline Result<int> serve_page(const char* page) {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server, "/",
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
            const auto* html = static_cast<const char*>(data);
            soup_server_message_set_status(message, 200, nullptr);
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, html,
                                             std::char_traits<char>::length(html));
        },
        const_cast<char*>(page), nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string text = error->message;
        g_error_free(error);
        return make_error(text);
    }
    GSList* uris = soup_server_get_uris(server);
    const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return port;
}

using MessageHandler = gboolean (*)(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                    gpointer);
using LoadHandler = void (*)(WebKitWebView*, WebKitLoadEvent, gpointer);

// Serves `page`, gives the window "main" the script message handler `name` (with reply) and
// `on_load`, and navigates it there.
inline Result<void> open_page(const shell::AppHandle& app, const char* page, const char* name,
                              MessageHandler on_message, LoadHandler on_load) {
    auto port = serve_page(page);
    if (!port) return std::move(port).take_error();
    auto window = shell::state_of(app)->find_window("main");
    if (!window) return make_error("no main window");
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window->view);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, name, nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + std::string(name)).c_str(),
                     G_CALLBACK(on_message), nullptr);
    g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load), nullptr);
    // The page stands where the backend's would: only that port is granted.
    app.admit_backend(static_cast<std::uint16_t>(*port));
    return app.navigate("main", "http://127.0.0.1:" + std::to_string(*port) + "/");
}

// A fresh folder under the system's temporary one that takes the web view's data and cache;
// empty when none could be made.
inline std::filesystem::path scratch_data_home(const char* name) {
    std::string scratch = std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX");
    if (!mkdtemp(scratch.data())) return {};
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    return scratch;
}

}  // namespace velquin::bench
