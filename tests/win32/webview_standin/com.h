// The COM plumbing of the stand-in runtime. A stand-in object hands out a Face: a vtable pointer
// followed by the object it belongs to. Its vtable has every slot of the interface it stands for;
// the slots it models call member functions of the object, all others one shared function that
// answers E_NOTIMPL (on x64 the caller cleans the stack, so any signature can land there).
#pragma once

#include "shell/win32/webview2.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "vtable_slot.h"

namespace standin {

using Slot = void (*)();

class Object;

struct Face {
    const Slot* vtable;
    Object* owner;
};

INT64 next_token();

// Handlers the host registered; each is held (AddRef) until removed or cleared.
template <typename Handler>
class Handlers {
  public:
    Handlers() = default;
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;
    ~Handlers() { clear(); }

    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr) return E_POINTER;
        reinterpret_cast<IUnknown*>(handler)->AddRef();
        token->value = next_token();
        entries_.emplace_back(token->value, handler);
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == token.value) {
                auto* handler = reinterpret_cast<IUnknown*>(it->second);
                entries_.erase(it);
                handler->Release();
                break;
            }
        }
        return S_OK;
    }
    void clear() {
        auto entries = std::move(entries_);
        entries_.clear();
        for (auto& entry : entries) reinterpret_cast<IUnknown*>(entry.second)->Release();
    }
    bool empty() const { return entries_.empty(); }

    // Calls every handler; one removed or added during the round is still called or not yet.
    template <typename... A>
    void raise(A... args) {
        auto round = entries_;
        for (auto& entry : round) entry.second->AddRef();
        for (auto& entry : round) {
            entry.second->Invoke(args...);
            entry.second->Release();
        }
    }

  private:
    std::vector<std::pair<INT64, Handler*>> entries_;
};

// Reference counted, single-threaded like the runtime's objects (all calls come on the UI thread).
class Object {
  public:
    Object(const std::vector<Slot>& vtable, std::vector<IID> iids);
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG add_ref() { return ++references_; }
    ULONG release();
    HRESULT query_interface(REFIID iid, void** out);

    // The interface pointer the host sees; the caller gets a new reference.
    template <typename Interface>
    Interface* share() {
        add_ref();
        return reinterpret_cast<Interface*>(&face_);
    }
    template <typename Interface>
    Interface* borrow() {
        return reinterpret_cast<Interface*>(&face_);
    }

    // An event's add_ and remove_ slots, answered by one of the owner's handler lists.
    template <typename Owner, typename Handler, Handlers<Handler> Owner::*List>
    HRESULT add_handler(Handler* handler, EventRegistrationToken* token) {
        return (static_cast<Owner*>(this)->*List).add(handler, token);
    }
    template <typename Owner, typename Handler, Handlers<Handler> Owner::*List>
    HRESULT remove_handler(EventRegistrationToken token) {
        return (static_cast<Owner*>(this)->*List).remove(token);
    }
    // Events the stand-in never raises: their handlers are only held until removed.
    template <typename Handler>
    HRESULT hold(Handler* handler, EventRegistrationToken* token) {
        return held_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT unhold(EventRegistrationToken token) { return held_.remove(token); }

  protected:
    void drop_held() { held_.clear(); }

  private:
    Face face_;
    ULONG references_ = 1;
    std::vector<IID> iids_;
    Handlers<IUnknown> held_;
};

// Owns one reference to an Object subclass.
template <typename T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* adopted) : object_(adopted) {}
    Ref(const Ref& other) : object_(other.object_) {
        if (object_ != nullptr) object_->add_ref();
    }
    Ref& operator=(Ref other) {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_ != nullptr) object_->release();
    }
    T* operator->() const { return object_; }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> make(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// A new reference to an object already held elsewhere.
template <typename T>
Ref<T> retain(T* object) {
    object->add_ref();
    return Ref<T>(object);
}

template <auto Member>
struct Thunk;
template <typename T, typename R, typename... A, R (T::*Member)(A...)>
struct Thunk<Member> {
    static R STDMETHODCALLTYPE call(Face* face, A... args) {
        return (static_cast<T*>(face->owner)->*Member)(args...);
    }
};

template <typename Method>
struct Signature;
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> {
    using type = std::tuple<R, A...>;
};

template <typename List>
struct MemberOf;
template <typename Owner, typename Handler>
struct MemberOf<Handlers<Handler> Owner::*> {
    using owner = Owner;
    using handler = Handler;
};

template <typename AddMethod>
struct AddedHandler;
template <typename C, typename Handler>
struct AddedHandler<HRESULT (C::*)(Handler*, EventRegistrationToken*)> {
    using type = Handler;
};

HRESULT STDMETHODCALLTYPE not_implemented();

// Builds the vtable of an object standing for Interface and everything it derives from.
template <typename Interface>
class VtableBuilder {
  public:
    VtableBuilder()
        : slots_(declared_slot_count<Interface>(), reinterpret_cast<Slot>(&not_implemented)) {
        // IUnknown's three slots come first in every COM interface.
        slots_.at(0) = reinterpret_cast<Slot>(&Thunk<&Object::query_interface>::call);
        slots_.at(1) = reinterpret_cast<Slot>(&Thunk<&Object::add_ref>::call);
        slots_.at(2) = reinterpret_cast<Slot>(&Thunk<&Object::release>::call);
    }

    // The interface method answered by a member function with the same parameters.
    template <auto InterfaceMethod, auto Implementation>
    VtableBuilder& on() {
        static_assert(std::is_same_v<typename Signature<decltype(InterfaceMethod)>::type,
                                     typename Signature<decltype(Implementation)>::type>,
                      "the stand-in's member must take what the interface method takes");
        slots_.at(vtable_slot(InterfaceMethod)) =
            reinterpret_cast<Slot>(&Thunk<Implementation>::call);
        return *this;
    }

    // An event's add_ and remove_ slots, answered by the owner's handler list.
    template <auto Add, auto Remove, auto List>
    VtableBuilder& event() {
        using Owner = typename MemberOf<decltype(List)>::owner;
        using Handler = typename MemberOf<decltype(List)>::handler;
        on<Add, &Object::add_handler<Owner, Handler, List>>();
        return on<Remove, &Object::remove_handler<Owner, Handler, List>>();
    }

    // An event the stand-in never raises: its handlers are held until removed.
    template <auto Add, auto Remove>
    VtableBuilder& held() {
        on<Add, &Object::hold<typename AddedHandler<decltype(Add)>::type>>();
        return on<Remove, &Object::unhold>();
    }

    std::vector<Slot> build() { return std::move(slots_); }

  private:
    std::vector<Slot> slots_;
};

// One vtable per maker (each lambda is its own type), built on first use.
template <typename Make>
const std::vector<Slot>& vtable_once(Make make) {
    static const std::vector<Slot> table = make();
    return table;
}

// A string the host frees with CoTaskMemFree.
HRESULT copy_out(const std::wstring& text, LPWSTR* out);

// Read from the process's environment block (the host may set it after the C runtime started).
std::wstring environment_variable(const wchar_t* name);

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

}  // namespace standin
