/*
 * Hosts one window's WebView2 control through a chain of asynchronous steps. start waits for the
 * app's shared environment and asks it for a controller. on_controller then sets up settings, the
 * page host, navigation, message and frame events, and installs the bridge script. Only when that
 * install completes does ready_ flip and the address queued in url_ load, so a navigate before
 * then only replaces the queued address. Every engine callback holds a weak_ptr and does nothing
 * once the host is gone, and closed_ stops late replies after close. Frames are numbered from 1,
 * with kTopFrame (0) standing for the top document.
 */
#include "shell/win32/web_view.h"

#include <shlwapi.h>

#include <string>
#include <utility>

#include "config/url_pattern.h"
#include "log/log.h"
#include "platform/shell_open.h"
#include "shell/navigation_policy.h"
#include "shell/page_lookup.h"
#include "shell/win32/app_state.h"
#include "shell/win32/bridge.h"
#include "shell/win32/bridge_script.h"
#include "shell/win32/com_handler.h"
#include "shell/win32/menu_keys.h"
#include "shell/win32/runtime_missing.h"
#include "shell/win32/text16.h"
#include "shell/win32/window.h"

namespace velquin::shell::win32 {

using Microsoft::WRL::ComPtr;

namespace {

// An opaque colour (alpha 255) shown before the first document paints. The channels come out of
// kPageBackground with the Windows RGB macros, in the A, R, G, B order the struct declares.
constexpr COREWEBVIEW2_COLOR kBackground{255, GetRValue(kPageBackground),
                                         GetGValue(kPageBackground), GetBValue(kPageBackground)};

// The response of the page host for a request address.
ComPtr<ICoreWebView2WebResourceResponse> page_response(ICoreWebView2Environment* environment,
                                                       const config::BuiltInPages* pages,
                                                       const std::string& uri) {
    auto path = page_host_path(uri, kPageScheme, kPageHost);
    std::optional<std::string> page = path ? find_page(pages, *path) : std::nullopt;
    const std::string body = page ? std::move(*page) : std::string("page not found");
    ComPtr<IStream> stream;
    // SHCreateMemStream copies the bytes, so body may end after this call. Attach adopts the
    // stream's single reference without adding one.
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                    static_cast<UINT>(body.size())));
    const std::wstring headers =
        L"Content-Type: " +
        wide(page ? kPageContentType : std::string_view("text/plain; charset=utf-8"));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    // If this call fails, response stays null, and the caller then sets no response on the
    // request.
    environment->CreateWebResourceResponse(stream.Get(), page ? 200 : 404,
                                           page ? L"OK" : L"Not Found", headers.c_str(), &response);
    return response;
}

// The shared end of every failed start step: it tells the person the runtime cannot be used, then
// exits the app with code 1.
void controller_failed(AppState& app, HRESULT hr) {
    tell_runtime_missing(hr);
    app.handle().exit(1);
}

}  // namespace

std::string page_url(const std::string& page) {
    // An address that parses as a URL passes through unchanged.
    if (config::parse_url(page)) return page;
    std::string_view name = page;
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    // Any other string is a page name under the page host. "/docs/a.html" loses its leading
    // slashes and becomes kPageHostOrigin + "/docs/a.html". An empty name gives the origin
    // followed by "/".
    return std::string(kPageHostOrigin) + "/" + std::string(name);
}

// url_ holds the first address from the start, so the first load waits in the same queue as a
// navigate made before ready.
WebViewHost::WebViewHost(AppState& app, WindowOptions options, HWND window)
    : app_(app), options_(std::move(options)), window_(window), url_(page_url(options_.url)) {}

void WebViewHost::start() {
    // A weak reference rather than a shared one, so a late environment or controller does not keep
    // a destroyed window's host alive.
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    app_.with_environment([weak](ICoreWebView2Environment* environment) {
        auto self = weak.lock();
        // closed_ covers a host that is still alive but has already been closed.
        if (!self || self->closed_) return;
        self->environment_ = environment;
        auto* done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [weak](HRESULT hr, ICoreWebView2Controller* controller) -> HRESULT {
                auto host = weak.lock();
                if (!host || host->closed_) {
                    // A controller that arrives for a closed host is closed at once, so no web
                    // view stays attached to the window.
                    if (controller) controller->Close();
                    return S_OK;
                }
                if (FAILED(hr) || !controller) {
                    // A success code with no controller still counts as a failure and is reported
                    // as E_FAIL.
                    controller_failed(host->app_, FAILED(hr) ? hr : E_FAIL);
                    return S_OK;
                }
                host->on_controller(controller);
                return S_OK;
            });
        HRESULT hr = environment->CreateCoreWebView2Controller(self->window_, done);
        // Drops this function's own reference to the handler once the request has been made.
        done->Release();
        // A failure returned here is handled the same way as one delivered to the handler.
        if (FAILED(hr)) controller_failed(self->app_, hr);
    });
}

