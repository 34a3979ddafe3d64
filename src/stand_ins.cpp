// Minimal stand-ins for other layers, so the program runs end to end before they land.
#include "stand_ins.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "commands/page_commands.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "log/log.h"
#include "supervisor/event_hooks.h"
#include "supervisor/startup.h"

namespace velquin {

namespace {

constexpr std::string_view kIndex = R"html(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Velquin</title><style>
body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;background:#efece2;font-family:'Segoe UI','Microsoft YaHei',sans-serif}
.wrap{text-align:center;color:#6b675e}
.seal{display:inline-flex;align-items:center;justify-content:center;width:64px;height:64px;border-radius:14px;background:#c3272b;color:#fff;font-size:30px;font-weight:700;margin-bottom:18px}
p{font-size:14px;margin:0 0 16px}
.spin{width:22px;height:22px;border:2.5px solid rgba(26,26,24,.15);border-top-color:#1a1a18;border-radius:50%;margin:0 auto;animation:r 0.9s linear infinite}
@keyframes r{to{transform:rotate(360deg)}}
</style></head><body><div class="wrap"><div class="seal">V</div><p>正在启动Velquin…</p><div class="spin"></div></div></body></html>
)html";

constexpr std::string_view kError = R"html(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Velquin</title><style>
body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;background:#efece2;font-family:'Segoe UI','Microsoft YaHei',sans-serif}
</style></head><body><div class="box"><h1>Velquin启动失败</h1><button onclick="window.close()">关闭</button></div></body></html>
)html";

}  // namespace

namespace stand_in {
bool run_on_thread(std::size_t, const std::function<void()>& body) {
    std::thread(body).join();
    return true;
}
}  // namespace stand_in

namespace config {
std::span<const BuiltInPage> built_in_page_table() {
    return {};
}
std::optional<std::string> serve_built_in_page(std::string_view path) {
    if (path == "/error" || path == "/error.html") return std::string(kError);
    return std::string(kIndex);
}
AppContext build_app_context(const BuiltInPages& pages) {
    AppContext c;
    c.identity = {kProductName, kVersion, kIdentifier};
    WindowDefinition w;
    w.label = "main";
    w.url = "index.html";
    w.title = "Velquin";
    w.width = 1500;
    w.height = 940;
    w.min_width = 1080;
    w.min_height = 680;
    w.center = true;
    c.windows.push_back(w);
    c.pages = std::make_unique<BuiltInPages>(pages);
    return c;
}
}  // namespace config

namespace log {
void log_line(std::string_view message) {
    const char* appdata = std::getenv("APPDATA");
    std::filesystem::path dir =
        std::filesystem::path(appdata ? appdata : "/tmp") / "cn.marvo.desktop";
    std::filesystem::create_directories(dir);
    if (FILE* f = std::fopen((dir / "desktop.log").c_str(), "a")) {
        std::fprintf(f, "[%lld] %.*s\n", static_cast<long long>(std::time(nullptr)),
                     static_cast<int>(message.size()), message.data());
        std::fclose(f);
    }
}
}  // namespace log

namespace commands {
bool handle_page_command(shell::PageCall&) {
    return false;
}
}  // namespace commands

}  // namespace velquin
