// The runtime-side objects the stand-in hands to the host. Each models what the host and the
// transcript contract need (see README.md); every other slot answers E_NOTIMPL.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com.h"

namespace standin {

// Handed to event handlers that want to finish later; completing it lets the work queued by
// when_complete run.
class Deferral : public Object {
  public:
    Deferral();
    HRESULT complete();
    // Runs then now if Complete was called already, else when it is (posted, not inside it).
    void when_complete(std::function<void()> then);

  private:
    bool completed_ = false;
    // The pending continuation, held until complete is called.
    std::function<void()> then_;
};

// Runs then once the event's handlers are done with it: at once, or when a deferral they took
// is completed.
void after_deferral(const Ref<Deferral>& deferral, std::function<void()> then);

// Walks its own copy of the header pairs, taken when it is constructed.
class HeadersIterator : public Object {
  public:
    explicit HeadersIterator(std::vector<std::pair<std::wstring, std::wstring>> headers);
    HRESULT get_current_header(LPWSTR* name, LPWSTR* value);
    HRESULT get_has_current_header(BOOL* has_current);
    HRESULT move_next(BOOL* has_next);

  private:
    std::vector<std::pair<std::wstring, std::wstring>> headers_;
    std::size_t position_ = 0;
};

// Both request and response headers: a list of name/value pairs, names matched without case.
class Headers : public Object {
  public:
    enum class Kind { request, response };
    Headers(Kind kind, const std::wstring& text);
    HRESULT get_header(LPCWSTR name, LPWSTR* value);
    HRESULT get_headers(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value);
    HRESULT contains(LPCWSTR name, BOOL* value);
    HRESULT set_header(LPCWSTR name, LPCWSTR value);
    HRESULT append_header(LPCWSTR name, LPCWSTR value);
    HRESULT remove_header(LPCWSTR name);
    HRESULT get_iterator(ICoreWebView2HttpHeadersCollectionIterator** value);
    std::wstring find(const std::wstring& name) const;

  private:
    // A vector rather than a map, so insertion order is kept and one name can appear more than
    // once, which get_headers with a name iterates.
    std::vector<std::pair<std::wstring, std::wstring>> headers_;
};

class Request : public Object {
  public:
    explicit Request(std::wstring uri);
    HRESULT get_uri(LPWSTR* uri);
    HRESULT put_uri(LPCWSTR uri);
    HRESULT get_method(LPWSTR* method);
    HRESULT put_method(LPCWSTR method);
    HRESULT get_content(IStream** content);
    HRESULT put_content(IStream* content);
    HRESULT get_headers(ICoreWebView2HttpRequestHeaders** headers);

  private:
    std::wstring uri_;
    // A request whose method the host never changes reports GET.
    std::wstring method_ = L"GET";
    Ref<Headers> headers_;
};

class Response : public Object {
  public:
    // Made by the environment's create_web_resource_response, which passes empty strings for a
    // null reason or headers; the headers arrive as one block of text.
    Response(IStream* content, int status, std::wstring reason, const std::wstring& headers);
    ~Response() override;
    HRESULT get_content(IStream** content);
    HRESULT put_content(IStream* content);
    HRESULT get_headers(ICoreWebView2HttpResponseHeaders** headers);
    HRESULT get_status_code(int* status);
    HRESULT put_status_code(int status);
    HRESULT get_reason_phrase(LPWSTR* reason);
    HRESULT put_reason_phrase(LPCWSTR reason);

    // "<status> <content type or -> <body bytes>", the body read from the stream's position on.
    std::string describe();

  private:
    IStream* content_ = nullptr;
    int status_;
    std::wstring reason_;
    Ref<Headers> headers_;
};

class ResourceRequestedArgs : public Object {
  public:
    // Builds its own Request for uri; the host answers by putting a Response.
    ResourceRequestedArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    ~ResourceRequestedArgs() override;
    HRESULT get_request(ICoreWebView2WebResourceRequest** request);
    HRESULT get_response(ICoreWebView2WebResourceResponse** response);
    HRESULT put_response(ICoreWebView2WebResourceResponse* response);
    HRESULT get_deferral(ICoreWebView2Deferral** deferral);
    HRESULT get_resource_context(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context);

