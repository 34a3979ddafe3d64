/*
 * Shows the system folder picker and returns the chosen folder as UTF-8 text. The starting folder
 * is taken in a fixed order: the page's default if it names an existing directory, then the folder
 * last chosen or saved into, then Downloads under USERPROFILE. A completed choice is logged and
 * stored as the new last folder.
 */
#include "commands/link_core.h"
#include "common/text.h"
#include "platform/fs.h"

namespace velquin::commands {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> initial_folder(const std::optional<std::string>& default_dir,
                                       const PickDirectoryDeps& deps) {
    // A blank or whitespace-only default, or one that is not an existing directory, falls through
    // to the next choice.
    if (default_dir) {
        const std::string_view trimmed = text::trim(*default_dir);
        if (!trimmed.empty()) {
            fs::path preferred = platform::path_from_utf8(trimmed);
            if (platform::is_directory(preferred)) return preferred;
        }
    }
    // The remembered folder is used without checking that it still exists, unlike the other two
    // choices.
    if (auto last = deps.last_dir.get()) return last;
    if (const auto profile = deps.env_text("USERPROFILE")) {
        fs::path downloads = platform::path_from_utf8(*profile) / "Downloads";
        if (platform::is_directory(downloads)) return downloads;
    }
    // With no candidate, initial_dir stays empty.
    return std::nullopt;
}

}  // namespace

Result<std::optional<std::string>> pick_directory_with(
    const std::optional<std::string>& title, const std::optional<std::string>& default_dir,
    const PickDirectoryDeps& deps) {
    platform::FolderPickerRequest request;
    request.initial_dir = initial_folder(default_dir, deps);
    const std::string_view prompt = title ? text::trim(*title) : std::string_view();
    // A missing or blank title, for example "  ", falls back to the built-in prompt.
    request.prompt = prompt.empty() ? std::string("请选择文件夹") : std::string(prompt);

    auto picked = deps.pick_folder(request);
    if (!picked) return std::move(picked).take_error();
    if (!picked->has_value()) return std::optional<std::string>();
    const fs::path& folder = **picked;
    std::string folder_text = platform::path_to_utf8_lossy(folder);
    deps.log("pick_directory: " + folder_text);
    // Only a completed choice is remembered; a cancel or an error leaves the folder memory
    // unchanged.
    deps.last_dir.set(folder);
    return std::optional<std::string>(std::move(folder_text));
}

}  // namespace velquin::commands