void WebViewHost::on_controller(ICoreWebView2Controller* controller) {
    // From here on, fit_to_window, bounds, parent_moved and close act on this controller.
    controller_ = controller;
    // Without the core web view nothing below can work, so this ends the app the same way a failed
    // controller does.
    if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_) {
        return controller_failed(app_, E_NOINTERFACE);
    }
    ComPtr<ICoreWebView2Controller2> controller2;
    // The background colour can only be set through the newer interface. On a runtime without it,
    // the engine's own default stays.
    if (SUCCEEDED(controller_.As(&controller2))) {
        controller2->put_DefaultBackgroundColor(kBackground);
    }
    // The key handler captures only the window handle, so it does not depend on the host at all.
    subscribe<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [this](auto* handler, auto* token) {
            return controller_->add_AcceleratorKeyPressed(handler, token);
        },
        [window = window_](ICoreWebView2Controller*,
                           ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
            menu_accelerator_key(window, args);
            return S_OK;
        });
    // Sizes the view before anything is shown, so the first paint fills the client area.
    fit_to_window();
    apply_settings();
    // The request filter and every handler are in place before the first navigate, which happens
    // only in the completion below. No early request or message can slip past them.
    serve_pages();
    watch_navigation();
    watch_messages();
    watch_frames();
    // The first page loads once the bridge is sure to be in every document.
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    auto* added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [weak](HRESULT hr, LPCWSTR) -> HRESULT {
            auto self = weak.lock();
            if (!self || self->closed_) return S_OK;
            // A failed install is only logged. The page still loads, without the bridge.
            if (FAILED(hr)) log::log_line("the page bridge could not be installed");
            // ready_ is set before navigate runs, so the queued address goes to the engine and not
            // back into url_.
            self->ready_ = true;
            self->controller_->put_IsVisible(TRUE);
            // std::exchange empties url_, so the queued address loads exactly once.
            if (self->url_) self->navigate(*std::exchange(self->url_, std::nullopt));
            // Focus is taken only when the window is already in front, so a window opening behind
            // others takes no keyboard focus.
            if (self->options_.focus && GetForegroundWindow() == self->window_) {
                self->take_focus();
            }
            return S_OK;
        });
    // The script applies to documents created after it is in place, which is why the first
    // navigate waits for this completion.
    view_->AddScriptToExecuteOnDocumentCreated(wide(bridge_script()).c_str(), added);
    added->Release();
}

void WebViewHost::apply_settings() {
    ComPtr<ICoreWebView2Settings> settings;
    // If the settings object cannot be read, the engine's defaults stay and nothing is reported.
    if (FAILED(view_->get_Settings(&settings)) || !settings) return;
    settings->put_IsScriptEnabled(!options_.javascript_disabled);
    // Web messages stay on even when scripts are off, because watch_messages and the frame
    // handlers depend on them.
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDevToolsEnabled(options_.devtools);
    // Host objects and the status bar are always off, whatever the options say.
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(options_.zoom_hotkeys_enabled);
    settings->put_IsStatusBarEnabled(FALSE);
}

void WebViewHost::serve_pages() {
    const std::wstring filter = wide(std::string(kPageHostOrigin) + "/*");
    view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    subscribe<ICoreWebView2WebResourceRequestedEventHandler>(
        [this](auto* handler, auto* token) {
            return view_->add_WebResourceRequested(handler, token);
        },
        [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            auto self = weak.lock();
            // With a gone host or null arguments, no response is set and the request is left to
            // the engine.
            if (!self || !args) return S_OK;
            ComPtr<ICoreWebView2WebResourceRequest> request;
            LPWSTR uri = nullptr;
            // On success, uri is engine-allocated, and take_co_string below converts and frees it.
            if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&uri))) return S_OK;
            auto response = page_response(self->environment_.Get(), self->app_.context.pages.get(),
                                          take_co_string(uri));
            if (response) args->put_Response(response.Get());
            return S_OK;
        });
}

