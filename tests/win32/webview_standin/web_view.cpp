// The web view, its frames and the navigations the stand-in plays through them.
#include "objects.h"
#include "queue.h"
#include "transcript.h"

namespace standin {
namespace {

// Web view and frame navigations share this counter, so their ids never collide. The first id is
// 1.
UINT64 next_navigation_id() {
    static UINT64 last = 0;
    return ++last;
}

// The filter syntax: '*' stands for any run of characters, '?' for one.
bool wildcard_match(const wchar_t* pattern, const wchar_t* text) {
    // Trace "*.js" against "a.js": '*' first tries the rest of the pattern at "a.js" and fails,
    // then at ".js", where '.', 'j' and 's' match one by one and both strings end together.
    // Because the first try leaves text unchanged, '*' can match an empty run.
    if (*pattern == L'\0') return *text == L'\0';
    if (*pattern == L'*') {
        for (const wchar_t* rest = text;; ++rest) {
            if (wildcard_match(pattern + 1, rest)) return true;
            if (*rest == L'\0') return false;
        }
    }
    if (*text == L'\0') return false;
    if (*pattern != L'?' && *pattern != *text) return false;
    return wildcard_match(pattern + 1, text + 1);
}

}  // namespace

// ---- Frames ----

FrameCreatedArgs::FrameCreatedArgs(Ref<Frame> frame)
    : Object(vtable_once([] {
                 return VtableBuilder<ICoreWebView2FrameCreatedEventArgs>()
                     .on<&ICoreWebView2FrameCreatedEventArgs::get_Frame,
                         &FrameCreatedArgs::get_frame>()
                     .build();
             }),
             {IID_ICoreWebView2FrameCreatedEventArgs}),
      frame_(std::move(frame)) {}

HRESULT FrameCreatedArgs::get_frame(ICoreWebView2Frame** frame) {
    if (frame == nullptr) return E_POINTER;
    *frame = frame_->share<ICoreWebView2Frame>();
    return S_OK;
}

Frame::Frame(WebView* web_view, std::wstring name)
    : Object(vtable_once([] {
                 using I = ICoreWebView2Frame2;
                 // Each event entry ties an add/remove pair to a member handler list, which this
                 // file raises in navigate, deliver_message and destroy. The held entries name no
                 // member list here.
                 return VtableBuilder<I>()
                     .on<&I::get_Name, &Frame::get_name>()
                     .held<&I::add_NameChanged, &I::remove_NameChanged>()
                     .event<&I::add_Destroyed, &I::remove_Destroyed, &Frame::destroyed_handlers_>()
                     .on<&I::IsDestroyed, &Frame::is_destroyed>()
                     .event<&I::add_NavigationStarting, &I::remove_NavigationStarting,
                            &Frame::navigation_starting_>()
                     .event<&I::add_ContentLoading, &I::remove_ContentLoading,
                            &Frame::content_loading_>()
                     .event<&I::add_NavigationCompleted, &I::remove_NavigationCompleted,
                            &Frame::navigation_completed_>()
                     .held<&I::add_DOMContentLoaded, &I::remove_DOMContentLoaded>()
                     .on<&I::ExecuteScript, &Frame::execute_script>()
                     .on<&I::PostWebMessageAsJson, &Frame::post_web_message_as_json>()
                     .event<&I::add_WebMessageReceived, &I::remove_WebMessageReceived,
                            &Frame::web_message_received_>()
                     .build();
             }),
             {IID_ICoreWebView2Frame, IID_ICoreWebView2Frame2}),
      web_view_(web_view),
      name_(std::move(name)) {}

HRESULT Frame::get_name(LPWSTR* name) {
    return copy_out(name_, name);
}
HRESULT Frame::is_destroyed(BOOL* destroyed) {
    if (destroyed == nullptr) return E_POINTER;
    *destroyed = destroyed_ ? TRUE : FALSE;
    return S_OK;
}
// The script text is ignored. AddRef keeps the handler alive until the posted task has invoked it
// with S_OK and the JSON text null, and then released it.
HRESULT Frame::execute_script(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    if (handler == nullptr) return S_OK;
    handler->AddRef();
    post([handler] {
        handler->Invoke(S_OK, L"null");
        handler->Release();
    });
    return S_OK;
}
HRESULT Frame::post_web_message_as_json(LPCWSTR json) {
    if (json == nullptr) return E_POINTER;
    // Once destroy has run, posting to the frame fails with an invalid-state result and records
    // nothing.
    if (destroyed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    record("post frame " + utf8(name_) + " " + utf8(json));
    return S_OK;
}

// Unlike WebView::load, a frame navigation is never user initiated, records no starting line, and
// draws its id only when the posted task runs. The id is read back from the args after the
// handlers have seen them.
void Frame::navigate(const std::wstring& uri) {
    auto self = retain(this);
    post([self, uri] {
        // A frame destroyed before this task runs starts no navigation.
        if (self->destroyed_) return;
        auto args = make<NavigationStartingArgs>(uri, false, next_navigation_id());
        self->navigation_starting_.raise(self->borrow<ICoreWebView2Frame>(),
                                         args->borrow<ICoreWebView2NavigationStartingEventArgs>());
        if (args->cancelled()) {
            record("navigation-cancelled " + utf8(uri));
            return;
        }
        UINT64 id = 0;
        args->get_navigation_id(&id);
        // The completion goes through the web view's resource filtering. A frame document that
        // matches a filter therefore also raises the web view's WebResourceRequested event and
        // records a resource line.
        self->web_view_->request_document(uri, [self, uri, id] {
            // uri_ is set only when content starts loading. Messages delivered to the frame report
            // this uri as their source.
            self->uri_ = uri;
            auto loading = make<ContentLoadingArgs>(id);
            self->content_loading_.raise(self->borrow<ICoreWebView2Frame>(),
                                         loading->borrow<ICoreWebView2ContentLoadingEventArgs>());
            record("frame-content-loading " + utf8(self->name_) + " " + utf8(uri));
            auto done = make<NavigationCompletedArgs>(id);
            self->navigation_completed_.raise(
                self->borrow<ICoreWebView2Frame>(),
                done->borrow<ICoreWebView2NavigationCompletedEventArgs>());
            record("frame-loaded " + utf8(self->name_) + " " + utf8(uri));
        });
    });
}

void Frame::deliver_message(const std::wstring& json) {
    // Messages are dropped while the frame is destroyed or while the web view reports web messages
    // disabled.
    if (destroyed_ || !web_view_->web_messages_enabled()) return;
    auto args = make<WebMessageArgs>(uri_, json);
    web_message_received_.raise(borrow<ICoreWebView2Frame>(),
                                args->borrow<ICoreWebView2WebMessageReceivedEventArgs>());
}

void Frame::destroy() {
    if (destroyed_) return;
    // Setting the flag before raising makes a second call, including one made from a Destroyed
    // handler, return at once.
    destroyed_ = true;
    // Destroyed handlers run before every list is cleared. After that, none of this frame's events
    // can reach a handler.
    destroyed_handlers_.raise(borrow<ICoreWebView2Frame>(), static_cast<IUnknown*>(nullptr));
    drop_held();
    destroyed_handlers_.clear();
    navigation_starting_.clear();
    content_loading_.clear();
    navigation_completed_.clear();
    web_message_received_.clear();
}

// ---- The web view ----

WebView::WebView(Environment* environment)
    : Object(
          vtable_once([] {
              using I = ICoreWebView2_4;
              using W = WebView;
              // get_CanGoBack and get_CanGoForward share get_can_go, so both report FALSE.
              return VtableBuilder<I>()
                  .on<&I::get_Settings, &W::get_settings>()
                  .on<&I::get_Source, &W::get_source>()
                  .on<&I::Navigate, &W::navigate>()
                  .event<&I::add_NavigationStarting, &I::remove_NavigationStarting,
                         &W::navigation_starting_>()
                  .event<&I::add_ContentLoading, &I::remove_ContentLoading, &W::content_loading_>()
                  .held<&I::add_SourceChanged, &I::remove_SourceChanged>()
                  .held<&I::add_HistoryChanged, &I::remove_HistoryChanged>()
                  .event<&I::add_NavigationCompleted, &I::remove_NavigationCompleted,
                         &W::navigation_completed_>()
                  .held<&I::add_FrameNavigationStarting, &I::remove_FrameNavigationStarting>()
                  .held<&I::add_FrameNavigationCompleted, &I::remove_FrameNavigationCompleted>()
                  .held<&I::add_ScriptDialogOpening, &I::remove_ScriptDialogOpening>()
                  .held<&I::add_PermissionRequested, &I::remove_PermissionRequested>()
                  .held<&I::add_ProcessFailed, &I::remove_ProcessFailed>()
                  .on<&I::AddScriptToExecuteOnDocumentCreated, &W::add_script>()
                  .on<&I::RemoveScriptToExecuteOnDocumentCreated, &W::remove_script>()
                  .on<&I::ExecuteScript, &W::execute_script>()
                  .on<&I::Reload, &W::reload>()
                  .on<&I::PostWebMessageAsJson, &W::post_web_message_as_json>()
                  .event<&I::add_WebMessageReceived, &I::remove_WebMessageReceived,
                         &W::web_message_received_>()
                  .on<&I::get_BrowserProcessId, &W::get_browser_process_id>()
                  .on<&I::get_CanGoBack, &W::get_can_go>()
                  .on<&I::get_CanGoForward, &W::get_can_go>()
                  .on<&I::Stop, &W::stop>()
                  .event<&I::add_NewWindowRequested, &I::remove_NewWindowRequested,
                         &W::new_window_requested_>()
                  .held<&I::add_DocumentTitleChanged, &I::remove_DocumentTitleChanged>()
                  .on<&I::get_DocumentTitle, &W::get_document_title>()
                  .on<&I::OpenDevToolsWindow, &W::open_dev_tools_window>()
                  .held<&I::add_ContainsFullScreenElementChanged,
                        &I::remove_ContainsFullScreenElementChanged>()
                  .event<&I::add_WebResourceRequested, &I::remove_WebResourceRequested,
                         &W::web_resource_requested_>()
                  .on<&I::AddWebResourceRequestedFilter, &W::add_filter>()
                  .on<&I::RemoveWebResourceRequestedFilter, &W::remove_filter>()
                  .held<&I::add_WindowCloseRequested, &I::remove_WindowCloseRequested>()
                  .held<&I::add_WebResourceResponseReceived,
                        &I::remove_WebResourceResponseReceived>()
                  .held<&I::add_DOMContentLoaded, &I::remove_DOMContentLoaded>()
                  .on<&I::get_Environment, &W::get_environment>()
                  .event<&I::add_FrameCreated, &I::remove_FrameCreated, &W::frame_created_>()
                  .held<&I::add_DownloadStarting, &I::remove_DownloadStarting>()
                  .build();
          }),
          {IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3, IID_ICoreWebView2_4}),
      environment_(retain(environment)),
      settings_(make<Settings>()) {}

WebView::~WebView() = default;

HRESULT WebView::get_settings(ICoreWebView2Settings** settings) {
    if (settings == nullptr) return E_POINTER;
    *settings = settings_->share<ICoreWebView2Settings>();
    return S_OK;
}
HRESULT WebView::get_source(LPWSTR* uri) {
    return copy_out(source_, uri);
}

HRESULT WebView::navigate(LPCWSTR uri) {
    if (uri == nullptr) return E_POINTER;
    // Host navigations record their navigate line at once, before any task is posted, and go
    // through load as not user initiated.
    record("navigate " + utf8(uri));
    load(uri, false);
    return S_OK;
}

// The text is only kept: a test reads <transcript>.script<index>.js.
HRESULT WebView::add_script(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    if (script == nullptr) return E_POINTER;
    // Indexes count up from 0 per web view and are never handed out twice. The same number, as
    // text, is what the completion handler receives as the script's id.
    const int index = scripts_added_++;
    save_script_text(index, utf8(script));
    record("script-added " + std::to_string(index));
    if (handler != nullptr) {
        handler->AddRef();
        // As in execute_script, the handler is invoked from a posted task after the call returns.
        // The AddRef taken above keeps it alive until then.
        post([handler, index] {
            handler->Invoke(S_OK, std::to_wstring(index).c_str());
            handler->Release();
        });
    }
    return S_OK;
}

HRESULT WebView::remove_script(LPCWSTR) {
    return S_OK;
}

HRESULT WebView::execute_script(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    if (handler == nullptr) return S_OK;
    handler->AddRef();
    post([handler] {
        handler->Invoke(S_OK, L"null");
        handler->Release();
    });
    return S_OK;
}

HRESULT WebView::reload() {
    // This reloads whatever source_ holds. source_ changes only when a load reaches content
    // loading, so a reload during a pending navigation loads the previous page.
    load(source_, false);
    return S_OK;
}

HRESULT WebView::post_web_message_as_json(LPCWSTR json) {
    if (json == nullptr) return E_POINTER;
    record("post top " + utf8(json));
    return S_OK;
}

HRESULT WebView::get_browser_process_id(UINT32* id) {
    if (id == nullptr) return E_POINTER;
    *id = GetCurrentProcessId();
    return S_OK;
}
HRESULT WebView::get_can_go(BOOL* can) {
    if (can == nullptr) return E_POINTER;
    *can = FALSE;
    return S_OK;
}
HRESULT WebView::stop() {
    return S_OK;
}
HRESULT WebView::get_document_title(LPWSTR* title) {
    return copy_out(L"", title);
}
HRESULT WebView::open_dev_tools_window() {
    record("devtools");
    return S_OK;
}

HRESULT WebView::add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (uri == nullptr) return E_POINTER;
    // Duplicate filters stay as separate entries. remove_filter erases only the first entry equal
    // in both uri and context, and returns E_INVALIDARG when none is.
    filters_.emplace_back(uri, context);
    record("resource-filter " + std::to_string(static_cast<int>(context)) + " " + utf8(uri));
    return S_OK;
}

HRESULT WebView::remove_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (uri == nullptr) return E_POINTER;
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
        if (it->first == uri && it->second == context) {
            filters_.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT WebView::get_environment(ICoreWebView2Environment** environment) {
    if (environment == nullptr) return E_POINTER;
    *environment = environment_->share<ICoreWebView2Environment>();
    return S_OK;
}

bool WebView::matches_filter(const std::wstring& uri) const {
    for (const auto& [pattern, context] : filters_) {
        const bool context_matches = context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
                                     context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
        if (context_matches && wildcard_match(pattern.c_str(), uri.c_str())) return true;
    }
    return false;
}

// Starting, the document's resource request, completion: each step posted after the last.
void WebView::load(const std::wstring& uri, bool user_initiated) {
    auto self = retain(this);
    // The id is drawn when load is called, so ids follow the order of the calls, even for
    // navigations that a handler later cancels.
    const UINT64 id = next_navigation_id();
    post([self, uri, user_initiated, id] {
        // A close that happens before this task runs ends the navigation silently. Each later
        // stage repeats the check.
        if (self->closed_) return;
        auto args = make<NavigationStartingArgs>(uri, user_initiated, id);
        self->navigation_starting_.raise(self->borrow<ICoreWebView2>(),
                                         args->borrow<ICoreWebView2NavigationStartingEventArgs>());
        record("navigation-starting " + utf8(uri));
        // cancelled reflects what a NavigationStarting handler set on args. A cancelled load
        // records both the starting and the cancelled lines, and no resource or loaded line.
        if (args->cancelled()) {
            record("navigation-cancelled " + utf8(uri));
            return;
        }
        self->request_document(uri, [self, uri, id] {
            if (self->closed_) return;
            // source_ changes only here, so get_source still returns the previous uri while
            // NavigationStarting handlers run.
            self->source_ = uri;
            auto loading = make<ContentLoadingArgs>(id);
            self->content_loading_.raise(self->borrow<ICoreWebView2>(),
                                         loading->borrow<ICoreWebView2ContentLoadingEventArgs>());
            record("content-loading " + utf8(uri));
            auto done = make<NavigationCompletedArgs>(id);
            self->navigation_completed_.raise(
                self->borrow<ICoreWebView2>(),
                done->borrow<ICoreWebView2NavigationCompletedEventArgs>());
            record("loaded " + utf8(uri));
        });
    });
}

void WebView::request_document(const std::wstring& uri, std::function<void()> done) {
    auto self = retain(this);
    // Starting, the resource request and completion are separate posted tasks. Because the script
    // only advances on an idle queue, a step sees each stage's handlers finish before the next
    // stage.
    post([self, uri, done = std::move(done)] {
        if (self->closed_) return;
        // An uri that matches no filter skips the event and its resource line, and still reaches
        // done through one more posted task.
        if (!self->matches_filter(uri)) {
            post(done);
            return;
        }
        auto args = make<ResourceRequestedArgs>(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
        self->web_resource_requested_.raise(
            self->borrow<ICoreWebView2>(),
            args->borrow<ICoreWebView2WebResourceRequestedEventArgs>());
        // The resource line is recorded, and done is posted, only from the callback given to
        // after_deferral. A request with no response set is recorded as "- - 0".
        after_deferral(args->deferral(), [args, uri, done] {
            Response* response = args->response();
            record("resource " +
                   (response == nullptr ? std::string("- - 0") : response->describe()) + " " +
                   utf8(uri));
            post(done);
        });
    });
}

void WebView::deliver_message(const std::wstring& source, const std::wstring& json) {
    if (closed_ || !web_messages_enabled()) return;
    auto args = make<WebMessageArgs>(source, json);
    web_message_received_.raise(borrow<ICoreWebView2>(),
                                args->borrow<ICoreWebView2WebMessageReceivedEventArgs>());
}

void WebView::create_frame(const std::wstring& name, const std::wstring& uri) {
    if (closed_) return;
    // The frame is stored in frames_ in creation order and keeps a plain pointer back to this web
    // view. FrameCreated handlers run before the frame's first navigation is even posted.
    auto frame = make<Frame>(this, name);
    frames_.push_back(frame);
    auto args = make<FrameCreatedArgs>(frame);
    frame_created_.raise(borrow<ICoreWebView2>(),
                         args->borrow<ICoreWebView2FrameCreatedEventArgs>());
    frame->navigate(uri);
}

Frame* WebView::frame(const std::wstring& name) {
    // Searching from the back returns the newest frame with the name, so a reused name always
    // addresses the latest frame.
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        if ((*it)->name() == name) return it->get();
    }
    return nullptr;
}

void WebView::request_new_window(const std::wstring& uri) {
    if (closed_) return;
    auto args = make<NewWindowArgs>(uri);
    new_window_requested_.raise(borrow<ICoreWebView2>(),
                                args->borrow<ICoreWebView2NewWindowRequestedEventArgs>());
    after_deferral(args->deferral(), [args, uri] {
        // The line records 1 or 0 for whether a handler marked the request handled, after any
        // deferral the handler took has been passed to after_deferral.
        record(std::string("new-window ") + (args->handled() ? "1" : "0") + " " + utf8(uri));
    });
}

void WebView::close() {
    // closed_ is set first, so tasks already posted by load or request_document return without
    // raising events. deliver_message, create_frame and request_new_window also become no-ops.
    closed_ = true;
    // Each frame raises its Destroyed handlers before frames_ releases it. Frame::frame lookups
    // then find nothing, so frame steps in the script wait until their timeout.
    for (auto& frame : frames_) frame->destroy();
    frames_.clear();
    drop_held();
    navigation_starting_.clear();
    content_loading_.clear();
    navigation_completed_.clear();
    web_message_received_.clear();
    web_resource_requested_.clear();
    new_window_requested_.clear();
    frame_created_.clear();
}

}  // namespace standin
