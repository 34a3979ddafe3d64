// The installer hand-off on Windows: the runner script written to disk and run by the real
// command interpreter, with stand-ins for the tools that Wine lacks (tasklist, find,
// certutil), a stand-in installer and a stand-in installed program.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "support.h"
#include "updater/hash.h"
#include "updater/install.h"
#include "updater/runner_script.h"

namespace p = velquin::platform;
namespace u = velquin::updater;
using velquin::wintest::programs_dir;
using velquin::wintest::read_file;
using velquin::wintest::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr const char* kVersion = "9.9.9";
constexpr const wchar_t* kInstaller = L"marvo-setup-9.9.9-x64-setup.exe";
constexpr const wchar_t* kApp = L"velquin-app.exe";

void copy_tool(const std::filesystem::path& to) {
    ASSERT_TRUE(CopyFileW((programs_dir() / L"system_tool.exe").c_str(), to.c_str(), FALSE)) << to;
}

// Sets a variable for the test's lifetime (children inherit it).
class ScopedEnv {
  public:
    ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name, old, 32768);
        if (n > 0) old_ = std::wstring(old, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnv() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    const std::optional<std::wstring>& old() const { return old_; }

  private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

std::wstring current_path() {
    wchar_t value[32768];
    return std::wstring(value, GetEnvironmentVariableW(L"PATH", value, 32768));
}

// Waits until `file` exists, or with `present` false until it is gone (the runner script
// deletes itself as its last step); false after `limit`.
bool wait_for_file(const std::filesystem::path& file, std::chrono::seconds limit,
                   bool present = true) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::filesystem::exists(file) != present) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

struct HandOff {
    HandOff() : folder(temp.path()) {}
    // The temporary folder is `name` inside the scratch folder.
    explicit HandOff(std::wstring_view name) : folder(temp / name) {
        std::filesystem::create_directory(folder);
    }

    TempDir temp, install, bin;
    std::filesystem::path folder;  // the shell's temporary folder
    u::VerifiedInstallers verified;
    std::vector<std::string> log;
    std::optional<int> exit_code;

    // The stand-in tools, the installer in TEMP (verified) and the installed program.
    void prepare(const p::SystemTools& tools) {
        for (const wchar_t* tool : {L"tasklist.exe", L"find.exe", L"certutil.exe"})
            copy_tool(bin / tool);
        copy_tool(folder / kInstaller);
        copy_tool(install / kApp);
        const auto installer = folder / kInstaller;
        const auto before = u::identify_file(installer);
        ASSERT_TRUE(before);
        auto hash = u::hash_file(tools, installer);
        ASSERT_TRUE(hash && *hash) << (hash ? "no hash in the tool's output" : hash.error());
        ASSERT_TRUE(verified.remember(installer, *before, **hash));
    }

    velquin::Result<void> run(const p::SystemTools& tools) {
        const u::InstallSetup setup{
            .temp_dir = folder,
            .tools = tools,
            .verified = verified,
            .executable_path = [this]() -> velquin::Result<std::filesystem::path> {
                return install / kApp;
            },
            .wait_pid = 0,
            .log = [this](std::string_view line) { log.emplace_back(line); },
            .sleep = [](std::chrono::milliseconds) {},
            .exit = [this](int code) { exit_code = code; },
        };
        return u::install_update_with(setup, kVersion);
    }
};

}  // namespace

