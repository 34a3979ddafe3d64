// Round trips of page calls through the real bridge (the web-process extension, grant check,
// JSON, command handler) against two references in the same page of the same run: WebKitGTK's
// script message handler with reply, and a bare custom-scheme fetch answered at once. Each
// sample times 5,000 calls, so that performance.now()'s coarse clock does not matter; the
// three alternate, several rounds each, with one call and with 64 calls in flight. Then single
// calls of 1, 16 and 50 MB of Base64 against the message handler, alternated the same way. Last,
// one call of 200 MB, with the longest pause of the shell's main loop meanwhile, beside that of
// an idle loop on a thread of its own: the pauses the machine itself causes.
// Prints; never fails. Run under a display: tools/with-xvfb.sh build/bench/bridge_bench
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/page_commands.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "figures.h"
#include "page_server.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"

namespace {

using namespace velquin;

constexpr const char* kPage = "<!doctype html><html><body>bench</body></html>";

// Resolves with {"1": {program: [ms per call, ...], handler: [...], scheme: [...]}, "64": ...}.
constexpr const char* kRoundTrips = R"js(
const ROUNDS = 7, CALLS = 5000;
const B = window.__velquin_bridge;
const H = window.webkit.messageHandlers.velquinBench;
const cases = {
  program: () => B.invoke('app_version'),
  handler: () => H.postMessage('app_version'),
  scheme: () => fetch('velquin-bare://localhost/', {method: 'POST', body: ''}).then(r => r.text()),
};
async function sample(fn, n, inFlight) {
  let next = 0;
  async function worker() { while (next < n) { next++; await fn(); } }
  const start = performance.now();
  await Promise.all(Array.from({length: inFlight}, worker));
  return (performance.now() - start) / n;
}
for (const fn of Object.values(cases)) await sample(fn, 500, 8);
const out = {};
for (const k of [1, 64]) {
  const per = {program: [], handler: [], scheme: []};
  for (let r = 0; r < ROUNDS; r++) {
    const order = r % 2 ? ['scheme', 'handler', 'program'] : ['program', 'handler', 'scheme'];
    for (const name of order) per[name].push(await sample(cases[name], CALLS, k));
  }
  out[k] = per;
}
return JSON.stringify(out);
)js";

// Resolves with {"1": {program: [ms per call, ...], handler: [...]}, "16": ..., "50": ...}: one
// call in flight, carrying that many MB of Base64; the handler is posted the same object.
constexpr const char* kLargeRoundTrips = R"js(
const ROUNDS = 7;
const B = window.__velquin_bridge;
const H = window.webkit.messageHandlers.velquinBench;
const out = {};
for (const [mb, calls] of [[1, 20], [16, 3], [50, 1]]) {
  const args = {filename: 'x.bin', dataBase64: 'QUJD'.repeat(mb * 256 * 1024)};
  const cases = {
    program: () => B.invoke('app_version', args),
    handler: () => H.postMessage(args),
  };
  for (const fn of Object.values(cases)) await fn();
  const per = {program: [], handler: []};
  for (let r = 0; r < ROUNDS; r++) {
    const order = r % 2 ? ['handler', 'program'] : ['program', 'handler'];
    for (const name of order) {
      const start = performance.now();
      for (let i = 0; i < calls; i++) await cases[name]();
      per[name].push((performance.now() - start) / calls);
    }
  }
  out[mb] = per;
}
return JSON.stringify(out);
)js";

// Tells the round trip in ms of one call carrying 200 MB of Base64 through the title, which
// the shell learns without running script of its own, so the figure holds only the call.
constexpr const char* kLargeCallTitle = "velquin-large-call ";
constexpr const char* kLargeCall = R"js(
const blob = 'QUJD'.repeat(50 * 1024 * 1024);
const start = performance.now();
await window.__velquin_bridge.invoke('app_version', {filename: 'x.bin', dataBase64: blob});
document.title = 'velquin-large-call ' + (performance.now() - start);
)js";

std::filesystem::path g_scratch;
shell::AppHandle g_app;
// Ticks every millisecond and keeps the longest time between two ticks.
class PauseMeter {
  public:
    explicit PauseMeter(GMainContext* context) {
        source_ = g_timeout_source_new(1);
        g_source_set_callback(source_, tick, this, nullptr);
        g_source_attach(source_, context);
    }
    ~PauseMeter() {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    double longest_ms() const { return static_cast<double>(longest_.load()) / 1000.0; }

  private:
    static gboolean tick(gpointer data) {
        auto* self = static_cast<PauseMeter*>(data);
        gint64 now = g_get_monotonic_time();
        if (self->last_) self->longest_ = std::max(self->longest_.load(), now - self->last_);
        self->last_ = now;
        return G_SOURCE_CONTINUE;
    }
    GSource* source_;
    gint64 last_ = 0;
    std::atomic<gint64> longest_ = 0;
};

// The reference: a loop with nothing to do, on a thread of its own.
class IdleLoop {
  public:
    IdleLoop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        meter_ = std::make_unique<PauseMeter>(context_);
        thread_ = std::thread([this] { g_main_loop_run(loop_); });
    }
    ~IdleLoop() {
        g_main_loop_quit(loop_);
        g_main_context_wakeup(context_);
        thread_.join();
        meter_.reset();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    double longest_ms() const { return meter_->longest_ms(); }

  private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::unique_ptr<PauseMeter> meter_;
    std::thread thread_;
};

std::unique_ptr<PauseMeter> g_main_meter;
std::unique_ptr<IdleLoop> g_idle_loop;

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

gboolean on_handler_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "0.1.20");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

