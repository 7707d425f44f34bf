// The native-window plan as a pure function of a window tree: which native
// window shows each top-level window, whether it is shown, its taskbar
// entry, the window it is transient for, what it composes and where the
// focus is. The trees are window records made by hand, with no window
// system around them; what the backends show of a plan is in the behaviour
// suite (tests/backends).
#include "host/NativeWindowPlan.h"

#include "win32/WinUser.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quarrow::test {
namespace {

constexpr RECT kScreen{0, 0, 1920, 1080};
constexpr DWORD kShown = WS_POPUP | WS_VISIBLE;

// One top-level window of a case, named by its place in the case's list
// (A, B, C... from the bottom of the Z order up).
struct Given {
    RECT rect;
    DWORD style = kShown;
    DWORD exStyle = 0;
    char owner = 0; // the owner's name, 0 for none
};

// A desktop and its top-level windows, made by hand.
class Tree {
public:
    explicit Tree(const std::vector<Given>& given)
    {
        for (const Given& s : given) {
            Window& w = m_windows.emplace_back();
            w.handle = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1000 + 4 * m_windows.size()));
            w.parent = &m_desktop;
            w.rect = s.rect;
            w.style = s.style;
            w.exStyle = s.exStyle;
            if (s.owner) w.owner = &window(s.owner);
            // Top of the Z order first, as the window system keeps them.
            m_desktop.children.insert(m_desktop.children.begin(), &w);
        }
    }
    Window& desktop() { return m_desktop; }
    Window& window(char name) { return m_windows[static_cast<size_t>(name - 'A')]; }
    char nameOf(HWND handle) const
    {
        for (size_t i = 0; i < m_windows.size(); ++i) {
            if (m_windows[i].handle == handle) return static_cast<char>('A' + i);
        }
        return '?';
    }

    // The plan in a line: each native window, bottom to top, as its root,
    // the windows it shows and what else it says.
    std::string describe(const NativeWindowPlan& plan) const
    {
        std::string out;
        for (const NativeWindow& n : plan.windows()) {
            if (!out.empty()) out += "; ";
            out += nameOf(n.root);
            out += '[';
            for (HWND h : n.windows) out += nameOf(h);
            out += ']';
            if (!n.visible) out += " hidden";
            if (n.iconic) out += " iconic";
            if (n.taskbarEntry) out += " entry";
            if (n.transientFor) out += std::string(" for ") + nameOf(n.transientFor);
            if (n.topmost) out += " topmost";
            if (!n.acceptsFocus) out += " nofocus";
        }
        return out;
    }

private:
    Window m_desktop;
    std::deque<Window> m_windows;
};

struct Case {
    const char* name;
    std::vector<Given> windows; // bottom of the Z order first
    const char* plan;
};

class NativeWindowPlanRules : public ::testing::TestWithParam<Case> {};

TEST_P(NativeWindowPlanRules, JoinHideAndNameAsTheRulesSay)
{
    Tree tree(GetParam().windows);
    const NativeWindowPlan plan = NativeWindowPlan::of(tree.desktop(), kScreen, nullptr, nullptr);
    EXPECT_EQ(tree.describe(plan), GetParam().plan);
    // Every top-level window is shown by the native window that lists it.
    for (const NativeWindow& n : plan.windows()) {
        for (HWND h : n.windows) EXPECT_EQ(plan.showing(h), &n);
    }
}

constexpr RECT kOwner{100, 100, 500, 400};
constexpr RECT kOnOwner{120, 120, 220, 180};
constexpr RECT kOverTheEdge{450, 120, 550, 180};
constexpr RECT kElsewhere{700, 100, 800, 200};
constexpr RECT kParked{-32000, -32000, -31840, -31969};
constexpr DWORD kCaption = kShown | WS_CAPTION;

