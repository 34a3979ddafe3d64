// The Win32 menu natives against real windows and menus: what the model holds is what
// GetMenuItemInfoW reports, changes reach the bar, clicks and keys reach the model.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "menu_test_support.h"
#include "recording_host.h"
#include "shell/win32/native_menus.h"
#include "shell/win32/text16.h"

namespace velquin::wintest {
namespace {

using shell::MenuKind;
using shell::win32::narrow;

// What GetMenuItemInfoW reports for one item; when the query fails it is default-valued, so
// failure reads as empty text and null handles.
struct ItemFacts {
    std::string text;
    UINT type = 0;
    UINT state = 0;
    HMENU submenu = nullptr;
    HBITMAP bitmap = nullptr;
    UINT id = 0;
};

ItemFacts item_at(HMENU menu, int position) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE | MIIM_SUBMENU | MIIM_BITMAP | MIIM_ID;
    info.dwTypeData = text;
    // One less than the buffer's length leaves room for the terminator; longer texts are cut.
    info.cch = 255;
    // TRUE makes the lookup by position, so separators count in the index.
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return {};
    return {narrow(text), info.fType, info.fState, info.hSubMenu, info.hbmpItem, info.wID};
}

// Opaque red above, opaque blue below.
std::shared_ptr<const shell::Image> two_colour_image(std::uint32_t side) {
    auto image = std::make_shared<shell::Image>();
    image->width = image->height = side;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            // For side 40, rows 0 to 19 are red and rows 20 to 39 blue; each pixel is appended as
            // four RGBA bytes.
            const bool top = y < side / 2;
            image->rgba.insert(image->rgba.end(), {static_cast<std::uint8_t>(top ? 255 : 0), 0,
                                                   static_cast<std::uint8_t>(top ? 0 : 255), 255});
        }
    }
    return image;
}

class NativeMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        host.documents[nullptr] = 0;  // the nodes' page is shown
        window = make_menu_window();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        if (other) DestroyWindow(other);
        // Pumping after destruction drains messages left by the windows or by pending menu changes
        // before the next test.
        pump();
    }

    std::shared_ptr<shell::MenuNode> node(MenuKind kind, std::string text = "") {
        return menu_node(state, kind, std::move(text));
    }
    void add(const std::shared_ptr<shell::MenuNode>& menu,
             const std::shared_ptr<shell::MenuNode>& item) {
        // Appends at the end: the position equals the current child count.
        shell::insert_child(menu, menu->children.size(), item);
    }
    // A bar with 文件 (打开 Ctrl+O, 自动换行 checked, separator, 关闭 disabled, 图标 with an icon,
    // 重做, a nested 最近 submenu) and 帮助 as a plain item.
    std::shared_ptr<shell::MenuNode> sample_bar() {
        auto bar = node(MenuKind::Menu);
        file = node(MenuKind::Submenu, "文件");
        open = node(MenuKind::Item, "打开");
        open->accelerator = *shell::parse_accelerator("CmdOrCtrl+O");
        wrap = node(MenuKind::Check, "自动换行");
        wrap->checked = true;
        closed = node(MenuKind::Item, "关闭");
        closed->enabled = false;
        closed->accelerator = *shell::parse_accelerator("Ctrl+Q");
        icon = node(MenuKind::Icon, "图标");
        recent = node(MenuKind::Submenu, "最近");
        add(recent, node(MenuKind::Item, "a & b"));
        add(file, open);
        add(file, wrap);
        add(file, node(MenuKind::Separator));
        add(file, closed);
        add(file, icon);
        shell::set_menu_icon(*icon, two_colour_image(40));
        redo = shell::make_standard_item(shell::StandardItem::Redo, "Velquin");
        // Given the same state as the nodes built through menu_node.
        redo->state = state;
        add(file, redo);
        add(file, recent);
        add(bar, file);
        add(bar, node(MenuKind::Item, "帮助"));
        return bar;
    }
    // Position 0 of the bar is 文件, and its submenu handle is the file menu.
    HMENU file_menu() { return item_at(GetMenu(window), 0).submenu; }

    testing::RecordingHost host;
    std::shared_ptr<shell::BuiltinState> state = std::make_shared<shell::BuiltinState>(host);
    HWND window = nullptr;
    HWND other = nullptr;
    // Kept so tests can change these nodes after the bar has been built.
    std::shared_ptr<shell::MenuNode> file, open, wrap, closed, icon, redo, recent;
};

