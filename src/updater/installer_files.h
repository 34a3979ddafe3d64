#pragma once
// Where the installer and the runner script live.
#include <filesystem>
#include <string>
#include <string_view>

namespace velquin::updater {

// "marvo-setup-{}-x64-setup.exe" with the version as given.
std::string installer_file_name(std::string_view version);

std::filesystem::path installer_path(const std::filesystem::path& temp_dir,
                                     std::string_view version);

// "marvo-update-runner" with the platform's script extension.
std::filesystem::path runner_script_path(const std::filesystem::path& temp_dir,
                                         std::string_view extension);

}  // namespace velquin::updater
