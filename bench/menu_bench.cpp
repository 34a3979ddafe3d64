// Menus, tray icons and menu bars through the real bridge, as a page makes them. First the
// time a page waits for a flat menu bar of 250 to 1,000 items (the most a menu may hold) to
// be made and shown, and the main loop's longest pause meanwhile; one of 20,000 is refused.
// Then the memory of many cycles of an image, a Menu of items with icons and accelerators
// shown as the window's menu bar, and a tray icon with that menu, each freed again: the
// resident size after a warm-up and every 250 cycles, with the heap's own figures (in use,
// free) and the resident size after malloc_trim. Prints; never fails. Run under a display:
// tools/with-xvfb.sh build/bench/menu_bench
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/page_commands.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "page_server.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"

namespace {

using namespace velquin;

constexpr const char* kPage = "<!doctype html><html><body>bench</body></html>";

// Resolves with {bars: [{n, made, shown, error, pause}], memory: [{cycles, rss_kb, heap_in_use_kb,
// heap_free_kb}], trimmed, warm}. Each 'pause' post returns and resets the longest gap, so a bar's
// pause also covers closing the previous bar and building its own items. The memory rows are a
// baseline after 300 warm-up cycles, then one every 250 of 2,000 cycles: nine rows in all.
constexpr const char* kScript = R"js(
const B = window.__velquin_bridge;
const H = window.webkit.messageHandlers.velquinMemory;
const out = {bars: [], memory: []};
for (const n of [250, 500, 1000, 20000]) {
  const items = Array.from({length: n}, (_, i) => ({id: 'i' + i, text: 'Item ' + i}));
  let made = null, shown = null, error = null, menu = null;
  let start = performance.now();
  try {
    menu = await B.invoke('plugin:menu|new', {options: {items}});
    made = performance.now() - start;
    start = performance.now();
    await B.invoke('plugin:menu|set_as_window_menu', {rid: menu.rid});
    shown = performance.now() - start;
  } catch (e) { error = String(e.message || e); }
  out.bars.push({n, made, shown, error, pause: JSON.parse(await H.postMessage('pause'))});
  if (menu) await B.invoke('plugin:resources|close', {rid: menu.rid});
}
const rgba = Array.from({length: 16 * 16 * 4}, (_, i) => i % 256);
async function cycle(i) {
  const image = await B.invoke('plugin:image|new', {rgba, width: 16, height: 16});
  const keys = ['A', 'B', 'C', 'D'];
  const menu = await B.invoke('plugin:menu|new', {options: {items: [{text: '文件', items:
    keys.map(k => ({id: k, text: 'Item ' + k, icon: image, accelerator: 'Ctrl+Shift+' + k}))}]}});
  await B.invoke('plugin:menu|set_as_window_menu', {rid: menu.rid});
  await B.invoke('plugin:tray|new', {id: 't', icon: image, menu: menu.rid});
  await B.invoke('plugin:tray|remove_by_id', {id: 't'});
  await B.invoke('plugin:resources|close', {rid: menu.rid});
  await B.invoke('plugin:resources|close', {rid: image});
}
for (let i = 0; i < 300; i++) await cycle(i);
const WARM = 300, CYCLES = 2000;
out.memory.push({cycles: 0, ...JSON.parse(await H.postMessage('memory'))});
for (let i = 1; i <= CYCLES; i++) {
  await cycle(i);
  if (i % 250 == 0) out.memory.push({cycles: i, ...JSON.parse(await H.postMessage('memory'))});
}
out.trimmed = JSON.parse(await H.postMessage('trim'));
out.warm = WARM;
return JSON.stringify(out);
)js";

std::filesystem::path g_scratch;
shell::AppHandle g_app;
// g_last_tick of 0 means no tick yet; g_longest is in microseconds and is reset by each 'pause'
// message.
gint64 g_last_tick = 0, g_longest = 0;

// Called every millisecond by the timer from setup; the first call only records the time. For
// example, ticks at 1,000 and 48,000 us leave a gap of 47,000 us, reported as 47.0 ms.
gboolean tick(gpointer) {
    const gint64 now = g_get_monotonic_time();
    if (g_last_tick) g_longest = std::max(g_longest, now - g_last_tick);
    g_last_tick = now;
    return G_SOURCE_CONTINUE;
}

// statm gives the total size first and the resident size second, both in pages. With 4,096-byte
// pages, 2,500 resident pages give 2,500 × 4 = 10,000 KiB.
long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// uordblks and fordblks are bytes in use and free in the heap; integer division to KiB reads
// anything under 1 KiB as 0.
nlohmann::json memory() {
    const struct mallinfo2 heap = ::mallinfo2();
    return {{"rss_kb", resident_kb()},
            {"heap_in_use_kb", heap.uordblks / 1024},
            {"heap_free_kb", heap.fordblks / 1024}};
}

// Flushes all stdio first so that printed figures are not lost when the app exits, then removes
// the scratch folder with its data, cache and run folders.
void finish(int code) {
    std::fflush(nullptr);
    std::filesystem::remove_all(g_scratch);
    g_app.exit(code);
}

// Answers the page's three requests. 'pause' returns the longest gap in ms and resets it for the
// next bar. 'trim' calls malloc_trim(0) and then samples memory. Any other text samples memory.
// The reply is JSON text, which the script parses.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    char* what = jsc_value_to_string(value);
    nlohmann::json answer;
    if (std::string(what) == "pause") {
        answer = {{"longest_ms", static_cast<double>(g_longest) / 1000.0}};
        g_longest = 0;
    } else {
        if (std::string(what) == "trim") ::malloc_trim(0);
        answer = memory();
    }
    g_free(what);
    JSCValue* text = jsc_value_new_string(jsc_value_get_context(value), answer.dump().c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    return TRUE;
}

