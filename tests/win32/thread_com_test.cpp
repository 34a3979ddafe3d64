#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <thread>

#include "platform/thread.h"
#include "platform/win32/com_apartment.h"

namespace p = velquin::platform;
using velquin::platform::win32::ComApartment;

namespace {

// Uses about `depth` * 64 KiB of stack.
int deep(int depth) {
    volatile char block[64 * 1024];
    block[0] = static_cast<char>(depth);
    return depth == 0 ? block[0] : deep(depth - 1) + block[0];
}

}  // namespace

TEST(Win32Thread, TheBodyRunsOnAStackOfTheGivenSize) {
    ULONG_PTR low = 0, high = 0;
    int sum = -1;
    auto joined = p::run_and_join(8 * 1024 * 1024, [&] {
        GetCurrentThreadStackLimits(&low, &high);
        sum = deep(100);  // 6.4 MiB: more than a default stack holds
    });
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_GE(high - low, 8u * 1024 * 1024);
    EXPECT_EQ(sum, 100 * 101 / 2);
}

TEST(Win32Thread, AThrowingBodyIsAnError) {
    auto joined = p::run_and_join(1 << 20, [] { throw std::runtime_error("context failed"); });
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error(), "context failed");
}

// What each set-up leaves the thread with shows whether it undid exactly its own part.
TEST(Win32ComApartment, AFreshThreadGetsAnApartmentThatIsUndoneAfterwards) {
    std::thread([] {
        {
            const ComApartment apartment;
            EXPECT_TRUE(apartment.usable());
            EXPECT_EQ(apartment.result(), S_OK);
            const ComApartment nested;
            EXPECT_EQ(nested.result(), S_FALSE);
        }
        // Fully undone: a multi-threaded apartment can now be made afresh.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(Win32ComApartment, AMultiThreadedApartmentServesAndIsLeftAlone) {
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            const ComApartment apartment;
            EXPECT_TRUE(apartment.usable());
            EXPECT_EQ(apartment.result(), RPC_E_CHANGED_MODE);
        }
        // Still the caller's: counted once more and then released by the caller alone.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    }).join();
}