void finish(int code) {
    std::fflush(nullptr);
    std::filesystem::remove_all(g_scratch);
    g_app.exit(code);
}

std::vector<double> micros(const nlohmann::json& millis) {
    auto values = millis.get<std::vector<double>>();
    for (double& v : values) v *= 1000;
    return values;
}

void print_figures(const nlohmann::json& results) {
    for (const char* in_flight : {"1", "64"}) {
        const auto& per = results.at(in_flight);
        const auto program = micros(per.at("program"));
        for (const auto& [reference, label] :
             {std::pair{"handler", "script message handler with reply"},
              std::pair{"scheme", "bare custom-scheme fetch"}}) {
            bench::print_figure(std::string(in_flight) + " in flight, against the " + label,
                                "program", program, "reference", micros(per.at(reference)), "us");
        }
    }
}

JSCValue* finish_script(GObject* view, GAsyncResult* result) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (!value) {
        std::fprintf(stderr, "benchmark failed: %s\n", error ? error->message : "?");
        if (error) g_error_free(error);
        finish(1);
    }
    return value;
}

void on_large_call(GObject* view, GAsyncResult* result, gpointer) {
    if (JSCValue* value = finish_script(view, result)) g_object_unref(value);
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
    const char* title = webkit_web_view_get_title(view);
    std::string_view prefix = kLargeCallTitle;
    if (!title || std::string_view(title).substr(0, prefix.size()) != prefix) return;
    double main_pause = g_main_meter->longest_ms(), idle_pause = g_idle_loop->longest_ms();
    g_main_meter.reset();
    g_idle_loop.reset();
    std::printf(
        "one call of 200 MB of Base64: round trip %.0f ms, the main loop's longest pause "
        "meanwhile %.1f ms (an idle loop's %.1f ms)\n",
        g_ascii_strtod(title + prefix.size(), nullptr), main_pause, idle_pause);
    finish(0);
}

// The script's answer, parsed; null when it failed (and the bench is over).
nlohmann::json script_answer(GObject* view, GAsyncResult* result) {
    JSCValue* value = finish_script(view, result);
    if (!value) return nullptr;
    char* text = jsc_value_to_string(value);
    auto answer = nlohmann::json::parse(text);
    g_free(text);
    g_object_unref(value);
    return answer;
}

void on_large_round_trips(GObject* view, GAsyncResult* result, gpointer) {
    auto results = script_answer(view, result);
    if (results.is_null()) return;
    for (const char* mb : {"1", "16", "50"}) {
        const auto& per = results.at(mb);
        bench::print_figure(std::string("one call of ") + mb +
                                " MB of Base64, against the script message handler with reply",
                            "program", per.at("program").get<std::vector<double>>(), "reference",
                            per.at("handler").get<std::vector<double>>(), "ms");
    }

    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
    g_main_meter = std::make_unique<PauseMeter>(nullptr);
    g_idle_loop = std::make_unique<IdleLoop>();
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), kLargeCall, -1, nullptr,
                                                   nullptr, nullptr, nullptr, on_large_call,
                                                   nullptr);
}

void on_round_trips(GObject* view, GAsyncResult* result, gpointer) {
    auto results = script_answer(view, result);
    if (results.is_null()) return;
    print_figures(results);
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), kLargeRoundTrips, -1,
                                                   nullptr, nullptr, nullptr, nullptr,
                                                   on_large_round_trips, nullptr);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || std::string(uri).rfind("http://127.0.0.1:", 0) != 0) return;
    webkit_web_view_call_async_javascript_function(view, kRoundTrips, -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_round_trips, nullptr);
}

Result<void> setup(const shell::AppHandle& app) {
    g_app = app;
    return bench::open_page(app, kPage, "velquinBench", on_handler_message, on_load);
}

}  // namespace

int main() {
    // The web view's profile goes to a scratch folder, not the user's.
    g_scratch = bench::scratch_data_home("velquin-bridge");
    if (g_scratch.empty()) return 1;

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
