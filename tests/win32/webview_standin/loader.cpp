// WebView2Loader.dll's one export, as the stand-in runtime.
#include <cstdio>
#include <cstdlib>

#include "objects.h"
#include "queue.h"
#include "script.h"
#include "transcript.h"

using namespace standin;

namespace {

// VELQUIN_WEBVIEW_STANDIN_FAIL_ENVIRONMENT: an HRESULT in hex, as the call's answer.
HRESULT forced_failure() {
    // Read from the environment block so the host can set it just before calling; an unset or
    // empty variable means no forced failure.
    const std::wstring value = environment_variable(L"VELQUIN_WEBVIEW_STANDIN_FAIL_ENVIRONMENT");
    if (value.empty()) return S_OK;
    // Parsed as hex, e.g. "80004005"; a value without the high bit set is not a failure, so the
    // call goes ahead.
    return static_cast<HRESULT>(std::wcstoul(value.c_str(), nullptr, 16));
}

}  // namespace

STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    if (environmentCreatedHandler == nullptr) return E_POINTER;
    if (const HRESULT failure = forced_failure(); FAILED(failure)) {
        char text[16];
        // Eight hex digits, zero padded, for the transcript.
        std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(failure));
        record(std::string("environment-failed ") + text);
        return failure;
    }
    // Started before the completion is posted below.
    start_queue();
    const bool named = userDataFolder != nullptr && *userDataFolder != L'\0';
    record("environment user-data=" + (named ? utf8(userDataFolder) : std::string("-")));
    auto environment = make<Environment>();
    environmentCreatedHandler->AddRef();
    post([environment, environmentCreatedHandler] {
        // The handler is invoked from the queue after this export has returned S_OK, with a
        // borrowed environment pointer.
        environmentCreatedHandler->Invoke(S_OK, environment->borrow<ICoreWebView2Environment>());
        environmentCreatedHandler->Release();
    });
    start_script();
    return S_OK;
}
