// Where a declared COM method sits in its interface's vtable, read from the compiler's own
// layout. g++ follows the Itanium C++ ABI on mingw-w64 too: a pointer to a virtual member
// function holds 1 + the byte offset of its vtable entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace standin {

inline constexpr std::size_t kNotVirtual = SIZE_MAX;

template <typename Method>
std::size_t vtable_slot(Method method) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Method) == sizeof(Representation));
    Representation raw{};
    std::memcpy(&raw, &method, sizeof raw);
    if ((raw.pointer & 1U) == 0 || raw.adjustment != 0) {
        return kNotVirtual;
    }
    return (raw.pointer - 1) / sizeof(void*);
}

// A virtual added by a derived class takes the first slot after all the interface declares.
template <typename Interface>
struct SlotProbe : Interface {
    virtual void next_slot() = 0;
};

template <typename Interface>
std::size_t declared_slot_count() {
    return vtable_slot(&SlotProbe<Interface>::next_slot);
}

}  // namespace standin
