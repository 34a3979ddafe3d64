#pragma once
// Menu accelerators as Windows shows and presses them.
#include <windows.h>

#include <optional>
#include <string>

#include "shell/accelerator.h"

namespace velquin::shell::win32 {

// The shortcut as Windows menus write it after the item's text, e.g. "Ctrl+Shift+Z".
std::string accelerator_text(const Accelerator& accelerator);

// The virtual key of the accelerator's key; none for a key Windows has no key code for.
std::optional<UINT> virtual_key(const Accelerator& accelerator);

// The modifiers held with a key press.
struct HeldModifiers {
    bool control = false, shift = false, alt = false, super = false;
};
// As the keyboard state of this thread says now.
HeldModifiers held_modifiers();

bool matches(const Accelerator& accelerator, UINT key, const HeldModifiers& held);

}  // namespace velquin::shell::win32
