#pragma once
// A backend that ends by itself after it was ready (a crash, killed by someone else).
#include <functional>
#include <optional>
#include <string>

namespace velquin::supervisor {

// How a backend's end reads in the log: "exit code 3", "signal 9", or "status unknown".
std::string describe_backend_end(std::optional<int> exit_code);

// Watches the backend held in BACKEND_CHILD now, on a thread of its own. When it ends while
// still held (nobody stopped it), it is taken out and reaped at once, "backend exited by
// itself: ..." is logged, and `ended` gets the error text for the user. When the shell stops
// it first (a close, a restore, an exit), nothing happens. Nothing held: nothing to watch.
void watch_backend_exit(std::function<void(const std::string& error)> ended);

}  // namespace velquin::supervisor
