/*
 * Checks run_and_join, which runs a body on a new thread with a requested stack size and waits for
 * it. A normal end gives success, a thrown exception's message becomes the error, and a stack size
 * that cannot be had fails without running the body.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "platform/thread.h"

namespace velquin::platform {
namespace {

constexpr std::size_t kStack = 8 * 1024 * 1024;

TEST(RunAndJoin, RunsOnANewThreadWithTheGivenStackAndWaits) {
    std::thread::id body_thread;
    std::size_t stack = 0;
    bool done = false;
    auto result = run_and_join(kStack, [&] {
        body_thread = std::this_thread::get_id();
        pthread_attr_t attr;
        // pthread_getattr_np is a glibc extension that reports the stack the running thread really
        // got.
        ASSERT_EQ(::pthread_getattr_np(::pthread_self(), &attr), 0);
        ::pthread_attr_getstacksize(&attr, &stack);
        ::pthread_attr_destroy(&attr);
        // Because of the pause, done is only seen as true if the call waited for the thread to
        // end.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
    });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(done);
    EXPECT_NE(body_thread, std::this_thread::get_id());
    // At least, since the system may round the size up.
    EXPECT_GE(stack, kStack);
}

TEST(RunAndJoin, AThrowingBodyIsAFailure) {
    auto result = run_and_join(kStack, [] { throw std::runtime_error("context broke"); });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "context broke");
}

TEST(RunAndJoin, AnImpossibleStackSizeIsAFailure) {
    // One byte is far below any allowed thread stack.
    auto result = run_and_join(1, [] { FAIL() << "must not run"; });
    EXPECT_FALSE(result.ok());
}

}  // namespace
}  // namespace velquin::platform
