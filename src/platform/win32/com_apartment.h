#pragma once
// The single-threaded COM apartment that a shell call needs, set up for one call and undone
// after it when this set-up made or counted it. Only for files in this folder.
#include <windows.h>

namespace velquin::platform::win32 {

class ComApartment {
  public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // S_OK and S_FALSE (set up or counted again) and RPC_E_CHANGED_MODE (the thread already
    // has a multi-threaded apartment, which serves as well) let the call go on.
    bool usable() const { return usable_; }
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
    bool usable_ = false;
    bool uninitialize_ = false;  // not after RPC_E_CHANGED_MODE: that set-up was never ours
};

}  // namespace velquin::platform::win32
