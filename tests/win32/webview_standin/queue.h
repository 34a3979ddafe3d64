// The stand-in's work runs on the thread that created the environment (the host's UI thread),
// one posted task at a time through a hidden message-only window, never inside a host call.
#pragma once

#include <functional>

namespace standin {

// Makes the hidden window on the calling thread, once.
void start_queue();

void post(std::function<void()> task);

// No task is waiting.
bool queue_idle();

// Calls tick every few milliseconds on the queue's thread.
void start_ticking(std::function<void()> tick);

}  // namespace standin
