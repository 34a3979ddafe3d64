// Accelerators as Windows menus write them and as key presses match them.
#include <gtest/gtest.h>
#include <windows.h>

#include "shell/win32/accelerator_keys.h"

namespace velquin::shell::win32 {
namespace {

// One accelerator string, the text a menu shows for it, and the virtual key it binds.
struct KeyCase {
    const char* accelerator;
    const char* text;
    UINT key;
};

TEST(MenuAccelerators, TextAndVirtualKeyOfEachKindOfKey) {
    // Examples: "CmdOrCtrl" shows as "Ctrl" and "Super" as "Win"; "Plus" and "=" both give
    // VK_OEM_PLUS but keep different texts.
    const KeyCase cases[] = {
        {"CmdOrCtrl+Shift+z", "Ctrl+Shift+Z", 'Z'},
        {"Alt+F4", "Alt+F4", VK_F4},
        {"F24", "F24", VK_F24},
        {"Ctrl+Alt+Shift+Super+1", "Ctrl+Alt+Shift+Win+1", '1'},
        {"Ctrl+PageDown", "Ctrl+PgDn", VK_NEXT},
        {"Shift+Delete", "Shift+Del", VK_DELETE},
        {"Ctrl+Enter", "Ctrl+Enter", VK_RETURN},
        {"Ctrl+Space", "Ctrl+Space", VK_SPACE},
        {"Ctrl+ArrowLeft", "Ctrl+Left", VK_LEFT},
        {"Ctrl+Plus", "Ctrl++", VK_OEM_PLUS},
        {"Ctrl+=", "Ctrl+=", VK_OEM_PLUS},
        {"Ctrl+-", "Ctrl+-", VK_OEM_MINUS},
        {"Ctrl+,", "Ctrl+,", VK_OEM_COMMA},
        {"Ctrl+/", "Ctrl+/", VK_OEM_2},
        {"Ctrl+[", "Ctrl+[", VK_OEM_4},
        {"Ctrl+`", "Ctrl+`", VK_OEM_3},
        {"Escape", "Esc", VK_ESCAPE},
        {"PrintScreen", "PrtSc", VK_SNAPSHOT},
    };
    for (const auto& c : cases) {
        auto parsed = parse_accelerator(c.accelerator);
        ASSERT_TRUE(parsed) << c.accelerator;
        EXPECT_EQ(accelerator_text(*parsed), c.text) << c.accelerator;
        // The expected value is an engaged optional, so a key that cannot be resolved fails here
        // too.
        EXPECT_EQ(virtual_key(*parsed), std::optional<UINT>(c.key)) << c.accelerator;
    }
}

TEST(MenuAccelerators, AKeyMatchesOnlyWithExactlyItsModifiers) {
    auto a = *parse_accelerator("Ctrl+Shift+S");
    // Only the first two flags set matches Ctrl+Shift+S.
    EXPECT_TRUE(matches(a, 'S', {true, true, false, false}));
    EXPECT_FALSE(matches(a, 'S', {true, false, false, false}));
    // An extra held modifier blocks the match just as a missing one does.
    EXPECT_FALSE(matches(a, 'S', {true, true, true, false}));
    // Same modifiers with a different key also fails.
    EXPECT_FALSE(matches(a, 'D', {true, true, false, false}));
}

}  // namespace
}  // namespace velquin::shell::win32