INSTANTIATE_TEST_SUITE_P(
    Trees, NativeWindowPlanRules,
    ::testing::Values(
        Case{"PopupOnItsOwnerJoinsIt", {{kOwner}, {kOnOwner, kShown, 0, 'A'}}, "A[AB] entry"},
        Case{"PopupsOnAJoinedPopupJoinTooAndABoxOverThemIsTransientForTheRoot",
             {{kOwner}, {kOnOwner, kShown, 0, 'A'}, {{130, 130, 150, 150}, kShown, 0, 'B'}, {kOnOwner, kCaption, 0, 'C'}},
             "A[ABC] entry; D[D] for A"},
        Case{"PopupStickingOutOfItsOwnerStaysApart", {{kOwner}, {kOverTheEdge, kShown, 0, 'A'}}, "A[A] entry; B[B] for A"},
        Case{"PopupNotRightAboveItsOwnerStaysApart",
             {{kOwner}, {kElsewhere}, {kOnOwner, kShown, 0, 'A'}},
             "A[A] entry; B[B] entry; C[C] for A"},
        Case{"HiddenWindowBetweenDoesNotSplitThePair",
             {{kOwner}, {kElsewhere, WS_POPUP}, {kOnOwner, kShown, 0, 'A'}},
             "A[AC] entry; B[B] hidden entry"},
        Case{"PopupOfAHiddenOwnerStaysApart", {{kOwner, WS_POPUP}, {kOnOwner, kShown, 0, 'A'}},
             "A[A] hidden entry; B[B] for A"},
        Case{"MessageBoxWithACaptionStaysApartTransientForItsOwner", {{kOwner}, {kOnOwner, kCaption, 0, 'A'}},
             "A[A] entry; B[B] for A"},
        Case{"AppWindowStaysApartWithAnEntryOfItsOwn", {{kOwner}, {kOnOwner, kShown, WS_EX_APPWINDOW, 'A'}},
             "A[A] entry; B[B] entry for A"},
        Case{"OwnedWindowsOfAMinimisedOwnerAreHiddenDownTheChain",
             {{kParked, kShown | WS_MINIMIZE}, {kElsewhere, kShown, 0, 'A'}, {{710, 110, 720, 120}, kCaption, 0, 'B'}},
             "A[A] iconic entry; B[B] hidden for A; C[C] hidden for B"},
        Case{"WindowParkedOffTheScreenIsHiddenUnlessMinimised",
             {{kParked}, {kParked, kShown | WS_MINIMIZE}, {{-50, -50, 50, 50}}, {{1900, 1070, 2000, 1100}},
              {{1920, 0, 2000, 100}}},
             "A[A] hidden entry; B[B] iconic entry; C[C] entry; D[D] entry; E[E] hidden entry"},
        Case{"TaskbarEntryForUnownedAndAppWindowsButNotToolWindows",
             {{kOwner}, {kElsewhere, kShown, WS_EX_TOOLWINDOW}, {kElsewhere, kShown, WS_EX_TOOLWINDOW | WS_EX_APPWINDOW},
              {kOverTheEdge, kShown, 0, 'A'}},
             "A[A] entry; B[B]; C[C] entry; D[D] for A"},
        Case{"TopmostAndNoActivateAreTheRootsOwn",
             {{kOwner, kShown, WS_EX_TOPMOST | WS_EX_NOACTIVATE}, {kOnOwner, kShown, 0, 'A'}},
             "A[AB] entry topmost nofocus"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(NativeWindowPlan, ComposesTheShownWindowsAtTheirPlaceAndHoldsTheirActivationAndFocus)
{
    // A: the owner; B: a layered popup on it with nothing to show yet; C: a
    // popup on it; D: hidden, on it; E: a window of its own.
    Tree tree({{kOwner},
               {kOnOwner, kShown, WS_EX_LAYERED, 'A'},
               {{300, 200, 400, 300}, kShown, 0, 'A'},
               {kOnOwner, WS_POPUP, 0, 'A'},
               {kElsewhere}});
    Window child;
    child.handle = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x9000));
    child.parent = &tree.window('C');
    child.style = WS_CHILD | WS_VISIBLE;
    tree.window('C').children.push_back(&child);

    NativeWindowPlan plan = NativeWindowPlan::of(tree.desktop(), kScreen, &tree.window('C'), &child);
    ASSERT_EQ(tree.describe(plan), "A[ABCD] entry; E[E] entry");
    const NativeWindow& pair = plan.windows()[0];
    ASSERT_EQ(pair.layers.size(), 2u);
    EXPECT_EQ(pair.layers[0].shown.handle, tree.window('A').handle);
    EXPECT_EQ(pair.layers[0].x, 0);
    EXPECT_EQ(pair.layers[0].y, 0);
    EXPECT_EQ(pair.layers[0].shown.pixels, &tree.window('A').surface);
    EXPECT_EQ(pair.layers[1].shown.handle, tree.window('C').handle);
    EXPECT_EQ(pair.layers[1].x, 200);
    EXPECT_EQ(pair.layers[1].y, 100);
    EXPECT_EQ(pair.active, tree.window('C').handle);
    EXPECT_EQ(pair.focus, child.handle);
    EXPECT_EQ(plan.active(), &pair);
    EXPECT_EQ(plan.windows()[1].active, nullptr);
    EXPECT_EQ(plan.windows()[1].focus, nullptr);
    EXPECT_EQ(plan.showing(child.handle), nullptr);

    // Once told what to show, the layered popup composes between the two,
    // with its own pixels.
    tree.window('B').layer = Window::Layer::PerPixel;
    plan = NativeWindowPlan::of(tree.desktop(), kScreen, nullptr, nullptr);
    ASSERT_EQ(plan.windows()[0].layers.size(), 3u);
    EXPECT_EQ(plan.windows()[0].layers[1].shown.pixels, &tree.window('B').layerPixels);
    EXPECT_EQ(plan.windows()[0].layers[1].x, 20);
    EXPECT_EQ(plan.active(), nullptr);

    // A minimised root composes nothing, and what lay on it is on its own.
    tree.window('A').style |= WS_MINIMIZE;
    tree.window('A').rect = kParked;
    plan = NativeWindowPlan::of(tree.desktop(), kScreen, nullptr, nullptr);
    EXPECT_EQ(tree.describe(plan), "A[A] iconic entry; B[B] hidden for A; C[C] hidden for A; D[D] hidden for A; E[E] entry");
    EXPECT_TRUE(plan.windows()[0].layers.empty());
}

} // namespace
} // namespace quarrow::test
