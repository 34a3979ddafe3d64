#pragma once
// The installer download with progress events and resume, its cancel, and its verification.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "shell/shell.h"
#include "updater/verified_installers.h"

namespace velquin::updater {

inline constexpr std::string_view kUpdateProgressEvent = "marvo://update-progress";

// The running download tool, or nothing.
struct DownloadChildSlot {
    std::mutex lock;
    std::optional<platform::Child> child;
};

using EventEmitter = std::function<void(std::string_view event, shell::Json payload)>;

// A download that receives no byte for this long has stalled and fails.
inline constexpr std::chrono::seconds kStallLimit{30};

struct DownloadSetup {
    std::filesystem::path temp_dir;
    const platform::SystemTools& tools;
    DownloadChildSlot& slot;
    std::atomic<bool>& cancelled;
    VerifiedInstallers& verified;
    EventEmitter emit;
    std::chrono::seconds stall_limit = kStallLimit;
};

struct DownloadRequest {
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    std::string version;
};

// Answers once the installer is on disk and matches the hash; the file is then remembered as
// verified.
Result<void> download_update_with(const DownloadSetup& setup, const DownloadRequest& request);

// Sets the flag, then terminates and releases the tool in the slot, if any.
void cancel_download(DownloadChildSlot& slot, std::atomic<bool>& cancelled);

// {"downloaded":n,"total":m}; a failure to send is the emitter's to drop.
void emit_update_progress(const EventEmitter& emit, std::uint64_t downloaded, std::uint64_t total);

}  // namespace velquin::updater
