#include "commands/base64.h"
#include "commands/save_file_core.h"
#include "platform/fs.h"

namespace velquin::commands {
namespace {

namespace fs = std::filesystem;

fs::path starting_folder(const SaveFileDeps& deps) {
    if (auto last = deps.last_dir.get()) return *last;
    if (const auto profile = deps.env_text("USERPROFILE")) {
        // Any existing entry will do here, unlike the folder picker's check.
        fs::path downloads = platform::path_from_utf8(*profile) / "Downloads";
        if (platform::entry_exists(downloads)) return downloads;
    }
    return deps.temp_dir();
}

// A folder whose text would not survive the trip to the dialog is left to its default.
std::optional<fs::path> dialog_folder(const fs::path& folder) {
    if (folder.empty()) return std::nullopt;
    if (platform::path_from_utf8(platform::path_to_utf8_lossy(folder)) != folder) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace

Result<std::optional<std::string>> save_dialog_file_with(const std::string& filename,
                                                         const std::string& data_base64,
                                                         const SaveFileDeps& deps) {
    // Decoded before any dialog: bad content never costs the user a round trip.
    auto bytes = decode_base64(data_base64);
    if (!bytes) return make_error("数据解码失败：" + bytes.error());

    platform::SaveFileRequest request;
    request.suggested_name = filename;
    request.start_dir = dialog_folder(starting_folder(deps));
    const auto chosen = deps.choose_save_path(request);
    if (!chosen) return std::optional<std::string>();

    if (auto written = platform::write_whole_file(*chosen, *bytes); !written) {
        return make_error("写入文件失败：" + written.error());
    }
    if (chosen->has_parent_path()) deps.last_dir.set(chosen->parent_path());
    return std::optional<std::string>(platform::path_to_utf8_lossy(*chosen));
}

}  // namespace velquin::commands
