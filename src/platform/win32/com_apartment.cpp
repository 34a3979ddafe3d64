/*
 * Enters a single-threaded COM apartment on construction and leaves it on destruction only when
 * CoInitializeEx succeeded, so the calls stay balanced.
 */
#include "platform/win32/com_apartment.h"

#include <objbase.h>

namespace velquin::platform::win32 {

ComApartment::ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    uninitialize_ = result_ == S_OK || result_ == S_FALSE;
    usable_ = uninitialize_ || result_ == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment() {
    if (uninitialize_) CoUninitialize();
}

}  // namespace velquin::platform::win32
