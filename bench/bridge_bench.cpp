// Round trips of page calls through the real bridge (grant check, JSON, command handler) against
// the bare engine transport (a custom-scheme request answered at once: no check, no JSON), in
// one page of one run. 2,000 sequential calls, then 2,000 with 64 in flight. Prints; never fails.
// Run under a display: tools/with-xvfb.sh build/bench/bridge_bench
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/page_commands.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"

namespace {

using namespace velquin;

constexpr const char* kPage = "<!doctype html><html><body>bench</body></html>";

// Runs in the page; resolves with one line of figures per case.
constexpr const char* kBench = R"js(
const B = window.__velquin_bridge;
const bridge = () => B.invoke('app_version');
const bare = () => fetch('velquin-bare://localhost/', {method: 'POST', body: ''}).then(r => r.text());
function median(a) { const s = a.slice().sort((x, y) => x - y); return s[s.length >> 1]; }
async function run(fn, n, inFlight) {
  const lat = [];
  let next = 0;
  async function worker() {
    while (next < n) {
      next++;
      const s = performance.now();
      await fn();
      lat.push(performance.now() - s);
    }
  }
  const start = performance.now();
  await Promise.all(Array.from({length: inFlight}, worker));
  const total = performance.now() - start;
  return {median: median(lat), perCall: total / n, perSecond: n / total * 1000};
}
await run(bridge, 200, 1); await run(bare, 200, 1);
const out = [];
for (const [name, fn] of [['bridge app_version', bridge], ['bare transport', bare]]) {
  for (const k of [1, 64]) {
    const r = await run(fn, 2000, k);
    out.push(`${name.padEnd(20)} in flight ${String(k).padStart(2)}: median ${r.median.toFixed(3)} ms, ` +
             `${r.perCall.toFixed(3)} ms per call, ${r.perSecond.toFixed(0)} calls/s`);
  }
}
return out.join('\n');
)js";

std::filesystem::path g_scratch;
shell::AppHandle g_app;

void bare(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data("1", 1, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, 1);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serve(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage,
                                     std::char_traits<char>::length(kPage));
}

void finish(int code) {
    std::filesystem::remove_all(g_scratch);
    g_app.exit(code);
}

void on_result(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (!value) {
        std::fprintf(stderr, "benchmark failed: %s\n", error ? error->message : "?");
        if (error) g_error_free(error);
        finish(1);
        return;
    }
    char* text = jsc_value_to_string(value);
    std::printf("%s\n", text);
    g_free(text);
    g_object_unref(value);
    finish(0);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || std::string(uri).rfind("http://127.0.0.1:", 0) != 0) return;
    webkit_web_view_call_async_javascript_function(view, kBench, -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_result, nullptr);
}

Result<void> setup(const shell::AppHandle& app) {
    g_app = app;
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, "/", serve, nullptr, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string text = error->message;
        g_error_free(error);
        return make_error(text);
    }
    GSList* uris = soup_server_get_uris(server);
    int port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    auto window = shell::state_of(app)->find_window("main");
    if (!window) return make_error("no main window");
    g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load), nullptr);
    return app.navigate("main", "http://127.0.0.1:" + std::to_string(port) + "/");
}

}  // namespace

int main() {
    // The web view's profile goes to a scratch folder, not the user's.
    std::string scratch = (std::filesystem::temp_directory_path() / "velquin-bridge-XXXXXX");
    if (!mkdtemp(scratch.data())) return 1;
    g_scratch = scratch;
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);

    shell::Builder builder;
    builder.page_command_handler(commands::handle_page_command)
        .setup(setup)
        .web_extension_dir(VELQUIN_WEB_EXTENSION_DIR);
    config::BuiltInPages pages(config::built_in_page_table());
    auto app = builder.build(config::build_app_context(pages));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        finish(1);
        return 1;
    }
    WebKitWebContext* context = shell::state_of(app->handle())->web_context;
    webkit_web_context_register_uri_scheme(context, "velquin-bare", bare, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(context), "velquin-bare");
    app->run(nullptr);
}