    // Null until the host puts a response; a plain pointer, not a Ref.
    Response* response() const { return response_; }
    // Has the type after_deferral takes, so code holding the args can wait for a deferral the
    // handlers took.
    const Ref<Deferral>& deferral() const { return deferral_; }

  private:
    Ref<Request> request_;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
    Response* response_ = nullptr;
    Ref<Deferral> deferral_;
};

class NavigationStartingArgs : public Object {
  public:
    // The navigation id ties these args to the ContentLoading and NavigationCompleted args of the
    // same navigation.
    NavigationStartingArgs(std::wstring uri, bool user_initiated, UINT64 navigation_id);
    HRESULT get_uri(LPWSTR* uri);
    HRESULT get_is_user_initiated(BOOL* value);
    HRESULT get_is_redirected(BOOL* value);
    HRESULT get_request_headers(ICoreWebView2HttpRequestHeaders** headers);
    HRESULT get_cancel(BOOL* cancel);
    HRESULT put_cancel(BOOL cancel);
    HRESULT get_navigation_id(UINT64* id);
    // Any nonzero Cancel that a handler put counts as cancelled.
    bool cancelled() const { return cancel_ != FALSE; }

  private:
    std::wstring uri_;
    BOOL user_initiated_;
    UINT64 navigation_id_;
    // Starts FALSE, so cancelled() is false unless a handler puts Cancel.
    BOOL cancel_ = FALSE;
    Ref<Headers> headers_;
};

class NavigationCompletedArgs : public Object {
  public:
    explicit NavigationCompletedArgs(UINT64 navigation_id);
    HRESULT get_is_success(BOOL* success);
    HRESULT get_web_error_status(COREWEBVIEW2_WEB_ERROR_STATUS* status);
    HRESULT get_navigation_id(UINT64* id);

  private:
    UINT64 navigation_id_;
};

class ContentLoadingArgs : public Object {
  public:
    explicit ContentLoadingArgs(UINT64 navigation_id);
    HRESULT get_is_error_page(BOOL* value);
    HRESULT get_navigation_id(UINT64* id);

  private:
    UINT64 navigation_id_;
};

class WebMessageArgs : public Object {
  public:
    WebMessageArgs(std::wstring source, std::wstring json);
    HRESULT get_source(LPWSTR* source);
    HRESULT get_web_message_as_json(LPWSTR* json);
    HRESULT try_get_web_message_as_string(LPWSTR* text);

  private:
    std::wstring source_;
    std::wstring json_;
};

class NewWindowArgs : public Object {
  public:
    explicit NewWindowArgs(std::wstring uri);
    ~NewWindowArgs() override;
    HRESULT get_uri(LPWSTR* uri);
    HRESULT put_new_window(ICoreWebView2* window);
    HRESULT get_new_window(ICoreWebView2** window);
    HRESULT put_handled(BOOL handled);
    HRESULT get_handled(BOOL* handled);
    HRESULT get_is_user_initiated(BOOL* value);
    HRESULT get_deferral(ICoreWebView2Deferral** deferral);
    bool handled() const { return handled_ != FALSE; }
    const Ref<Deferral>& deferral() const { return deferral_; }

  private:
    std::wstring uri_;
    BOOL handled_ = FALSE;
    // Plain pointer to the window the host put; it may stay null.
    ICoreWebView2* new_window_ = nullptr;
    Ref<Deferral> deferral_;
};

class AcceleratorKeyArgs : public Object {
  public:
    // Made for each key press by Controller::press_accelerator_key; kind is the system-key variant
    // when alt is held.
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key);
    HRESULT get_key_event_kind(COREWEBVIEW2_KEY_EVENT_KIND* kind);
    HRESULT get_virtual_key(UINT* key);
    HRESULT get_key_event_lparam(INT* lparam);
    HRESULT get_physical_key_status(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status);
    HRESULT get_handled(BOOL* handled);
    HRESULT put_handled(BOOL handled);
    // Read by Controller::press_accelerator_key after the handlers have run, to record whether one
    // of them put Handled.
    bool handled() const { return handled_ != FALSE; }

