/*
 * Turns an Accelerator's modifier flags and key name into the label Windows menus show and into a
 * virtual-key code, and checks a key press against it. Key names resolve in a fixed order: a
 * single lowercase letter or digit, then F1 to F24, then the named-key table. held_modifiers reads
 * this thread's keyboard state so that matches can compare it with the accelerator's flags.
 */
#include "shell/win32/accelerator_keys.h"

#include <string_view>

namespace velquin::shell::win32 {
namespace {

// One row per named key: the virtual-key code it presses and the short text menus show.
struct NamedKey {
    std::string_view name;  // as the accelerator holds it
    UINT key;
    std::string_view text;
};
constexpr NamedKey kNamedKeys[] = {
    {"Return", VK_RETURN, "Enter"},
    {"Escape", VK_ESCAPE, "Esc"},
    {"space", VK_SPACE, "Space"},
    {"Tab", VK_TAB, "Tab"},
    {"BackSpace", VK_BACK, "Backspace"},
    {"Delete", VK_DELETE, "Del"},
    {"Insert", VK_INSERT, "Ins"},
    {"Home", VK_HOME, "Home"},
    {"End", VK_END, "End"},
    {"Page_Up", VK_PRIOR, "PgUp"},
    {"Page_Down", VK_NEXT, "PgDn"},
    {"Up", VK_UP, "Up"},
    {"Down", VK_DOWN, "Down"},
    {"Left", VK_LEFT, "Left"},
    {"Right", VK_RIGHT, "Right"},
    {"plus", VK_OEM_PLUS, "+"},
    {"minus", VK_OEM_MINUS, "-"},
    {"equal", VK_OEM_PLUS, "="},
    {"comma", VK_OEM_COMMA, ","},
    {"period", VK_OEM_PERIOD, "."},
    {"slash", VK_OEM_2, "/"},
    {"backslash", VK_OEM_5, "\\"},
    {"semicolon", VK_OEM_1, ";"},
    {"apostrophe", VK_OEM_7, "'"},
    {"grave", VK_OEM_3, "`"},
    {"bracketleft", VK_OEM_4, "["},
    {"bracketright", VK_OEM_6, "]"},
    {"Print", VK_SNAPSHOT, "PrtSc"},
};

// Linear search by exact, case-sensitive name; the first row that matches wins, and an unknown
// name gives null.
const NamedKey* named(std::string_view name) {
    for (const auto& k : kNamedKeys) {
        if (k.name == name) return &k;
    }
    return nullptr;
}

// Only lowercase letters count, so "A" is not taken as a letter here and falls through to the
// named table.
bool single_letter_or_digit(std::string_view key) {
    return key.size() == 1 &&
           ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'));
}

// "F1" .. "F24" as their number, else 0.
int function_key(std::string_view key) {
    // One or two digits after 'F': "F12" gives 12, while "F0", "F25" and "Fx" give 0.
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 24 ? n : 0;
}

bool down(int key) {
    // GetKeyState sets its high-order bit while the key is down.
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

std::string accelerator_text(const Accelerator& a) {
    std::string text;
    if (a.control) text += "Ctrl+";
    if (a.alt) text += "Alt+";
    if (a.shift) text += "Shift+";
    if (a.super) text += "Win+";
    // Function keys are not in the named table, so "F5" reaches the last branch and is shown as
    // written.
    if (single_letter_or_digit(a.key)) {
        char c = a.key[0];
        text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    } else if (const NamedKey* k = named(a.key)) {
        text += k->text;
    } else {
        text += a.key;
    }
    return text;
}

std::optional<UINT> virtual_key(const Accelerator& a) {
    if (single_letter_or_digit(a.key)) {
        char c = a.key[0];
        // Uppercase ASCII letters and digits equal their virtual-key codes, so "z" gives 'Z'.
        return static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (int n = function_key(a.key)) return static_cast<UINT>(VK_F1 + n - 1);
    if (const NamedKey* k = named(a.key)) return k->key;
    return std::nullopt;
}

HeldModifiers held_modifiers() {
    return {down(VK_CONTROL), down(VK_SHIFT), down(VK_MENU), down(VK_LWIN) || down(VK_RWIN)};
}

// Modifiers must be equal, not just present: a press of Ctrl+Shift+Z does not match an accelerator
// of Ctrl+Z.
bool matches(const Accelerator& a, UINT key, const HeldModifiers& held) {
    auto wanted = virtual_key(a);
    return wanted && *wanted == key && a.control == held.control && a.shift == held.shift &&
           a.alt == held.alt && a.super == held.super;
}

}  // namespace velquin::shell::win32
