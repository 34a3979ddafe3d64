/*
 * Binds the updater's page commands to this process: each command fills a setup of platform tools
 * and callbacks and hands it to the matching _with function, which does the work. The three
 * objects below live for the whole process and are shared across calls, so cancel_update reaches
 * the same slot and flag a running download uses, and the one VerifiedInstallers registry is given
 * to both the download and the install setup. Download and install each ask for the program's temp
 * directory first and return an error message when it cannot be had.
 */
#include "updater/update_commands.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "config/app_context.h"
#include "log/log.h"
#include "platform/env.h"
#include "platform/system_tools.h"
#include "platform/user_folders.h"
#include "updater/check.h"
#include "updater/download.h"
#include "updater/install.h"
#include "updater/manifest_url.h"
#include "updater/verified_installers.h"

namespace velquin::updater {
namespace {

// Shared by download_update and cancel_update: cancel_download is given this slot together with
// DOWNLOAD_CANCELLED, the same pair a download's setup carries.
DownloadChildSlot DOWNLOAD_CHILD;
std::atomic<bool> DOWNLOAD_CANCELLED{false};
// One registry for the whole process, passed to both setups, so what a download records is still
// there for a later install_update call.
VerifiedInstallers VERIFIED_INSTALLERS;

}  // namespace

Result<shell::Json> check_update() {
    return check_update_with({
        .manifest_url = update_manifest_url(),
        .download_tool = platform::system_tools().download,
        .current_version = config::kVersion,
    });
}

Result<void> download_update(const shell::AppHandle& app, const std::string& url,
                             const std::string& sha256, std::uint64_t size,
                             const std::string& version) {
    auto temp_dir = platform::program_temp_dir(config::kIdentifier);
    if (!temp_dir) return make_error("无法启动下载：" + temp_dir.error());
    const DownloadSetup setup{
        .temp_dir = *temp_dir,
        .tools = platform::system_tools(),
        .slot = DOWNLOAD_CHILD,
        .cancelled = DOWNLOAD_CANCELLED,
        .verified = VERIFIED_INSTALLERS,
        .emit = [&app](std::string_view event,
                       shell::Json payload) { (void)app.emit(event, std::move(payload)); },
    };
    return download_update_with(setup, {url, sha256, size, version});
}

void cancel_update() {
    cancel_download(DOWNLOAD_CHILD, DOWNLOAD_CANCELLED);
}

Result<void> install_update(const std::string& version) {
    auto temp_dir = platform::program_temp_dir(config::kIdentifier);
    if (!temp_dir) return make_error("无法写入更新脚本：" + temp_dir.error());
    const InstallSetup setup{
        .temp_dir = *temp_dir,
        .tools = platform::system_tools(),
        .verified = VERIFIED_INSTALLERS,
        .executable_path = [] { return platform::executable_path(); },
        .wait_pid = platform::current_process_id(),
        .log = [](std::string_view line) { log::log_line(line); },
        .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        // Immediately: no window hooks, no backend stop, no static destructors.
        .exit = [](int code) { std::_Exit(code); },
    };
    return install_update_with(setup, version);
}

}  // namespace velquin::updater
