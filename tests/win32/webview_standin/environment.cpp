// The environment and the controller it makes.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "objects.h"
#include "queue.h"
#include "transcript.h"

namespace standin {
namespace {

// Keeps one reference to the controller most recently made, so it survives the host's release
// until a newer one replaces it.
Ref<Controller>& last_controller() {
    static Ref<Controller> controller;
    return controller;
}

std::string hex(std::uintptr_t value) {
    char text[20];
    // Lowercase hex without a prefix; 20 bytes hold the 16 digits of a 64-bit handle and the
    // terminator.
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

void record_bounds(const RECT& bounds) {
    // Transcript line such as "bounds 0 0 800 600": left, top, right, bottom.
    record("bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
           std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
}

}  // namespace

Controller* current_controller() {
    return last_controller().get();
}

WebView* current_web_view() {
    Controller* controller = current_controller();
    // A closed controller counts as none, so script steps after Close find no web view.
    if (controller == nullptr || controller->closed()) return nullptr;
    return controller->web_view();
}

// The vtable is built once for all environments; besides IUnknown only the environment interface
// is answered, and the new-version event's handlers are only held.
Environment::Environment()
    : Object(
          vtable_once([] {
              using I = ICoreWebView2Environment;
              return VtableBuilder<I>()
                  .on<&I::CreateCoreWebView2Controller, &Environment::create_controller>()
                  .on<&I::CreateWebResourceResponse, &Environment::create_web_resource_response>()
                  .on<&I::get_BrowserVersionString, &Environment::get_browser_version_string>()
                  .held<&I::add_NewBrowserVersionAvailable, &I::remove_NewBrowserVersionAvailable>()
                  .build();
          }),
          {IID_ICoreWebView2Environment}) {}

HRESULT Environment::create_controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (handler == nullptr) return E_POINTER;
    // Bad input fails the call itself; this function invokes the completion handler only with
    // S_OK.
    if (!IsWindow(parent)) return E_INVALIDARG;
    record("controller parent=" + hex(reinterpret_cast<std::uintptr_t>(parent)));
    // The handler and this environment are kept alive until the posted task runs; the controller
    // is made there, after this call has returned, so completion always arrives asynchronously.
    handler->AddRef();
    auto self = retain(this);
    post([self, parent, handler] {
        auto controller = make<Controller>(parent, make<WebView>(self.get()));
        // Replaces the previous current controller; the old one is released unless the host still
        // holds it.
        last_controller() = controller;
        // The host gets a borrowed pointer and must AddRef it to keep it; the current-controller
        // reference keeps it alive meanwhile.
        handler->Invoke(S_OK, controller->borrow<ICoreWebView2Controller>());
        handler->Release();
    });
    return S_OK;
}

HRESULT Environment::create_web_resource_response(IStream* content, int status, LPCWSTR reason,
                                                  LPCWSTR headers,
                                                  ICoreWebView2WebResourceResponse** out) {
    // The Ref from make dies at the end of the statement, leaving only the reference share adds
    // for the caller; a null reason or headers becomes an empty string.
    if (out == nullptr) return E_POINTER;
    *out = make<Response>(content, status, reason == nullptr ? L"" : reason,
                          headers == nullptr ? L"" : headers)
               ->share<ICoreWebView2WebResourceResponse>();
    return S_OK;
}

HRESULT Environment::get_browser_version_string(LPWSTR* version) {
    return copy_out(L"0.0.0.0 stand-in", version);
}

// One face answers both controller IIDs, with the vtable laid out for the derived interface; only
// the accelerator-key event is raised, and the other events' handlers are only held.
Controller::Controller(HWND parent, Ref<WebView> web_view)
    : Object(vtable_once([] {
                 using I = ICoreWebView2Controller2;
                 using C = Controller;
                 return VtableBuilder<I>()
                     .on<&I::get_IsVisible, &C::get_is_visible>()
                     .on<&I::put_IsVisible, &C::put_is_visible>()
                     .on<&I::get_Bounds, &C::get_bounds>()
                     .on<&I::put_Bounds, &C::put_bounds>()
                     .on<&I::get_ZoomFactor, &C::get_zoom_factor>()
                     .on<&I::put_ZoomFactor, &C::put_zoom_factor>()
                     .held<&I::add_ZoomFactorChanged, &I::remove_ZoomFactorChanged>()
                     .on<&I::SetBoundsAndZoomFactor, &C::set_bounds_and_zoom_factor>()
                     .on<&I::MoveFocus, &C::move_focus>()
                     .held<&I::add_MoveFocusRequested, &I::remove_MoveFocusRequested>()
                     .held<&I::add_GotFocus, &I::remove_GotFocus>()
                     .held<&I::add_LostFocus, &I::remove_LostFocus>()
                     .event<&I::add_AcceleratorKeyPressed, &I::remove_AcceleratorKeyPressed,
                            &C::accelerator_key_pressed_>()
                     .on<&I::get_ParentWindow, &C::get_parent_window>()
                     .on<&I::put_ParentWindow, &C::put_parent_window>()
                     .on<&I::NotifyParentWindowPositionChanged,
                         &C::notify_parent_window_position_changed>()
                     .on<&I::Close, &C::close>()
                     .on<&I::get_CoreWebView2, &C::get_core_web_view2>()
                     .on<&I::get_DefaultBackgroundColor, &C::get_default_background_color>()
                     .on<&I::put_DefaultBackgroundColor, &C::put_default_background_color>()
                     .build();
             }),
             {IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2}),
      parent_(parent),
      web_view_(std::move(web_view)) {}

Controller::~Controller() = default;

HRESULT Controller::get_is_visible(BOOL* visible) {
    if (visible == nullptr) return E_POINTER;
    *visible = visible_;
    return S_OK;
}
HRESULT Controller::put_is_visible(BOOL visible) {
    visible_ = visible;
    record(std::string("visible ") + (visible ? "1" : "0"));
    return S_OK;
}
HRESULT Controller::get_bounds(RECT* bounds) {
    if (bounds == nullptr) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
}
HRESULT Controller::put_bounds(RECT bounds) {
    bounds_ = bounds;
    record_bounds(bounds);
    return S_OK;
}
HRESULT Controller::get_zoom_factor(double* factor) {
    if (factor == nullptr) return E_POINTER;
    *factor = zoom_factor_;
    return S_OK;
}
HRESULT Controller::put_zoom_factor(double factor) {
    zoom_factor_ = factor;
    return S_OK;
}
HRESULT Controller::set_bounds_and_zoom_factor(RECT bounds, double factor) {
    // The zoom change is not recorded; only the bounds reach the transcript.
    zoom_factor_ = factor;
    return put_bounds(bounds);
}
HRESULT Controller::move_focus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    record("focus " + std::to_string(static_cast<int>(reason)));
    return S_OK;
}
HRESULT Controller::get_parent_window(HWND* parent) {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
}
HRESULT Controller::put_parent_window(HWND parent) {
    parent_ = parent;
    return S_OK;
}
HRESULT Controller::notify_parent_window_position_changed() {
    return S_OK;
}

HRESULT Controller::close() {
    // Closing twice is harmless: the second call neither releases handlers again nor writes to the
    // transcript.
    if (closed_) return S_OK;
    closed_ = true;
    // Drops the controller's held handlers and the accelerator-key ones at Close rather than at
    // destruction, before the web view is closed.
    drop_held();
    accelerator_key_pressed_.clear();
    web_view_->close();
    record("controller-closed");
    return S_OK;
}

void Controller::press_accelerator_key(UINT key, const std::string& modifiers) {
    // Keys pressed after Close are ignored and leave no transcript line.
    if (closed_) return;
    // The host reads the modifiers from the thread's keyboard state, as with the real runtime.
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    BYTE held[256];
    // Starts from the current state so that keys not named keep their state.
    std::copy(std::begin(saved), std::end(saved), std::begin(held));
    const std::pair<const char*, int> names[] = {
        {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT}, {"alt", VK_MENU}, {"win", VK_LWIN}};
    for (const auto& [name, vk] : names) {
        // Substring match, so "ctrl+shift" marks both; 0x80 is the high bit Windows reads as key
        // down. "win" maps to the left Windows key only.
        if (modifiers.find(name) != std::string::npos) held[vk] = 0x80;
    }
    SetKeyboardState(held);
    // Alt turns the press into a system key, as WM_SYSKEYDOWN would.
    const auto kind = modifiers.find("alt") != std::string::npos
                          ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                          : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    auto args = make<AcceleratorKeyArgs>(kind, key);
    // Handlers run synchronously while the modified state is in place; the args Ref outlives the
    // round, so handled() can be read afterwards.
    accelerator_key_pressed_.raise(borrow<ICoreWebView2Controller>(),
                                   args->borrow<ICoreWebView2AcceleratorKeyPressedEventArgs>());
    // Restored right after the handlers so the fake modifiers do not leak into later input.
    SetKeyboardState(saved);
    record("accelerator-key " + std::to_string(key) + " handled=" + (args->handled() ? "1" : "0"));
}

HRESULT Controller::get_core_web_view2(ICoreWebView2** web_view) {
    if (web_view == nullptr) return E_POINTER;
    *web_view = web_view_->share<ICoreWebView2>();
    return S_OK;
}
HRESULT Controller::get_default_background_color(COREWEBVIEW2_COLOR* color) {
    if (color == nullptr) return E_POINTER;
    *color = background_;
    return S_OK;
}
HRESULT Controller::put_default_background_color(COREWEBVIEW2_COLOR color) {
    background_ = color;
    // Logged alpha first, e.g. "background 255 255 255 255" for the default opaque white.
    record("background " + std::to_string(color.A) + " " + std::to_string(color.R) + " " +
           std::to_string(color.G) + " " + std::to_string(color.B));
    return S_OK;
}

}  // namespace standin
