/*
 * Creates the WebView2 environment lazily, once, for every caller on the main thread. The first
 * request starts creation and later ones wait in a list, which runs in order when creation
 * completes. A failure clears the list, tells the user and exits with code 1.
 */
#include "shell/win32/app_state.h"

#include <utility>

#include "shell/win32/com_handler.h"
#include "shell/win32/runtime_missing.h"

namespace velquin::shell {

void AppState::with_environment(std::function<void(ICoreWebView2Environment*)> use) {
    if (environment_) return use(environment_.Get());
    waiting_.push_back(std::move(use));
    if (environment_asked_) return;
    environment_asked_ = true;

    std::weak_ptr<AppState> weak = weak_from_this();
    // The handlers hold the state weakly, so a pending creation does not keep it alive. The
    // exchange makes the failure report happen only once, even if both the call and its callback
    // fail.
    auto failed = [weak](HRESULT hr) {
        auto app = weak.lock();
        if (!app || std::exchange(app->environment_failed_, true)) return;
        app->waiting_.clear();
        win32::tell_runtime_missing(hr);
        app->handle().exit(1);
    };
    auto* done = win32::make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [weak, failed](HRESULT hr, ICoreWebView2Environment* made) -> HRESULT {
            auto app = weak.lock();
            if (!app) return S_OK;
            if (FAILED(hr) || !made) {
                failed(FAILED(hr) ? hr : E_FAIL);
                return S_OK;
            }
            app->environment_ = made;
            // The list is moved out before it runs, which leaves waiting_ empty.
            auto waiting = std::move(app->waiting_);
            for (auto& use_it : waiting) use_it(made);
            return S_OK;
        });
    HRESULT hr = create_environment(nullptr, profile_dir.c_str(), nullptr, done);
    // Drops this function's reference to the handler; under COM's rules, the call adds its own
    // reference if it keeps one.
    done->Release();
    if (FAILED(hr)) failed(hr);
}

}  // namespace velquin::shell
