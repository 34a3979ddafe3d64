#include "com.h"

#include <cstring>

namespace standin {

Object::Object(const std::vector<Slot>& vtable, std::vector<IID> iids)
    : face_{vtable.data(), this}, iids_(std::move(iids)) {
    // IUnknown is appended so every object answers it as well as the listed interfaces.
    iids_.push_back(IID_IUnknown);
}

ULONG Object::release() {
    // The count is copied to a local first because delete this frees the member it lives in.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT Object::query_interface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    for (const auto& known : iids_) {
        if (IsEqualIID(known, iid)) {
            *out = share<IUnknown>();
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE not_implemented() {
    return E_NOTIMPL;
}

INT64 next_token() {
    static INT64 last = 0;
    return ++last;
}

HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    // Counts the terminator: "ab" needs (2 + 1) * 2 = 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

std::wstring environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // The second call returns the length without the terminator, which trims the buffer; a result
    // not below size (the value grew between the calls) empties it.
    value.resize(length < size ? length : 0);
    return value;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
}

}  // namespace standin