TEST_F(NativeMenus, TheBarShowsTheModelAsWin32ReportsIt) {
    shell::win32::set_menu_bar(window, "main", sample_bar());
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(item_at(bar, 0).text, "文件");
    EXPECT_EQ(item_at(bar, 1).text, "帮助");
    EXPECT_EQ(item_at(bar, 1).submenu, nullptr);

    HMENU menu = file_menu();
    ASSERT_NE(menu, nullptr);
    // Seven items in model order: 打开, 自动换行, separator, 关闭, 图标, 重做, 最近.
    ASSERT_EQ(GetMenuItemCount(menu), 7);
    // The accelerator text follows a tab after the item text; CmdOrCtrl is shown as Ctrl.
    EXPECT_EQ(item_at(menu, 0).text, "打开\tCtrl+O");
    EXPECT_FALSE(item_at(menu, 0).state & MFS_CHECKED);
    EXPECT_TRUE(item_at(menu, 1).state & MFS_CHECKED);
    EXPECT_TRUE(item_at(menu, 2).type & MFT_SEPARATOR);
    // Compared against the full MFS_DISABLED value because that flag spans more than one bit.
    EXPECT_EQ(item_at(menu, 3).state & MFS_DISABLED, static_cast<UINT>(MFS_DISABLED));
    EXPECT_EQ(item_at(menu, 0).state & MFS_DISABLED, 0u);
    // The standard Redo item brings its own accelerator, Ctrl+Shift+Z.
    EXPECT_EQ(item_at(menu, 5).text, "重做\tCtrl+Shift+Z");
    EXPECT_EQ(item_at(menu, 0).bitmap, nullptr);

    HBITMAP bitmap = item_at(menu, 4).bitmap;
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    // The 40-pixel image is scaled to the system's small-icon width.
    EXPECT_EQ(dib.dsBm.bmWidth, GetSystemMetrics(SM_CXSMICON));
    // Top-down: the first row in memory is the image's top (red, as BGRA).
    ASSERT_NE(dib.dsBm.bmBits, nullptr);
    const auto* first = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
    // Bytes 0, 0, 255, 255 are blue, green, red and alpha of the red top row.
    EXPECT_EQ(std::vector<std::uint8_t>(first, first + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));

    HMENU nested = item_at(menu, 6).submenu;
    ASSERT_NE(nested, nullptr);
    // The "&" is doubled so Win32 shows a literal ampersand instead of underlining the next
    // letter.
    EXPECT_EQ(item_at(nested, 0).text, "a && b");
}

TEST_F(NativeMenus, ChangesReachEveryBarThatShowsTheNode) {
    auto bar = sample_bar();
    shell::win32::set_menu_bar(window, "main", bar);
    other = make_menu_window();
    ASSERT_NE(other, nullptr);
    auto second = node(MenuKind::Menu);
    // The same 文件 node now sits in two bars, so each change below must reach two HMENUs.
    add(second, file);  // the same submenu in a second window's bar
    shell::win32::set_menu_bar(other, "other", second);

    open->text = "打开…";
    shell::update_text(*open);
    wrap->checked = false;
    shell::update_checked(*wrap);
    closed->enabled = true;
    shell::update_enabled(*closed);
    auto previous = open->accelerator;
    open->accelerator = *shell::parse_accelerator("Ctrl+Alt+F5");
    shell::update_accelerator(*open, previous);
    shell::remove_child(file, 2);  // the separator
    // The separator's removal takes the count from 7 to 6 and this insertion brings it back to 7,
    // moving every old item one place down.
    shell::insert_child(file, 0, node(MenuKind::Item, "新建"));
    shell::set_menu_icon(*icon, nullptr);

    for (HWND w : {window, other}) {
        // Changes may reach the bars through posted messages, so each bar is pumped until 新建 leads
        // a seven-item menu.
        ASSERT_TRUE(pump_until([&] {
            return GetMenuItemCount(item_at(GetMenu(w), 0).submenu) == 7 &&
                   item_at(item_at(GetMenu(w), 0).submenu, 0).text == "新建";
        }));
        HMENU menu = item_at(GetMenu(w), 0).submenu;
        EXPECT_EQ(item_at(menu, 1).text, "打开…\tCtrl+Alt+F5");
        EXPECT_FALSE(item_at(menu, 2).state & MFS_CHECKED);
        // 关闭 keeps its Ctrl+Q and, checked next, is now enabled.
        EXPECT_EQ(item_at(menu, 3).text, "关闭\tCtrl+Q");
        EXPECT_EQ(item_at(menu, 3).state & MFS_DISABLED, 0u);
        EXPECT_EQ(item_at(menu, 4).bitmap, nullptr);
    }
}