void WebViewHost::watch_navigation() {
    // Every address stays in the view, as on the other hosts. Which document a call comes from
    // is the bridge's business: a navigation may end in a download and leave the page there.
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    // The engine's word that a new document replaces the one before; a download never says it.
    subscribe<ICoreWebView2ContentLoadingEventHandler>(
        [this](auto* handler, auto* token) { return view_->add_ContentLoading(handler, token); },
        [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            auto self = weak.lock();
            // Reports kTopFrame to the bridge, because the document the bridge knew at the top has
            // been replaced.
            if (self && self->app_.bridge) self->app_.bridge->document_gone(*self, kTopFrame);
            return S_OK;
        });
    subscribe<ICoreWebView2NewWindowRequestedEventHandler>(
        [this](auto* handler, auto* token) {
            return view_->add_NewWindowRequested(handler, token);
        },
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            if (!args) return S_OK;
            // Marked handled before anything else, so no engine window opens whatever follows,
            // even when get_Uri fails.
            args->put_Handled(TRUE);
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            std::string link = take_co_string(uri);
            // Only links the navigation policy accepts go to the default browser. Others are
            // dropped without a log line.
            if (opens_in_default_browser(link)) {
                if (auto opened = platform::launch_url(link); !opened) {
                    log::log_line("new window: " + opened.error());
                }
            }
            return S_OK;
        });
    subscribe<ICoreWebView2WindowCloseRequestedEventHandler>(
        [this](auto* handler, auto* token) {
            return view_->add_WindowCloseRequested(handler, token);
        },
        [weak](ICoreWebView2*, IUnknown*) -> HRESULT {
            auto self = weak.lock();
            if (!self) return S_OK;
            // After the event: the close destroys the view that raised it.
            AppState* app = &self->app_;
            std::string label = self->label();
            app->main_queue().post([app, label](bool run) {
                // When the queue passes false, the close is skipped.
                if (run) request_close(*app, label);
            });
            return S_OK;
        });
    subscribe<ICoreWebView2ProcessFailedEventHandler>(
        [this](auto* handler, auto* token) { return view_->add_ProcessFailed(handler, token); },
        [](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (args) args->get_ProcessFailedKind(&kind);
            // The kind is logged as its enum number. Nothing here restarts or closes the view.
            log::log_line("web view process failed: kind " + std::to_string(kind));
            return S_OK;
        });
}

void WebViewHost::watch_messages() {
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    subscribe<ICoreWebView2WebMessageReceivedEventHandler>(
        [this](auto* handler, auto* token) {
            return view_->add_WebMessageReceived(handler, token);
        },
        [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            auto self = weak.lock();
            // Messages are dropped while the app has no bridge.
            if (!self || !args || !self->app_.bridge) return S_OK;
            LPWSTR source = nullptr, json = nullptr;
            if (FAILED(args->get_Source(&source))) return S_OK;
            // The source is converted and freed before the JSON is fetched, so a failed JSON read
            // still frees it.
            std::string from = take_co_string(source);
            if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
            // Top-document messages carry kTopFrame, while frame messages carry the frame's own
            // number.
            self->app_.bridge->receive(*self, kTopFrame, from, take_co_string(json));
            return S_OK;
        });
}

void WebViewHost::watch_frames() {
    ComPtr<ICoreWebView2_4> view4;
    // Without frame events no frame's message reaches the host: frames cannot call.
    if (FAILED(view_.As(&view4))) return;
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    // view4 is captured by reference, which holds only while the adder runs within this call.
    subscribe<ICoreWebView2FrameCreatedEventHandler>(
        [&view4](auto* handler, auto* token) { return view4->add_FrameCreated(handler, token); },
        [weak](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) -> HRESULT {
            auto self = weak.lock();
            ComPtr<ICoreWebView2Frame> frame;
            // A frame the arguments do not yield is ignored.
            if (self && args && SUCCEEDED(args->get_Frame(&frame)) && frame) {
                self->add_frame(frame.Get());
            }
            return S_OK;
        });
}

