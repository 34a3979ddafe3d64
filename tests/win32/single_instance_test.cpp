/*
 * Checks the single-instance claim under names that no other test process shares. A first claim
 * yields First and a repeat under the same name yields AlreadyRunning. An event that already holds
 * the name leaves every claim First. Activating a window that nobody has must simply return.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/wide.h"
#include "support.h"

namespace p = velquin::platform;

TEST(Win32SingleInstance, FirstClaimThenAlreadyRunning) {
    const std::string name = velquin::wintest::unique_name("velquin.test.instance");
    EXPECT_EQ(p::claim_single_instance(name, "cn.test.folder")->role, p::InstanceRole::First);
    EXPECT_EQ(p::claim_single_instance(name, "cn.test.folder")->role,
              p::InstanceRole::AlreadyRunning);
}

TEST(Win32SingleInstance, AnObjectOfAnotherKindUnderTheNameMakesAFirstInstance) {
    const std::string name = velquin::wintest::unique_name("velquin.test.event");
    const std::wstring wide = velquin::platform::win32::to_wide(name);
    // A manual-reset, unsignalled event takes the name first, so the name belongs to an object of
    // another kind, and both claims are expected to report First.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, wide.c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(p::claim_single_instance(name, "cn.test.folder")->role, p::InstanceRole::First);
    EXPECT_EQ(p::claim_single_instance(name, "cn.test.folder")->role, p::InstanceRole::First);
    CloseHandle(event);
}

TEST(Win32SingleInstance, ActivatingAMissingWindowDoesNothing) {
    // No window carries this freshly made title, so the test passes as long as the call returns.
    p::activate_instance_window(velquin::wintest::unique_name("no window titled so"), 0);
}
