/*
 * Builds a private copy of the program in its own temporary folder, runs it there, and gives tests
 * ways to watch it. The constructor lays out the folder, `script` fills the steps file, `start`
 * launches the program with environment variables that point at files in the temporary folder, and
 * `wait` or the window helpers observe it. The program and its backend share that folder with the
 * test through `script.txt`, `transcript.txt`, `backend.pid` and the log. The destructor ends
 * whatever is still running.
 */
#include "program_run.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace velquin::wintest {
namespace {

// Converts in two passes: the first call only measures, the second fills. Because an explicit
// length is passed, `n` counts no terminator, and empty input gives an empty string.
std::wstring widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Sleeps until input arrives or the time runs out, then dispatches every queued message. This
// keeps the calling thread's windows answering while the caller polls.
void pump_for(int milliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Class names longer than 63 characters come back truncated, which is enough for comparing against
// short names.
std::wstring class_of(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

}  // namespace

// `app_` is built from `dir_`, so `dir_` must stay declared first. `copy_file` throws if a target
// already exists. The empty `app.jar` and `script.txt` make sure both files exist before the
// program looks for them.
ProgramRun::ProgramRun(ProgramLayout layout) : app_(dir_ / L"app") {
    const fs::path programs = programs_dir();
    fs::create_directories(app_);
    fs::copy_file((programs / VELQUIN_EXE_FROM_TESTS).lexically_normal(), app_ / L"velquin.exe");
    if (layout.loader) {
        fs::copy_file((programs / VELQUIN_WEBVIEW_LOADER_FROM_TESTS).lexically_normal(),
                      app_ / L"WebView2Loader.dll");
    }
    if (layout.backend) {
        fs::create_directories(app_ / L"jre\\bin");
        fs::copy_file(programs / L"backend_standin.exe", app_ / L"jre\\bin\\java.exe");
        write_file(app_ / L"app.jar", "");
    }
    write_file(dir_ / L"script.txt", "");
}

// Kills the program only if it is still running, then kills the backend by the id it wrote. Each
// wait is capped at five seconds so a hung process cannot stall the test run.
ProgramRun::~ProgramRun() {
    if (info_.hProcess) {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, 5000);
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    if (auto backend = backend_id()) {
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, *backend)) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }
}

// Overwrites the whole file, so it must run before the program reads its steps, normally before
// `start`.
void ProgramRun::script(const std::string& steps) const {
    write_file(dir_ / L"script.txt", steps);
}

// The variables are set in this process so the child inherits them, because `CreateProcessW` gets
// a null environment. Extra pairs are applied last, so they can override the defaults. Every
// variable is removed again afterwards so later runs in the same test process start clean.
bool ProgramRun::start(std::vector<std::pair<std::string, std::string>> extra_env) {
    auto set = [](const std::wstring& name, const std::wstring& value) {
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    };
    set(L"APPDATA", dir_.path().wstring());
    set(L"VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT", transcript().wstring());
    set(L"VELQUIN_WEBVIEW_STANDIN_SCRIPT", (dir_ / L"script.txt").wstring());
    set(L"VELQUIN_TEST_BACKEND_PID", (dir_ / L"backend.pid").wstring());
    for (const auto& [name, value] : extra_env) set(widen(name), widen(value));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The path is quoted so a folder containing spaces still parses as a single program name.
    std::wstring command = L"\"" + (app_ / L"velquin.exe").wstring() + L"\"";
    BOOL made = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               app_.c_str(), &startup, &info_);
    for (const wchar_t* name : {L"APPDATA", L"VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT",
                                L"VELQUIN_WEBVIEW_STANDIN_SCRIPT", L"VELQUIN_TEST_BACKEND_PID"}) {
        SetEnvironmentVariableW(name, nullptr);
    }
    for (const auto& entry : extra_env)
        SetEnvironmentVariableW(widen(entry.first).c_str(), nullptr);
    return made != FALSE;
}

// Requires a successful `start`. It polls about every 50 ms, so `wait(10)` returns an exit code or
// gives up after roughly ten seconds, and it pumps messages between checks.
std::optional<DWORD> ProgramRun::wait(int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(info_.hProcess, &code);
            return code;
        }
        pump_for(50);
    }
    return std::nullopt;
}

std::string ProgramRun::log() const {
    // The program writes its log under APPDATA, and `start` points APPDATA at the temporary
    // folder.
    return read_file(dir_ / L"cn.marvo.desktop\\desktop.log");
}

std::optional<DWORD> ProgramRun::backend_id() const {
    const std::string text = read_file(dir_ / L"backend.pid");
    // An empty or absent file means the backend has not written its id yet.
    if (text.empty()) return std::nullopt;
    return static_cast<DWORD>(std::stoul(text));
}

// The lambda captures nothing, so it converts to the callback type. State reaches it through the
// LPARAM pointer to `search`. Returning FALSE stops the enumeration at the first match, so the
// result is the first match in `EnumWindows` order.
HWND top_window_of(DWORD process_id, const std::function<bool(HWND)>& matches) {
    struct Search {
        DWORD process_id;
        const std::function<bool(HWND)>* matches;
        HWND found;
    } search{process_id, &matches, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s->process_id || !(*s->matches)(window)) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND window_titled(DWORD process_id, const std::wstring& prefix) {
    return top_window_of(process_id, [&](HWND window) {
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        // `rfind(prefix, 0) == 0` is a starts-with test, so an empty prefix matches any window.
        // Titles are read up to 255 characters.
        return std::wstring(title).rfind(prefix, 0) == 0;
    });
}

// Polls only while the process lives. It takes a visible window of the standard dialog class,
// reads its text, and posts OK asynchronously instead of waiting for the box to close.
std::optional<std::wstring> answer_message_box(DWORD process_id, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && process_alive(process_id)) {
        HWND box = top_window_of(process_id, [](HWND window) {
            return class_of(window) == L"#32770" && IsWindowVisible(window);
        });
        if (box) {
            wchar_t text[2048] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 2048);  // the message box's text
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return std::wstring(text);
        }
        pump_for(50);
    }
    return std::nullopt;
}

// Reports false when the process cannot be opened. A zero-timeout wait that times out means the
// handle is not signaled yet, so the process is still running.
bool process_alive(DWORD process_id) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, process_id);
    if (!h) return false;
    bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

}  // namespace velquin::wintest
