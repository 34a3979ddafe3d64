#pragma once
// A function run to its end on a new thread with a stack of its own size.
#include <cstddef>
#include <functional>

#include "common/result.h"

namespace velquin::platform {

// Starts `body` on a new thread with `stack_size` bytes of stack and waits for it to end.
// Error: the thread could not be started (the system's description) or `body` threw.
Result<void> run_and_join(std::size_t stack_size, std::function<void()> body);

}  // namespace velquin::platform