void WebViewHost::add_frame(ICoreWebView2Frame* frame) {
    ComPtr<ICoreWebView2Frame2> frame2;
    // A frame without ICoreWebView2Frame2 gets no number, so it can neither send nor receive
    // messages.
    if (FAILED(frame->QueryInterface(IID_PPV_ARGS(&frame2)))) return;
    // Numbers start at 1 and are never reused, so a late callback for a destroyed frame cannot
    // reach a newer one. If frames 1, 2 and 3 exist and 2 is destroyed, the next frame gets 4.
    const std::uint64_t id = next_frame_++;
    frames_[id] = frame2;
    std::weak_ptr<WebViewHost> weak = weak_from_this();
    subscribe<ICoreWebView2FrameWebMessageReceivedEventHandler>(
        [&frame2](auto* handler, auto* token) {
            return frame2->add_WebMessageReceived(handler, token);
        },
        [weak, id](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            auto self = weak.lock();
            // The frames_ check drops messages that arrive after the frame's Destroyed event or
            // after close has cleared the map.
            if (!self || !args || !self->app_.bridge || !self->frames_.contains(id)) return S_OK;
            LPWSTR source = nullptr, json = nullptr;
            // The frame's own address, as the engine reports it with the message.
            if (FAILED(args->get_Source(&source))) return S_OK;
            std::string from = take_co_string(source);
            if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
            self->app_.bridge->receive(*self, id, from, take_co_string(json));
            return S_OK;
        });
    subscribe<ICoreWebView2FrameContentLoadingEventHandler>(
        [&frame2](auto* handler, auto* token) {
            return frame2->add_ContentLoading(handler, token);
        },
        [weak, id](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            auto self = weak.lock();
            if (self && self->app_.bridge) self->app_.bridge->document_gone(*self, id);
            return S_OK;
        });
    subscribe<ICoreWebView2FrameDestroyedEventHandler>(
        [&frame2](auto* handler, auto* token) { return frame2->add_Destroyed(handler, token); },
        [weak, id](ICoreWebView2Frame*, IUnknown*) -> HRESULT {
            auto self = weak.lock();
            if (!self) return S_OK;
            // The number is erased before the bridge hears of it, so has_frame already answers
            // false when document_gone runs.
            self->frames_.erase(id);
            if (self->app_.bridge) self->app_.bridge->document_gone(*self, id);
            return S_OK;
        });
}

void WebViewHost::navigate(const std::string& url) {
    // Before ready, only the last address is kept, and each call replaces the one before.
    if (!ready_) {
        url_ = url;
        return;
    }
    view_->Navigate(wide(url).c_str());
}

void WebViewHost::fit_to_window() {
    // With no controller yet the call does nothing. on_controller sizes the view once the
    // controller arrives.
    if (!controller_) return;
    RECT bounds{};
    GetClientRect(window_, &bounds);
    controller_->put_Bounds(bounds);
}

void WebViewHost::parent_moved() {
    // Tells the engine the parent window moved. Before the controller exists, this does nothing.
    if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::take_focus() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

std::optional<RECT> WebViewHost::bounds() const {
    RECT bounds{};
    // Gives nothing before the controller exists, or when the engine cannot report its bounds.
    if (!controller_ || FAILED(controller_->get_Bounds(&bounds))) return std::nullopt;
    return bounds;
}

void WebViewHost::open_devtools() {
    if (view_ && !closed_) view_->OpenDevToolsWindow();
}

void WebViewHost::run_script(const std::string& script) {
    if (!view_ || closed_) return;
    // The completion handler ignores both the error code and the script's result.
    auto* done = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [](HRESULT, LPCWSTR) { return S_OK; });
    view_->ExecuteScript(wide(script).c_str(), done);
    done->Release();
}

void WebViewHost::close() {
    // A second call returns at once.
    if (closed_) return;
    // closed_ is set first, so any callback that arrives during teardown already sees the host as
    // closed.
    closed_ = true;
    frames_.clear();
    view_.Reset();
    // The view reference is dropped before the controller is closed and released.
    if (controller_) controller_->Close();
    controller_.Reset();
}

void WebViewHost::post(std::uint64_t frame, const std::string& json) {
    if (closed_) return;
    // The JSON is converted once, whichever route the message then takes.
    const std::wstring text = wide(json);
    if (frame == kTopFrame) {
        if (view_) view_->PostWebMessageAsJson(text.c_str());
    } else if (auto it = frames_.find(frame); it != frames_.end()) {
        it->second->PostWebMessageAsJson(text.c_str());
    }
}

bool WebViewHost::has_frame(std::uint64_t frame) const {
    // kTopFrame always answers true, even before the view exists or after close.
    return frame == kTopFrame || frames_.contains(frame);
}

}  // namespace velquin::shell::win32