TEST_F(NativeMenus, RemovingTheBarGivesItsRoomBackToTheClientArea) {
    RECT before{};
    GetClientRect(window, &before);
    shell::win32::set_menu_bar(window, "main", sample_bar());
    RECT with_bar{};
    GetClientRect(window, &with_bar);
    // The client area loses the bar's height.
    EXPECT_LT(with_bar.bottom, before.bottom);

    shell::win32::set_menu_bar(window, "main", nullptr);
    EXPECT_EQ(GetMenu(window), nullptr);
    RECT after{};
    GetClientRect(window, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    // A later change to the old model touches no window.
    shell::update_text(*open);
    pump();
    EXPECT_EQ(GetMenu(window), nullptr);
}

TEST_F(NativeMenus, CommandsFromTheBarReachTheModel) {
    shell::win32::set_menu_bar(window, "main", sample_bar());
    auto click = [&](int position) {
        // GetMenuItemID returns the command id the natives assigned, and sending WM_COMMAND with
        // it acts as a click.
        UINT id = GetMenuItemID(file_menu(), position);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    };
    click(0);
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].event, "menu-item-click");
    EXPECT_EQ(host.delivered[0].payload, (shell::Json{{"id", "打开"}}));

    click(1);
    ASSERT_EQ(host.delivered.size(), 2u);
    // A check item's click reports the new state: it was checked, so the payload says false, and
    // the bar follows afterwards.
    EXPECT_EQ(host.delivered[1].payload, (shell::Json{{"id", "自动换行"}, {"checked", false}}));
    ASSERT_TRUE(pump_until([&] { return !(item_at(file_menu(), 1).state & MFS_CHECKED); }));

    // Position 5 is 重做; a standard item is recorded in host.actions as "standard", the bar's name
    // and the enum value, and delivers no event.
    click(5);  // a standard item acts in the window of the bar
    EXPECT_EQ(host.actions,
              std::vector<std::string>{
                  "standard main " + std::to_string(static_cast<int>(shell::StandardItem::Redo))});
    EXPECT_EQ(host.delivered.size(), 2u);
}

TEST_F(NativeMenus, AcceleratorsClickTheBarsEnabledItems) {
    shell::win32::set_menu_bar(window, "main", sample_bar());
    using shell::win32::HeldModifiers;
    using shell::win32::press_menu_accelerator;
    // No modifiers does not match Ctrl+O, and neither does Ctrl+Shift.
    EXPECT_FALSE(press_menu_accelerator(window, 'O', HeldModifiers{}));
    EXPECT_FALSE(press_menu_accelerator(window, 'O', HeldModifiers{true, true, false, false}));
    // Ctrl+Q matches 关闭, which is disabled, so nothing is clicked.
    EXPECT_FALSE(press_menu_accelerator(window, 'Q', HeldModifiers{true, false, false, false}));
    EXPECT_TRUE(host.delivered.empty());
    EXPECT_TRUE(press_menu_accelerator(window, 'O', HeldModifiers{true, false, false, false}));
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].payload["id"], "打开");

    // Pressed in the window itself, with the thread's keyboard state holding Ctrl and Shift.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit 0x80 marks a key as down; the window's key handling reads Ctrl and Shift from
    // this state, so 'Z' reaches 重做.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(window, WM_KEYDOWN, 'Z', 0);
    // Cleared again so later tests see no held keys.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(host.actions.size(), 1u);
}

TEST_F(NativeMenus, APopupOpensAtThePagePointAndClosesOnEscape) {
    auto menu = sample_bar();
    SetForegroundWindow(window);
    // PagePoint {10, 20} times scale 2.0 gives (20, 40); adding the client offset {5, 7} gives
    // client point (25, 47), converted here to screen coordinates.
    POINT expected{5 + 20, 7 + 40};
    ClientToScreen(window, &expected);
    RECT shown{};
    bool saw = false;
    {
        // The closer must start before the popup call, because that call blocks in the menu's loop
        // until Escape closes the menu.
        MenuCloser closer(window, {VK_ESCAPE});
        auto popped = shell::win32::popup_context_menu(
            window, "main", menu, shell::BuiltinHost::PagePoint{10, 20}, POINT{5, 7}, 2.0);
        EXPECT_TRUE(popped) << popped.error();
        // Returned: the menu has closed.
        saw = closer.saw_menu();
        shown = closer.rect();
    }
    ASSERT_TRUE(saw);
    EXPECT_EQ(shown.left, expected.x);
    EXPECT_EQ(shown.top, expected.y);
    // Escape dismisses the menu without picking, so no event is delivered.
    EXPECT_TRUE(host.delivered.empty());
}

TEST_F(NativeMenus, AnItemPickedInAPopupIsClickedAfterTheMenuCloses) {
    auto menu = node(MenuKind::Menu);
    add(menu, node(MenuKind::Item, "一"));
    add(menu, node(MenuKind::Item, "二"));
    SetForegroundWindow(window);
    {
        // The first Down highlights 一, the second 二, and Return picks it.
        MenuCloser closer(window, {VK_DOWN, VK_DOWN, VK_RETURN});
        ASSERT_TRUE(
            shell::win32::popup_context_menu(window, "main", menu, std::nullopt, POINT{}, 1.0));
        EXPECT_TRUE(closer.saw_menu());
    }
    // The pick is delivered once, after the popup call has returned.
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].payload["id"], "二");
}

TEST_F(NativeMenus, APopupNeedsAShownWindow) {
    // With the window hidden, the popup must fail with a text instead of opening.
    ShowWindow(window, SW_HIDE);
    auto popped =
        shell::win32::popup_context_menu(window, "main", sample_bar(), std::nullopt, POINT{}, 1.0);
    ASSERT_FALSE(popped);
    EXPECT_EQ(popped.error(), "the window is not shown");
}

}  // namespace
}  // namespace velquin::wintest
