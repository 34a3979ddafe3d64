/*
 * Hands a verified installer to a runner script and then ends the process. install_update_with
 * first checks the version text. It then locates the installer in the temp folder and re-hashes it
 * against the record in VerifiedInstallers. Next it writes the runner script for the platform's
 * interpreter and spawns it with the install folder in its environment. Finally it sleeps and
 * exits, so the runner, which waits for this process to end, can replace the executable. The exit
 * hook can return, as it does in tests, and then the function reports success.
 */
#include "updater/install.h"

#include <string>

#include "platform/fs.h"
#include "updater/hash.h"
#include "updater/installer_files.h"
#include "updater/page_input.h"
#include "updater/runner_script.h"

namespace velquin::updater {
namespace {

constexpr std::string_view kNotVerified = "安装包未通过校验，请重新下载";

// The recorded hash, when the file is the one verified and its content still has that hash.
Result<std::string> verified_hash(const InstallSetup& setup, const std::filesystem::path& file) {
    // The record is looked up before and after hashing. If the identity differs between the two
    // lookups, the file was replaced while the tool ran, and the first hash proves nothing about
    // the file that will run.
    const auto record = setup.verified.unchanged(file);
    if (!record) return make_error(std::string(kNotVerified));
    auto now = hash_file(setup.tools, file);
    // A hash tool that could not start passes its own error through. Output that holds no hash is
    // treated as a mismatch.
    if (!now) return std::move(now).take_error();
    if (!*now || **now != record->sha256) return make_error(std::string(kNotVerified));
    const auto after = setup.verified.unchanged(file);
    if (!after || after->identity != record->identity) {
        return make_error(std::string(kNotVerified));
    }
    return record->sha256;
}

std::string executable_name(const InstallSetup& setup) {
    const auto path = setup.executable_path();
    if (path && path->has_filename()) return platform::path_to_utf8_lossy(path->filename());
    // This name is used when the executable path is unknown or has no file name. The scripts use
    // it both to wait for the old process and to relaunch.
    return "orlap-desktop.exe";
}

// Keeps a lone separator, so "/" stays "/". "C:\Temp\" becomes "C:\Temp", and the cmd script's
// "%TEMP%\{installer}" then joins with a single separator.
std::string without_trailing_separator(const std::filesystem::path& dir) {
    std::string text = platform::path_to_utf8_lossy(dir);
    while (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    return text;
}

}  // namespace

void set_install_dir_env(platform::SpawnRequest& command, const std::filesystem::path& dir) {
    command.set_env.emplace_back("MARVO_INSTALL_DIR", platform::path_to_utf8_lossy(dir));
}

Result<void> install_update_with(const InstallSetup& setup, std::string_view version) {
    // The version becomes part of a file name and of the scripts, so it is checked before anything
    // else uses it.
    if (auto checked = check_version_text(version); !checked) return checked;
    const auto installer = installer_path(setup.temp_dir, version);
    // A missing file gets its own message, before the more costly verification.
    if (!platform::entry_exists(installer)) return make_error("安装包不存在，请重新下载");
    auto sha256 = verified_hash(setup, installer);
    if (!sha256) return std::move(sha256).take_error();

    const auto executable = setup.executable_path();
    if (!executable || !executable->has_parent_path()) return make_error("无法确定安装目录");
    const auto install_dir = executable->parent_path();

    const std::string installer_name = installer_file_name(version);
    // Only the sh runner receives the hash. It re-hashes its own copy before running it, while the
    // cmd script runs the installer in place.
    const std::string script =
        setup.tools.runner == platform::RunnerFlavour::Cmd
            ? cmd_runner_script(executable_name(setup), installer_name)
            : posix_runner_script(executable_name(setup), installer_name, *sha256);
    const auto script_path = runner_script_path(setup.temp_dir, setup.tools.script_extension);
    if (auto written = platform::write_new_private_file(script_path, script); !written) {
        return make_error("无法写入更新脚本：" + written.error());
    }

    platform::SpawnRequest command;
    command.program = setup.tools.interpreter;
    command.search_path = true;
    command.args = setup.tools.interpreter_args;
    if (setup.tools.script_in_cmd_quotes) {
        // /S /C ""PATH"": cmd drops the outer pair and runs "PATH", quoted, whatever it holds.
        command.verbatim_args = true;
        command.args.push_back("\"\"" + platform::path_to_utf8_lossy(script_path) + "\"\"");
    } else {
        command.args.push_back(platform::path_to_utf8_lossy(script_path));
    }
    if (setup.tools.runner == platform::RunnerFlavour::PosixSh) {
        // The sh body reads this PID as $1 and polls it until the process is gone.
        command.args.push_back(std::to_string(setup.wait_pid));
    } else {
        // The script runs "%TEMP%\{installer}": TEMP must name the folder verified here, also
        // where TMP (which the system's temporary folder follows) names another.
        command.set_env.emplace_back("TEMP", without_trailing_separator(setup.temp_dir));
    }
    // Both script flavours read MARVO_INSTALL_DIR for the installer's /D= target and for the
    // relaunch.
    set_install_dir_env(command, install_dir);
    auto runner = platform::spawn(command);
    if (!runner) return make_error("无法启动更新程序：" + runner.error());
    { platform::Child released = std::move(*runner); }

    setup.log("install_update: spawning runner, install_dir=" +
              platform::path_to_utf8_lossy(install_dir));
    // The exit follows a fixed 1200 ms pause. Meanwhile the runner polls for this process, up to
    // 90 tries, before starting the installer anyway.
    setup.sleep(std::chrono::milliseconds(1200));
    setup.exit(0);
    return {};
}

}  // namespace velquin::updater
