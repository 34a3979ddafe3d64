/*
 * Builds the fixed names of the installer and the runner script. Both go directly into the given
 * temp folder, which is where the install step and both runner scripts look for them.
 */
#include "updater/installer_files.h"

#include "platform/fs.h"

namespace velquin::updater {

std::string installer_file_name(std::string_view version) {
    // The version is inserted as given, so callers check it first, as install_update_with does.
    // For example, "1.2.0" gives "marvo-setup-1.2.0-x64-setup.exe".
    return "marvo-setup-" + std::string(version) + "-x64-setup.exe";
}

std::filesystem::path installer_path(const std::filesystem::path& temp_dir,
                                     std::string_view version) {
    return temp_dir / platform::path_from_utf8(installer_file_name(version));
}

std::filesystem::path runner_script_path(const std::filesystem::path& temp_dir,
                                         std::string_view extension) {
    // The script sits beside the installer. The sh runner finds the installer through the script's
    // own folder (dirname of $0).
    return temp_dir / platform::path_from_utf8("marvo-update-runner" + std::string(extension));
}

}  // namespace velquin::updater
