// Builder and event loop on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "log/log.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "shell/shell.h"
#include "shell/win32/app_state.h"
#include "shell/win32/bridge.h"
#include "shell/win32/end_requests.h"
#include "shell/win32/runtime_missing.h"
#include "shell/win32/text16.h"
#include "shell/win32/window.h"

namespace velquin::shell {

namespace {

// kRunQueue is the message the main queue's wake posts to this window; queue_proc answers it by
// running the scheduled work.
constexpr const wchar_t* kQueueClass = L"VelquinQueue";
constexpr UINT kRunQueue = WM_APP + 1;
constexpr const wchar_t* kLoaderName = L"WebView2Loader.dll";

LRESULT CALLBACK queue_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunQueue) {
        // The lparam carries the AppState pointer that the wake lambda in make_queue_window
        // posted, so the queue runs on the thread pumping messages.
        static_cast<AppState*>(reinterpret_cast<void*>(lparam))->main_queue().run_scheduled();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Result<HWND> make_queue_window(AppState& app) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = queue_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kQueueClass;
    // A class that is already registered is reused, so a second build in the same process still
    // succeeds.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the queue window: error " +
                          std::to_string(GetLastError()));
    }
    // HWND_MESSAGE makes a window that is never shown and only receives posted messages.
    HWND window = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        return make_error("cannot create the queue window: error " +
                          std::to_string(GetLastError()));
    }
    // From here on, any thread can wake the main loop by posting kRunQueue with the state's
    // address.
    app.main_queue().set_wake([window, state = &app] {
        PostMessageW(window, kRunQueue, 0, reinterpret_cast<LPARAM>(state));
    });
    return window;
}

struct Loader {
    CreateCoreWebView2EnvironmentWithOptionsFunc create = nullptr;
};

// The loader from the program's own folder only, by its full path: never the DLL search path,
// where another folder could hold a library of that name.
Result<Loader> load_loader(const std::filesystem::path& exe_dir) {
    const std::filesystem::path path = exe_dir / kLoaderName;
    const std::string shown = platform::path_to_utf8_lossy(path);
    std::error_code error;
    // Checked first, so a missing file gives a plain message rather than a load error code.
    if (!std::filesystem::is_regular_file(path, error)) {
        return make_error(shown + "：文件不存在");
    }
    HMODULE loader = LoadLibraryW(path.c_str());
    if (!loader) {
        return make_error(shown + "：无法加载（错误 " + std::to_string(GetLastError()) + "）");
    }
    // The export is looked up by name and cast through void* to the environment-creation function
    // type.
    auto create =
        reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFunc>(reinterpret_cast<void*>(
            GetProcAddress(loader, kCreateCoreWebView2EnvironmentWithOptionsExport)));
    if (!create) {
        return make_error(shown + "：缺少 " +
                          std::string(kCreateCoreWebView2EnvironmentWithOptionsExport));
    }
    return Loader{create};
}

// The web view's user data, in the user's own local application data (the program's folder
// may not be writable).
Result<std::filesystem::path> profile_folder(const std::string& identifier) {
    auto local = platform::known_folder(platform::KnownFolder::LocalData);
    if (!local) return std::move(local).take_error();
    std::filesystem::path folder = *local / win32::wide(identifier);
    std::error_code error;
    // An existing folder is not an error for create_directories; only a failure to create one sets
    // error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return make_error("cannot create the web view's folder " +
                          platform::path_to_utf8_lossy(folder) + ": " + error.message());
    }
    return folder;
}

}  // namespace

Result<App> Builder::build(config::AppContext context) {
    // WebView2 calls back on the thread that asked, which must be a single-threaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means COM is already set up on this thread in another mode; the build
    // goes on anyway.
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
        return make_error("cannot set up COM for the web view: error " + std::to_string(com));
    }
    // The state must be held by a shared_ptr because handle() calls shared_from_this, and
    // resource_dir just below goes through handle().
    auto state = std::make_shared<AppState>(std::move(context));
    state->page_command_handler = std::move(handler_);
    state->setup_hook = std::move(setup_);
    state->window_hooks = std::move(window_hooks_);
    state->end_hook = std::move(end_hook_);
    state->main_thread = std::this_thread::get_id();

    auto exe_dir = state->handle().resource_dir();
    if (!exe_dir) return std::move(exe_dir).take_error();
    auto create = load_loader(*exe_dir);
    if (!create) {
        // The user is told about the missing loader before the error goes back to the caller.
        win32::tell_loader_missing(create.error());
        return make_error("WebView2Loader.dll: " + create.error());
    }
    state->create_environment = create->create;
    auto profile = profile_folder(state->context.identity.identifier);
    if (!profile) return std::move(profile).take_error();
    state->profile_dir = *profile;

    // The queue window needs the state to exist and sets the queue's wake, so work posted from now
    // on reaches the loop that run starts.
    auto queue = make_queue_window(*state);
    if (!queue) return std::move(queue).take_error();
    state->queue_window = *queue;
    if (auto classes = win32::register_window_classes(); !classes) {
        return std::move(classes).take_error();
    }
    state->bridge = std::make_shared<win32::Bridge>(*state);
    return App(std::move(state));
}

void App::run(RunEventHook on_run_event) {
    AppState& app = *state_;
    app.run_hook = std::move(on_run_event);
    win32::watch_console_events(app);
    // Start-up is posted rather than called, so it runs from inside the message loop; a false flag
    // skips it.
    app.main_queue().post([&app](bool run) {
        if (run) start_application(app, win32::open_window);
    });
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; either one ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // Once the loop has ended, the window of each remaining record is destroyed.
    end_application(app, [](const WindowRecord& record) { DestroyWindow(record.window); });
}

}  // namespace velquin::shell