  private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT key_;
    // Starts FALSE, so the transcript shows handled=0 unless a handler sets it.
    BOOL handled_ = FALSE;
};

class Settings : public Object {
  public:
    // The number of BOOL settings; values_ has one entry for each, indexed by the get/put template
    // argument.
    static constexpr std::size_t kCount = 9;
    Settings();
    // The index is a compile-time argument, so each setting's get and put become separate member
    // functions that the VtableBuilder can bind to their slots.
    template <std::size_t Index>
    HRESULT get(BOOL* value) {
        if (value == nullptr) return E_POINTER;
        *value = values_[Index];
        return S_OK;
    }
    template <std::size_t Index>
    HRESULT put(BOOL value) {
        // Every put, even one repeating the stored value, reaches changed.
        values_[Index] = value;
        changed(Index);
        return S_OK;
    }
    bool web_messages_enabled() const;

  private:
    void changed(std::size_t index);
    std::array<BOOL, kCount> values_;
};

class WebView;

// A named subframe of a web view, with its own navigation and message events.
class Frame : public Object {
  public:
    Frame(WebView* web_view, std::wstring name);
    HRESULT get_name(LPWSTR* name);
    HRESULT is_destroyed(BOOL* destroyed);
    HRESULT execute_script(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler);
    HRESULT post_web_message_as_json(LPCWSTR json);

    const std::wstring& name() const { return name_; }
    void navigate(const std::wstring& uri);
    void deliver_message(const std::wstring& json);
    void destroy();

  private:
    // A plain pointer, not a Ref: the web view keeps the frame in frames_, so a back reference
    // would form a cycle neither side would release.
    WebView* web_view_;  // owns the frame
    std::wstring name_;
    std::wstring uri_;
    // The flag answered by is_destroyed; the handlers of the Destroyed event are in the list
    // below.
    bool destroyed_ = false;
    Handlers<ICoreWebView2FrameDestroyedEventHandler> destroyed_handlers_;
    Handlers<ICoreWebView2FrameNavigationStartingEventHandler> navigation_starting_;
    Handlers<ICoreWebView2FrameContentLoadingEventHandler> content_loading_;
    Handlers<ICoreWebView2FrameNavigationCompletedEventHandler> navigation_completed_;
    Handlers<ICoreWebView2FrameWebMessageReceivedEventHandler> web_message_received_;
};

class FrameCreatedArgs : public Object {
  public:
    // Keeps the frame alive for as long as the host holds the args.
    explicit FrameCreatedArgs(Ref<Frame> frame);
    HRESULT get_frame(ICoreWebView2Frame** frame);

  private:
    Ref<Frame> frame_;
};

class Environment;

class WebView : public Object {
  public:
    explicit WebView(Environment* environment);
    ~WebView() override;
    HRESULT get_settings(ICoreWebView2Settings** settings);
    HRESULT get_source(LPWSTR* uri);
    HRESULT navigate(LPCWSTR uri);
    HRESULT add_script(LPCWSTR script,
                       ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler);
    HRESULT remove_script(LPCWSTR id);
    HRESULT execute_script(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler);
    HRESULT reload();
    HRESULT post_web_message_as_json(LPCWSTR json);
    HRESULT get_browser_process_id(UINT32* id);
    HRESULT get_can_go(BOOL* can);
    HRESULT stop();
    HRESULT get_document_title(LPWSTR* title);
    HRESULT open_dev_tools_window();
    HRESULT add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    HRESULT remove_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    HRESULT get_environment(ICoreWebView2Environment** environment);