void print(const nlohmann::json& out) {
    for (const auto& bar : out.at("bars")) {
        const double n = bar.at("n").get<double>();
        // A bar whose make or show threw carries an error and may have null times, so it is
        // printed as refused and skips the arithmetic below.
        if (!bar.at("error").is_null()) {
            std::printf("menu bar of %.0f items: refused (%s)\n", n,
                        bar.at("error").get<std::string>().c_str());
            continue;
        }
        const double made = bar.at("made").get<double>(), shown = bar.at("shown").get<double>();
        // Both times are summed per 1,000 items: made 40 ms plus shown 60 ms for 500 items gives
        // 100 / 500 × 1000 = 200 ms.
        std::printf(
            "menu bar of %.0f items: made in %.0f ms, shown in %.0f ms (%.1f ms per 1,000 "
            "items); the main loop's longest pause %.0f ms\n",
            n, made, shown, (made + shown) / n * 1000,
            bar.at("pause").at("longest_ms").get<double>());
    }
    const auto& memory = out.at("memory");
    // The first row is the baseline taken after the warm-up (cycles 0); every row's changes are
    // printed against it.
    const auto& first = memory.front();
    std::printf(
        "after %d warm-up cycles (image, menu with icons and accelerators as menu bar, "
        "tray icon with the menu):\n",
        out.at("warm").get<int>());
    for (const auto& m : memory) {
        std::printf(
            "  cycle %5d: RSS %ld KiB (%+ld), heap in use %ld KiB (%+ld), heap free %ld KiB\n",
            m.at("cycles").get<int>(), m.at("rss_kb").get<long>(),
            m.at("rss_kb").get<long>() - first.at("rss_kb").get<long>(),
            m.at("heap_in_use_kb").get<long>(),
            m.at("heap_in_use_kb").get<long>() - first.at("heap_in_use_kb").get<long>(),
            m.at("heap_free_kb").get<long>());
    }
    const auto& last = memory.back();
    // With the script's rows this is 2,000. An RSS rise of 2,000 KiB then gives 2,000 × 1024 /
    // 2,000 = +1,024 B per cycle.
    const double cycles = last.at("cycles").get<double>();
    std::printf(
        "  per cycle: RSS %+.0f B, heap in use %+.0f B; RSS %+.2f %% over %.0f cycles\n",
        (last.at("rss_kb").get<double>() - first.at("rss_kb").get<double>()) * 1024 / cycles,
        (last.at("heap_in_use_kb").get<double>() - first.at("heap_in_use_kb").get<double>()) *
            1024 / cycles,
        (last.at("rss_kb").get<double>() / first.at("rss_kb").get<double>() - 1) * 100, cycles);
    const auto& trimmed = out.at("trimmed");
    std::printf("  after malloc_trim: RSS %ld KiB, heap in use %ld KiB, heap free %ld KiB\n",
                trimmed.at("rss_kb").get<long>(), trimmed.at("heap_in_use_kb").get<long>(),
                trimmed.at("heap_free_kb").get<long>());
}

// Completes the script call: on failure it prints the error and exits with 1; otherwise it parses
// and prints the results and exits with 0.
void on_done(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (!value) {
        std::fprintf(stderr, "benchmark failed: %s\n", error ? error->message : "?");
        if (error) g_error_free(error);
        // finish returns void, so returning its call ends here without parsing.
        return finish(1);
    }
    char* text = jsc_value_to_string(value);
    print(nlohmann::json::parse(text));
    g_free(text);
    g_object_unref(value);
    finish(0);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    // Only the served page starts the script; a finished load at any other URI is ignored.
    if (!uri || std::string(uri).rfind("http://127.0.0.1:", 0) != 0) return;
    webkit_web_view_call_async_javascript_function(view, kScript, -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_done, nullptr);
}

Result<void> setup(const shell::AppHandle& app) {
    g_app = app;
    // A one-millisecond timer on the default main context, left running for the whole run; its
    // gaps show how long the main loop was busy.
    g_timeout_add(1, tick, nullptr);
    // The handler name must match the script's messageHandlers.velquinMemory.
    return bench::open_page(app, kPage, "velquinMemory", on_message, on_load);
}

}  // namespace

int main() {
    // Also sets XDG_DATA_HOME and XDG_CACHE_HOME under the folder; empty when no folder could be
    // made.
    g_scratch = bench::scratch_data_home("velquin-menus");
    if (g_scratch.empty()) return 1;
    // The tray icons' pictures go there too.
    const auto run = g_scratch / "run";
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    // Set before the app is built, so later readers of XDG_RUNTIME_DIR get the owner-only folder,
    // which lies inside the scratch folder and goes with it.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);

    shell::Builder builder;
    builder.page_command_handler(commands::handle_page_command)
        .setup(setup)
        .web_extension_dir(VELQUIN_WEB_EXTENSION_DIR);
    config::BuiltInPages pages(config::built_in_page_table());
    auto app = builder.build(config::build_app_context(pages));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        // The scratch folder already exists at this point, so finish is called to remove it.
        finish(1);
        return 1;
    }
    // Control returns only once finish has called g_app.exit from on_done.
    app->run(nullptr);
}
