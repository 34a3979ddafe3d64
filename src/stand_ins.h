#pragma once
// Stand-ins for functions other layers provide; dropped when they land.
#include <cstddef>
#include <functional>

namespace velquin::stand_in {

// Runs the body on a new thread with the given stack size and joins it; false when the
// thread could not run it to the end.
bool run_on_thread(std::size_t stack_size, const std::function<void()>& body);

}  // namespace velquin::stand_in
