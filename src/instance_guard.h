#pragma once
// The single-instance guard that the entry point runs first of all.

namespace velquin {

// True when another instance already runs on this desktop: its window "Velquin" has been
// restored and brought to the front and the notice logged; the caller then ends with code 0.
bool handled_as_second_instance();

}  // namespace velquin
