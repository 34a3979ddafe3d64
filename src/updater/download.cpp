#include "updater/download.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/fs.h"
#include "updater/hash.h"
#include "updater/installer_files.h"
#include "updater/page_input.h"

namespace velquin::updater {
namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(250);
constexpr std::string_view kCancelled = "下载已取消";

void stop(platform::Child child) {
    child.terminate();
    (void)child.try_wait();
}  // released here: handles closed, reaped in the background

// Only a file of ours counts: anything else at the path has no length that could be trusted.
std::uint64_t installer_length(const std::filesystem::path& target) {
    const auto stamp = identify_file(target);
    return stamp ? stamp->size : 0;
}

// curl's exit code when it could not write what it received.
constexpr int kWriteError = 23;

enum class Poll { Running, Succeeded, Failed, WriteFailed, Cancelled };

// One look at the slot under its lock. A slot that no longer holds our tool (a cancel took it,
// or another download replaced it) ends this download as cancelled rather than polling forever.
Poll poll_once(DownloadChildSlot& slot, bool cancelled, long own_id) {
    std::lock_guard guard(slot.lock);
    if (cancelled) {
        if (slot.child) {
            platform::Child child = std::move(*slot.child);
            slot.child.reset();
            stop(std::move(child));
        }
        return Poll::Cancelled;
    }
    if (!slot.child || slot.child->id() != own_id) return Poll::Cancelled;
    const auto code = slot.child->try_wait();
    if (code && !*code) return Poll::Running;
    // A tool whose state cannot be asked is given up on: polling it would never end.
    if (!code) stop(std::move(*slot.child));
    slot.child.reset();
    if (code && **code == 0) return Poll::Succeeded;
    return code && **code == kWriteError ? Poll::WriteFailed : Poll::Failed;
}

// A file that could not be written to its end is of no use to a resume: it goes, and the
// answer says why the network was not to blame.
Error write_failure(const std::filesystem::path& target, std::uint64_t size) {
    const std::uint64_t have = installer_length(target);
    std::error_code unknown;
    const auto space = std::filesystem::space(target.parent_path(), unknown);
    platform::remove_file(target);
    if (!unknown && space.available < size - std::min(size, have))
        return make_error("下载失败：磁盘空间不足，请清理磁盘后重试");
    return make_error("下载失败：无法写入下载文件，请检查磁盘后重试");
}

Result<void> run_download(const DownloadSetup& setup, const DownloadRequest& request,
                          const std::filesystem::path& target) {
    platform::SpawnRequest spawn;
    spawn.program = setup.tools.download;
    spawn.search_path = true;
    // Less than one byte a second over the whole limit: the server has stalled.
    const std::string stall = std::to_string(setup.stall_limit.count());
    spawn.args = {"-L", "--fail",       "-s",  "-C", "-", "--speed-limit",
                  "1",  "--speed-time", stall, "-o"};
    spawn.args.push_back(platform::path_to_utf8_lossy(target));
    spawn.args.push_back(request.url);
    // Killed or crashed, the shell must not leave the tool writing the installer.
    spawn.end_with_shell = true;
    auto child = platform::spawn(spawn);
    if (!child) return make_error("无法启动下载：" + child.error());
    const long own_id = child->id();
    {
        std::lock_guard guard(setup.slot.lock);
        setup.slot.child = std::move(*child);
    }
    for (;;) {
        switch (poll_once(setup.slot, setup.cancelled.load(), own_id)) {
            case Poll::Cancelled:
                return make_error(std::string(kCancelled));
            case Poll::Failed:
                return make_error("下载失败，请检查网络后重试（已下载部分已保留，可直接重试续传）");
            case Poll::WriteFailed:
                return write_failure(target, request.size);
            case Poll::Succeeded:
                return {};
            case Poll::Running:
                break;
        }
        emit_update_progress(setup.emit, installer_length(target), request.size);
        std::this_thread::sleep_for(kPollPeriod);
    }
}

Result<void> verify(const DownloadSetup& setup, const DownloadRequest& request,
                    const std::filesystem::path& target) {
    const auto before = identify_file(target);
    auto actual = hash_file(setup.tools, target);
    if (!actual) return std::move(actual).take_error();
    const std::string expected = normalized_hash(request.sha256);
    if (*actual && **actual == expected && before &&
        setup.verified.remember(target, *before, expected)) {
        return {};
    }
    setup.verified.forget(target);
    platform::remove_file(target);
    return make_error("下载文件校验失败（SHA256 不匹配），请重试");
}

}  // namespace

void emit_update_progress(const EventEmitter& emit, std::uint64_t downloaded, std::uint64_t total) {
    shell::Json payload = shell::Json::object();
    payload["downloaded"] = downloaded;
    payload["total"] = total;
    emit(kUpdateProgressEvent, std::move(payload));
}

void cancel_download(DownloadChildSlot& slot, std::atomic<bool>& cancelled) {
    cancelled.store(true);
    std::lock_guard guard(slot.lock);
    if (slot.child) {
        platform::Child child = std::move(*slot.child);
        slot.child.reset();
        stop(std::move(child));
    }
}

Result<void> download_update_with(const DownloadSetup& setup, const DownloadRequest& request) {
    if (auto checked = check_version_text(request.version); !checked) return checked;
    if (auto checked = check_download_url(request.url); !checked) return checked;

    const auto target = installer_path(setup.temp_dir, request.version);
    setup.cancelled.store(false);
    // A link, a FIFO or a second name at the installer's place is never written through.
    const auto found = identify_file(target);
    if (!found) platform::remove_file(target);
    const std::uint64_t existing = found ? found->size : 0;
    if (existing < request.size) {
        if (auto downloaded = run_download(setup, request, target); !downloaded) {
            return downloaded;
        }
    }
    if (setup.cancelled.load()) return make_error(std::string(kCancelled));
    emit_update_progress(setup.emit, request.size, request.size);
    return verify(setup, request, target);
}

}  // namespace velquin::updater