    // Navigations and messages the page (the script) starts.
    void load(const std::wstring& uri, bool user_initiated);
    void deliver_message(const std::wstring& source, const std::wstring& json);
    void create_frame(const std::wstring& name, const std::wstring& uri);
    Frame* frame(const std::wstring& name);
    void request_new_window(const std::wstring& uri);

    // The resource request of a document the filters cover, then done (both posted).
    void request_document(const std::wstring& uri, std::function<void()> done);
    const std::wstring& source() const { return source_; }
    bool web_messages_enabled() const { return settings_->web_messages_enabled(); }
    // Called by Controller::close after the controller has dropped its own handlers.
    void close();

  private:
    bool matches_filter(const std::wstring& uri) const;

    // A reference, so the environment outlives the host's own release for as long as this web view
    // lives.
    Ref<Environment> environment_;
    bool closed_ = false;
    Ref<Settings> settings_;
    // A new web view reports about:blank until something is loaded.
    std::wstring source_ = L"about:blank";
    // URI pattern and resource context pairs from add_filter; matches_filter uses them to pick the
    // documents that raise WebResourceRequested.
    std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;
    // The web view owns its frames; each Frame points back without a reference.
    std::vector<Ref<Frame>> frames_;
    int scripts_added_ = 0;
    // One list per event the web view raises; each holds a reference to every registered handler
    // until it is removed or cleared.
    Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
    Handlers<ICoreWebView2FrameCreatedEventHandler> frame_created_;
};

class Controller : public Object {
  public:
    Controller(HWND parent, Ref<WebView> web_view);
    ~Controller() override;
    HRESULT get_is_visible(BOOL* visible);
    HRESULT put_is_visible(BOOL visible);
    HRESULT get_bounds(RECT* bounds);
    HRESULT put_bounds(RECT bounds);
    HRESULT get_zoom_factor(double* factor);
    HRESULT put_zoom_factor(double factor);
    HRESULT set_bounds_and_zoom_factor(RECT bounds, double factor);
    HRESULT move_focus(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
    HRESULT get_parent_window(HWND* parent);
    HRESULT put_parent_window(HWND parent);
    HRESULT notify_parent_window_position_changed();
    HRESULT close();
    HRESULT get_core_web_view2(ICoreWebView2** web_view);
    HRESULT get_default_background_color(COREWEBVIEW2_COLOR* color);
    HRESULT put_default_background_color(COREWEBVIEW2_COLOR color);

    // parent() and closed() let code outside COM read the controller's state without going through
    // the interface.
    HWND parent() const { return parent_; }
    bool closed() const { return closed_; }
    // A key pressed while the web view has the focus, with the modifiers held meanwhile.
    void press_accelerator_key(UINT key, const std::string& modifiers);
    // The web view stays alive as long as the controller does, since the controller owns one
    // reference to it.
    WebView* web_view() const { return web_view_.get(); }

  private:
    // A plain window handle; create_controller checks it with IsWindow, but put_parent_window
    // later replaces it without any check.
    HWND parent_;
    Ref<WebView> web_view_;
    // The defaults a new controller reports: visible, empty bounds, zoom 1.0 and an opaque white
    // background (the color fields are A, R, G, B).
    BOOL visible_ = TRUE;
    RECT bounds_{};
    double zoom_factor_ = 1.0;
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
    // Set by close and never cleared, so closing is one-way.
    bool closed_ = false;
    // The only controller event that press_accelerator_key raises; the other events' handlers are
    // only held.
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed_;
};

// Has no state of its own; every WebView holds a reference to it.
class Environment : public Object {
  public:
    Environment();
    HRESULT create_controller(HWND parent,
                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
    HRESULT create_web_resource_response(IStream* content, int status, LPCWSTR reason,
                                         LPCWSTR headers, ICoreWebView2WebResourceResponse** out);
    HRESULT get_browser_version_string(LPWSTR* version);

  private:
};

// What the script acts on: the last controller made and its web view (none before, or after
// the controller closed).
Controller* current_controller();
// Resolved on each call through the current controller rather than cached.
WebView* current_web_view();

}  // namespace standin
