#pragma once
// The host's side of WebView2's callbacks: a COM object with Invoke that calls a C++ function.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace velquin::shell::win32 {

template <class Interface, class... Args>
class Handler final : public Interface {
  public:
    explicit Handler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

  private:
    std::function<HRESULT(Args...)> fn_;
    std::atomic<ULONG> refs_ = 1;
};

template <class Method>
struct HandlerOf;
template <class Interface, class... Args>
struct HandlerOf<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
    using type = Handler<Interface, Args...>;
};

// A new handler object holding one reference, which the caller hands on or releases.
template <class Interface, class Fn>
Interface* make_handler(Fn fn) {
    using Made = typename HandlerOf<decltype(&Interface::Invoke)>::type;
    return new Made(std::move(fn));
}

// Registers a handler for the call (an add_* method) and drops the host's own reference.
template <class Interface, class Fn, class Add>
HRESULT subscribe(Add add, Fn fn) {
    Interface* handler = make_handler<Interface>(std::move(fn));
    EventRegistrationToken token{};
    HRESULT hr = add(handler, &token);
    handler->Release();
    return hr;
}

}  // namespace velquin::shell::win32
