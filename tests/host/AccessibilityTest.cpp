// What assistive technologies are told about windows: roles from window
// classes and styles, names from window texts (an untitled top-level window
// takes its owner's), the windows left out, and a press that clicks the
// button from the window system's loop.
#include "HostFixture.h"

#include "host/Accessibility.h"
#include "host/browser/WebBrowserControl.h"

namespace quarrow::test {
namespace {

using Role = Accessibility::Role;

class AccessibilityTest : public HostTest {
protected:
    HWND control(HWND parent, LPCWSTR cls, LPCWSTR text, DWORD style, int id)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + id, 40, 20, parent,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    }
    Accessibility accessibility{host};
};

TEST_F(AccessibilityTest, RolesAndNamesComeFromClassesStylesAndTexts)
{
    const HWND owner = popup({0, 0, 300, 200});
    SetWindowTextW(owner, _T("Quarrow"));
    const HWND overlay = popup({0, 0, 300, 200}, WS_VISIBLE, owner);
    struct Case {
        LPCWSTR cls;
        LPCWSTR text;
        DWORD style;
        Role role;
        std::u16string name;
        bool pressable;
    };
    const Case cases[] = {
        {_T("Button"), _T("关闭"), BS_OWNERDRAW | WS_TABSTOP, Role::PushButton, _T("关闭"), true},
        {_T("Button"), _T("&Retry"), BS_PUSHBUTTON, Role::PushButton, _T("Retry"), true},
        {_T("Button"), _T("Save && quit"), BS_DEFPUSHBUTTON, Role::PushButton, _T("Save & quit"), true},
        {_T("Button"), _T("Remember me"), BS_AUTOCHECKBOX, Role::CheckBox, _T("Remember me"), true},
        {_T("Button"), _T("One"), BS_AUTORADIOBUTTON, Role::RadioButton, _T("One"), true},
        {_T("Static"), _T("Account"), SS_LEFT, Role::Label, _T("Account"), false},
        {_T("Recording"), _T("Area"), 0, Role::Panel, _T("Area"), false},
    };
    int id = 100;
    for (const Case& c : cases) {
        const HWND w = control(overlay, c.cls, c.text, c.style, id++);
        ASSERT_NE(w, nullptr);
        const Accessibility::Description d = accessibility.describe(w);
        EXPECT_EQ(d.role, c.role) << std::u16string(c.text).size();
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.pressable, c.pressable);
        EXPECT_TRUE(d.enabled);
    }
    // The untitled overlay is named after its owner.
    EXPECT_EQ(accessibility.describe(overlay).name, _T("Quarrow"));
    EXPECT_EQ(accessibility.describe(overlay).role, Role::Panel);
    EXPECT_EQ(accessibility.children(overlay).size(), std::size(cases));
}

TEST_F(AccessibilityTest, HiddenWindowsAndTheBrowsersWindowAreLeftOut)
{
    const HWND dialog = popup({0, 0, 300, 200});
    const HWND shown = control(dialog, _T("Button"), _T("Shown"), BS_PUSHBUTTON, 1);
    const HWND hidden = control(dialog, _T("Button"), _T("Hidden"), BS_PUSHBUTTON, 2);
    ShowWindow(hidden, SW_HIDE);
    const HWND page = control(dialog, WebBrowserControl::kWindowClass, _T(""), 0, 3);
    EXPECT_TRUE(accessibility.exposed(shown));
    EXPECT_FALSE(accessibility.exposed(hidden));
    EXPECT_FALSE(accessibility.exposed(page));
    EXPECT_EQ(accessibility.children(dialog), std::vector<HWND>({shown}));
    ShowWindow(dialog, SW_HIDE);
    EXPECT_FALSE(accessibility.exposed(shown));
}

TEST_F(AccessibilityTest, PressClicksFromTheLoopAndNotADisabledButton)
{
    const HWND dialog = popup({0, 0, 300, 200});
    const HWND button = control(dialog, _T("Button"), _T("关闭"), BS_OWNERDRAW, 1005);
    auto clicks = [&] {
        int n = 0;
        for (const Received& r : recorder.log) {
            if (r.hwnd == dialog && r.message == WM_COMMAND && r.wParam == MAKEWPARAM(1005, BN_CLICKED)) ++n;
        }
        return n;
    };
    EXPECT_TRUE(accessibility.press(button));
    EXPECT_EQ(clicks(), 0) << "the click waits for the loop";
    host.pump();
    EXPECT_EQ(clicks(), 1);

    EnableWindow(button, FALSE);
    EXPECT_FALSE(accessibility.describe(button).pressable);
    EXPECT_FALSE(accessibility.press(button));
    host.pump();
    EXPECT_EQ(clicks(), 1);
}

} // namespace
} // namespace quarrow::test