TEST(Win32InstallHandOff, TheScriptIsWrittenByteForByteAndGetsTheInstallFolder) {
    HandOff h;
    ScopedEnv temp(L"TEMP", h.temp.path().wstring());
    ScopedEnv path(L"PATH", h.bin.path().wstring() + L";" + current_path());
    ASSERT_NO_FATAL_FAILURE(h.prepare(p::system_tools()));
    // The interpreter replaced by a stand-in that keeps the script and its environment.
    p::SystemTools tools = p::system_tools();
    const auto kept = h.temp / L"kept.cmd";
    const auto env = h.temp / L"env.txt";
    tools.interpreter = p::path_to_utf8_lossy(programs_dir() / L"standin.exe");
    tools.interpreter_args = {"saveenv=MARVO_INSTALL_DIR", p::path_to_utf8_lossy(env),
                              "copy=" + p::path_to_utf8_lossy(kept)};
    tools.script_in_cmd_quotes = false;  // the stand-in reads its arguments as C programs do
    ASSERT_TRUE(h.run(tools));
    EXPECT_EQ(h.exit_code, 0);
    ASSERT_TRUE(wait_for_file(kept, 20s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(read_file(kept),
              u::cmd_runner_script("velquin-app.exe", "marvo-setup-9.9.9-x64-setup.exe"));
    EXPECT_EQ(read_file(h.temp / L"marvo-update-runner.cmd"), read_file(kept));
    EXPECT_EQ(read_file(env), p::path_to_utf8_lossy(h.install.path()));
    EXPECT_EQ(h.log, std::vector<std::string>{"install_update: spawning runner, install_dir=" +
                                              p::path_to_utf8_lossy(h.install.path())});
}

TEST(Win32InstallHandOff, CmdRunsTheInstallerStartsTheNewProgramAndCleansUp) {
    HandOff h;
    ScopedEnv temp(L"TEMP", h.temp.path().wstring());
    ScopedEnv path(L"PATH", h.bin.path().wstring() + L";" + current_path());
    ASSERT_NO_FATAL_FAILURE(h.prepare(p::system_tools()));
    ASSERT_TRUE(h.run(p::system_tools()));
    EXPECT_EQ(h.exit_code, 0);
    ASSERT_TRUE(wait_for_file(h.install / L"started.txt", 60s));
    EXPECT_EQ(read_file(h.install / L"installer-args.txt"),
              "/S /D=" + p::path_to_utf8_lossy(h.install.path()));
    EXPECT_FALSE(std::filesystem::exists(h.temp / kInstaller));
    // The script deletes itself last.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::filesystem::exists(h.temp / L"marvo-update-runner.cmd") &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(h.temp / L"marvo-update-runner.cmd"));
}

TEST(Win32InstallHandOff, CmdWaitsWhileTheOldProgramIsInTheTaskList) {
    HandOff h;
    ScopedEnv temp(L"TEMP", h.temp.path().wstring());
    ScopedEnv path(L"PATH", h.bin.path().wstring() + L";" + current_path());
    ASSERT_NO_FATAL_FAILURE(h.prepare(p::system_tools()));
    // The old program, still running under the same image name.
    TempDir old_dir;
    ASSERT_TRUE(
        CopyFileW((programs_dir() / L"standin.exe").c_str(), (old_dir / kApp).c_str(), FALSE));
    p::SpawnRequest old_program;
    old_program.program = old_dir / kApp;
    old_program.args = {"sleep=3000"};
    auto running = p::spawn(old_program);
    ASSERT_TRUE(running) << running.error();

    ASSERT_TRUE(h.run(p::system_tools()));
    const auto args = h.install / L"installer-args.txt";
    while (!running->try_wait().value()) {
        EXPECT_FALSE(std::filesystem::exists(args))
            << "the installer ran before the old program ended";
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(wait_for_file(args, 30s));
    EXPECT_TRUE(wait_for_file(h.install / L"started.txt", 30s));
}

TEST(Win32InstallHandOff, CmdRunsTheScriptFromAFolderNamedWithItsSpecialCharacters) {
    struct Case {
        const wchar_t* name;
        // Wine's cmd expands "%" again in what %TEMP% gave inside the script (Windows' cmd
        // does not), so there only the script's start is seen: it starts the new program.
        bool percent;
    };
    for (const Case c :
         {Case{L"Tom&Jerry", false}, Case{L"John (Work)", false}, Case{L"a^b", false},
          Case{L"x,y;z=w", false}, Case{L"two  blanks", false}, Case{L"(a&b)^,;=", false},
          Case{L"50%", true}, Case{L"100% (a&b)^,;=", true}}) {
        SCOPED_TRACE(p::path_to_utf8_lossy(c.name));
        HandOff h(c.name);
        ScopedEnv temp(L"TEMP", h.folder.wstring());
        ScopedEnv path(L"PATH", h.bin.path().wstring() + L";" + current_path());
        ASSERT_NO_FATAL_FAILURE(h.prepare(p::system_tools()));
        ASSERT_TRUE(h.run(p::system_tools()));
        ASSERT_TRUE(wait_for_file(h.install / L"started.txt", 60s));
        if (c.percent) continue;
        EXPECT_EQ(read_file(h.install / L"installer-args.txt"),
                  "/S /D=" + p::path_to_utf8_lossy(h.install.path()));
        EXPECT_FALSE(std::filesystem::exists(h.folder / kInstaller));
        EXPECT_TRUE(wait_for_file(h.folder / L"marvo-update-runner.cmd", 20s, false));
    }
}

TEST(Win32InstallHandOff, TheRunnerFindsTheVerifiedInstallerWhereTmpAndTempDiffer) {
    HandOff h(L"tmp");
    // TMP names the folder the shell verified in; TEMP another, with an unverified file of the
    // installer's name.
    const auto other = h.temp / L"temp";
    std::filesystem::create_directory(other);
    ScopedEnv tmp(L"TMP", h.folder.wstring());
    ScopedEnv temp(L"TEMP", other.wstring());
    ScopedEnv path(L"PATH", h.bin.path().wstring() + L";" + current_path());
    ASSERT_NO_FATAL_FAILURE(h.prepare(p::system_tools()));
    copy_tool(other / kInstaller);
    ASSERT_TRUE(h.run(p::system_tools()));
    ASSERT_TRUE(wait_for_file(h.install / L"started.txt", 60s));
    EXPECT_TRUE(wait_for_file(h.folder / L"marvo-update-runner.cmd", 20s, false));
    EXPECT_FALSE(std::filesystem::exists(h.folder / kInstaller));  // the one run, then deleted
    EXPECT_TRUE(std::filesystem::exists(other / kInstaller));      // never touched
}
