#pragma once
// The single-instance guard that the entry point runs first of all.
#include <optional>

namespace velquin {

// The exit code when this start must end at once: 0 when another instance already runs on
// this desktop (its window "Velquin" restored and brought to the front, the notice logged), 1
// when the lock cannot be taken (the reason logged): starting then could put a second backend
// on the same data. Nothing for the first instance.
std::optional<int> single_instance_exit();

}  // namespace velquin
