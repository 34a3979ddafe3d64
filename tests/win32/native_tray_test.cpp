// Tray icons against the real notification area: whether it holds the icon is what
// Shell_NotifyIconW itself answers for the icon's window and id.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <mutex>

#include "menu_test_support.h"
#include "recording_host.h"
#include "shell/win32/native_tray.h"
#include "shell/win32/tray_window.h"

namespace velquin::wintest {
namespace {

using shell::Json;
using shell::win32::Win32NativeTray;

// Builds a side-by-side image of opaque pixels, four RGBA bytes each, with only the red channel
// set. Side 32 gives 1024 pixels and 4096 bytes. A different red value or side gives each icon
// change different pixels.
std::shared_ptr<const shell::Image> square(std::uint32_t side, std::uint8_t red) {
    auto image = std::make_shared<shell::Image>();
    image->width = image->height = side;
    for (std::uint32_t i = 0; i < side * side; ++i) {
        image->rgba.insert(image->rgba.end(), {red, 0, 0, 255});
    }
    return image;
}

// Only the fields that name an icon are filled: the shared tray window and this tray's id. uFlags
// stays zero, so a NIM_MODIFY with this data changes nothing and only reports whether the icon is
// there.
NOTIFYICONDATAW data_of(const Win32NativeTray& tray) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = *shell::win32::tray_window();
    data.uID = tray.id();
    return data;
}

// What the notification area answers: a modification succeeds only for an icon it holds.
bool held(const Win32NativeTray& tray) {
    NOTIFYICONDATAW data = data_of(tray);
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Collects each answer a Responder delivers, in arrival order. The mutex guards the list because
// count() is polled while answers may still be coming in.
class Answers : public shell::Responder::Channel {
  public:
    void answer(bool ok, Json value) override {
        std::lock_guard lock(mutex);
        answers.emplace_back(ok, std::move(value));
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    std::mutex mutex;
    std::vector<std::pair<bool, Json>> answers;
};

class NativeTray : public ::testing::Test {
  protected:
    void SetUp() override { host.documents[nullptr] = 0; }  // the menus' page is shown

    // Every event payload the tray emits is appended to events. On failure the factory's message
    // goes into error and null is returned. On success the result is taken as a Win32NativeTray so
    // tests can reach id() and shown().
    std::unique_ptr<Win32NativeTray> make(std::shared_ptr<const shell::Image> icon,
                                          std::string dir = "C:\\tray") {
        auto made = shell::win32::make_win32_tray(
            std::move(icon), std::move(dir), [this](Json payload) { events.push_back(payload); },
            host);
        if (!made) {
            error = made.error();
            return nullptr;
        }
        return std::unique_ptr<Win32NativeTray>(static_cast<Win32NativeTray*>(made->release()));
    }
    // Imitates the shell's callback: the point goes in wParam, and lParam holds the event in its
    // low word and the icon id in its high word. This is the version-4 notify icon layout.
    void send(const Win32NativeTray& tray, UINT event, int x, int y) {
        SendMessageW(*shell::win32::tray_window(), shell::win32::kTrayCallback, MAKEWPARAM(x, y),
                     MAKELPARAM(event, tray.id()));
    }

    testing::RecordingHost host;
    std::vector<Json> events;
    std::string error;
};

// The field takes 127 UTF-16 units, so 200 a's are cut to 127. Text of 126 a's plus the two-unit
// character needs 128, so the whole character is dropped and 126 units remain. With 125 a's it
// ends at exactly 127 and is kept whole. Multibyte text that fits is kept as it is.
TEST(TrayTooltip, CutToTheFieldWithoutSplittingACharacter) {
    EXPECT_EQ(shell::win32::fit_tooltip("Velquin 练习"), L"Velquin 练习");
    EXPECT_EQ(shell::win32::fit_tooltip(std::string(200, 'a')), std::wstring(127, L'a'));
    // U+1F600 takes two UTF-16 units: one more unit than fits would cut it in half.
    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(shell::win32::fit_tooltip(std::string(126, 'a') + emoji), std::wstring(126, L'a'));
    EXPECT_EQ(shell::win32::fit_tooltip(std::string(125, 'a') + emoji),
              std::wstring(125, L'a') + L"\xD83D\xDE00");
}

TEST_F(NativeTray, TheNotificationAreaHoldsTheIconWhileItIsShown) {
    auto tray = make(square(32, 200));
    ASSERT_TRUE(tray) << error;
    ASSERT_TRUE(tray->shown());
    EXPECT_TRUE(held(*tray));
    // A second icon of the same process has its own id beside the first.
    auto second = make(nullptr);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(second->id(), tray->id());
    EXPECT_TRUE(held(*second));

    // Hiding removes only this tray's icon; the second one stays held.
    tray->set_visible(false);
    EXPECT_FALSE(held(*tray));
    EXPECT_TRUE(held(*second));
    // Changing the tooltip while hidden must not add the icon back.
    tray->set_tooltip("hidden");
    EXPECT_FALSE(held(*tray));
    tray->set_visible(true);
    EXPECT_TRUE(held(*tray));

    // The lookup data is built before the tray is destroyed, because the id is needed afterwards.
    // After reset the icon must be gone, so destroying a tray deletes its icon.
    const Win32NativeTray& gone = *tray;
    NOTIFYICONDATAW data = data_of(gone);
    tray.reset();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
}

TEST_F(NativeTray, IconAndTooltipChangesAreAccepted) {
    auto tray = make(square(32, 200));
    ASSERT_TRUE(tray) << error;
    EXPECT_TRUE(tray->set_icon(square(48, 10)));
    EXPECT_TRUE(held(*tray));
    // 300 characters is more than the field holds, so this checks that a cut tooltip is still
    // accepted.
    tray->set_tooltip(std::string(300, 'x'));
    EXPECT_TRUE(held(*tray));
    EXPECT_TRUE(tray->set_icon(nullptr));  // the program's own
    EXPECT_TRUE(held(*tray));
}

TEST_F(NativeTray, ALaterIconIsMadeOffTheMainThreadAndShown) {
    auto tray = make(square(16, 1));
    ASSERT_TRUE(tray) << error;
    // Both requests share one Answers, so the wait needs two answers. The replaced first request
    // is still answered, and every answer must be ok with a null value.
    auto answers = std::make_shared<Answers>();
    tray->set_icon_later(square(64, 90), shell::Responder(answers));
    tray->set_icon_later(square(64, 120), shell::Responder(answers));  // replaces the first
    ASSERT_TRUE(host.run_main_until([&] { return answers->count() == 2; }));
    for (const auto& [ok, value] : answers->answers) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(value.is_null());
    }
    EXPECT_TRUE(held(*tray));

    auto late = std::make_shared<Answers>();
    tray->set_icon_later(square(64, 30), shell::Responder(late));
    // The tray is destroyed while the third request is pending. It is still answered, with ok
    // false and the message checked below.
    tray.reset();
    ASSERT_TRUE(host.run_main_until([&] { return late->count() == 1; }));
    EXPECT_FALSE(late->answers[0].first);
    EXPECT_EQ(late->answers[0].second, "the tray icon was removed");
}

TEST_F(NativeTray, TheIconComesBackWhenTheTaskbarIsMadeAgain) {
    auto tray = make(square(32, 200));
    ASSERT_TRUE(tray) << error;
    // As when Explorer ends: the icon is no longer there.
    NOTIFYICONDATAW data = data_of(*tray);
    // Deletes the icon without the tray knowing, so held now reports false.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(held(*tray));
    // TaskbarCreated is the registered message the shell broadcasts when the taskbar is made
    // again. The tray window answers it by adding its icon back.
    SendMessageW(*shell::win32::tray_window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(held(*tray));

    // A hidden icon stays hidden.
    tray->set_visible(false);
    // After set_visible(false), the same message must leave the hidden icon out.
    SendMessageW(*shell::win32::tray_window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_FALSE(held(*tray));
}

TEST_F(NativeTray, MouseNotificationsBecomeEventsWithThePosition) {
    auto tray = make(nullptr);
    ASSERT_TRUE(tray) << error;
    struct Case {
        UINT message;
        Json payload;
    };
    const Json at = {{"x", 300}, {"y", 400}};
    // Each message must give exactly one event, with the position taken from wParam's 300,400. A
    // double click carries no buttonState.
    const Case cases[] = {
        {WM_LBUTTONDOWN,
         {{"type", "Click"}, {"button", "Left"}, {"position", at}, {"buttonState", "Down"}}},
        {WM_LBUTTONUP,
         {{"type", "Click"}, {"button", "Left"}, {"position", at}, {"buttonState", "Up"}}},
        {WM_RBUTTONUP,
         {{"type", "Click"}, {"button", "Right"}, {"position", at}, {"buttonState", "Up"}}},
        {WM_MBUTTONDOWN,
         {{"type", "Click"}, {"button", "Middle"}, {"position", at}, {"buttonState", "Down"}}},
        {WM_LBUTTONDBLCLK, {{"type", "DoubleClick"}, {"button", "Left"}, {"position", at}}},
        {WM_RBUTTONDBLCLK, {{"type", "DoubleClick"}, {"button", "Right"}, {"position", at}}},
    };
    for (const auto& c : cases) {
        events.clear();
        send(*tray, c.message, 300, 400);
        ASSERT_EQ(events.size(), 1u) << c.payload.dump();
        EXPECT_EQ(events[0], c.payload);
    }
    events.clear();
    send(*tray, NIN_SELECT, 300, 400);  // the shell's own word for a click already reported
    EXPECT_TRUE(events.empty());
}

TEST_F(NativeTray, ARightClickOpensTheMenuAndItsItemIsClickedAfter) {
    auto tray = make(nullptr);
    ASSERT_TRUE(tray) << error;
    auto state = std::make_shared<shell::BuiltinState>(host);
    auto menu = menu_node(state, shell::MenuKind::Menu);
    shell::insert_child(menu, 0, menu_node(state, shell::MenuKind::Item, "显示窗口"));
    shell::insert_child(menu, 1, menu_node(state, shell::MenuKind::Item, "退出"));

    send(*tray, WM_CONTEXTMENU, 300, 400);  // no menu: nothing opens, nothing waits
    tray->set_menu(menu);
    {
        // MenuCloser presses Down twice and then Enter in the menu, which picks the second item.
        // Its rect must start at the point sent in wParam. The pick reaches the host as
        // "menu-item-click", with the item's text as its id, and the tray's own events stay empty.
        MenuCloser closer(*shell::win32::tray_window(), {VK_DOWN, VK_DOWN, VK_RETURN});
        send(*tray, WM_CONTEXTMENU, 300, 400);
        EXPECT_TRUE(closer.saw_menu());
        EXPECT_EQ(closer.rect().left, 300);
        EXPECT_EQ(closer.rect().top, 400);
    }
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].event, "menu-item-click");
    EXPECT_EQ(host.delivered[0].payload, (Json{{"id", "退出"}}));
    EXPECT_TRUE(events.empty());
}

TEST_F(NativeTray, HoveringEntersOnceAndLeavesWhenThePointerIsElsewhere) {
    auto tray = make(nullptr);
    ASSERT_TRUE(tray) << error;
    // Puts the real pointer far from 600,500, so when the tray next checks, the pointer is
    // elsewhere and Leave follows.
    SetCursorPos(5, 5);
    send(*tray, WM_MOUSEMOVE, 600, 500);
    // A second move while already inside the icon gives no second Enter.
    send(*tray, WM_MOUSEMOVE, 601, 500);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Json{{"type", "Enter"}, {"position", {{"x", 600}, {"y", 500}}}}));
    ASSERT_TRUE(pump_until([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1]["type"], "Leave");
    POINT cursor{};
    GetCursorPos(&cursor);
    // Leave is compared with where the cursor is now, read after the event.
    EXPECT_EQ(events[1]["position"], (Json{{"x", cursor.x}, {"y", cursor.y}}));
}

TEST_F(NativeTray, TheIconFolderMustBeAbsoluteThoughNoFileGoesThere) {
    // A relative folder is refused both when making the tray and in set_icon_dir, with the same
    // error text. Absolute folders are accepted.
    EXPECT_FALSE(make(nullptr, "icons"));
    EXPECT_EQ(error, "the folder \"icons\" is not an absolute path");
    auto tray = make(nullptr, "C:\\Users\\me\\tray");
    ASSERT_TRUE(tray) << error;
    auto set = tray->set_icon_dir("relative\\x");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "the folder \"relative\\x\" is not an absolute path");
    EXPECT_TRUE(tray->set_icon_dir("D:\\x"));
}

}  // namespace
}  // namespace velquin::wintest
