// The behaviours every browser engine carries, through the engine's own
// interface (BrowserEngine) and what it asks of its control
// (BrowserEngineHost): the suite's host stands for the control.
#include "EngineSuite.h"

#include "win32/MsHtmHst.h"
#include "win32/Utf8.h"

#include <algorithm>

namespace quarrow::test {
namespace {

using Kind = EngineEvent::Kind;
using Page = EngineDriver::Page;

// What script read, readable in a failure: the string, or "undefined".
std::string shown(const std::optional<std::u16string>& value)
{
    return value ? "'" + Utf16ToUtf8(*value) + "'" : "undefined";
}

std::string shown(const EngineEvent& e)
{
    const char* kind = e.kind == Kind::BeforeNavigate     ? "before-navigate"
                       : e.kind == Kind::DocumentComplete ? "document-complete"
                                                          : "before-script-execute";
    return std::string(kind) + " " + (e.frame.empty() ? "top" : Utf16ToUtf8(e.frame)) + " " + Utf16ToUtf8(e.url);
}

TEST_P(EngineBehaviour, NavigateRaisesNothingFromInsideTheCallAndLocationFollowsTheTopFrame)
{
    EXPECT_EQ(engine->location(), u"");
    const std::u16string framed = address(Page::Framed);
    engine->navigate(framed);
    EXPECT_TRUE(site.events.empty()) << "no event may come from inside navigate";
    ASSERT_TRUE(driver->runUntil([&] { return topCompleted(framed); }));
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(framed));
    ASSERT_TRUE(load(Page::Plain));
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(address(Page::Plain)));
}

TEST_P(EngineBehaviour, EveryDocumentIsAnnouncedBeforeItCompletesAndFramesCompleteBeforeTheTop)
{
    ASSERT_TRUE(load(Page::Framed));
    const std::u16string top = address(Page::Framed), inner = address(Page::Plain);
    const long navigateTop = site.indexOf(Kind::BeforeNavigate, top, u"");
    const long navigateFrame = site.indexOf(Kind::BeforeNavigate, inner, u"side");
    const long completeFrame = site.indexOf(Kind::DocumentComplete, inner, u"side");
    const long completeTop = site.indexOf(Kind::DocumentComplete, top, u"");
    ASSERT_GE(navigateTop, 0);
    ASSERT_GE(navigateFrame, 0) << "the frame's navigation is not named";
    ASSERT_GE(completeFrame, 0);
    EXPECT_LT(navigateTop, navigateFrame);
    EXPECT_LT(navigateFrame, completeFrame);
    EXPECT_LT(completeFrame, completeTop);
    for (size_t i = 0; i < site.events.size(); ++i) {
        const EngineEvent& e = site.events[i];
        // Each document completes only after its own navigation was
        // announced.
        if (e.kind == Kind::DocumentComplete) {
            const long announced = site.indexOf(Kind::BeforeNavigate, e.url, e.frame);
            EXPECT_TRUE(announced >= 0 && announced < static_cast<long>(i)) << shown(e) << " came unannounced";
        }
        // No frame's navigation passes for the top frame's.
        if (e.kind == Kind::BeforeNavigate && e.frame.empty()) {
            EXPECT_EQ(e.url, top) << shown(e);
        }
    }
}

TEST_P(EngineBehaviour, ScriptsAreAnnouncedWithinTheLoadOfTheirDocument)
{
    ASSERT_TRUE(load(Page::Framed));
    const long navigateTop = site.indexOf(Kind::BeforeNavigate, address(Page::Framed), u"");
    const long completeTop = site.indexOf(Kind::DocumentComplete, address(Page::Framed), u"");
    int scripts = 0;
    for (size_t i = 0; i < site.events.size(); ++i) {
        if (site.events[i].kind != Kind::BeforeScriptExecute) continue;
        ++scripts;
        EXPECT_GT(static_cast<long>(i), navigateTop) << "scripts before their document's navigation";
        EXPECT_LT(static_cast<long>(i), completeTop) << "scripts after their document completed";
    }
    EXPECT_GE(scripts, 1);
}

TEST_P(EngineBehaviour, AFrameTheHostCancelsIsAnnouncedAndThePageStillCompletes)
{
    // The launcher never cancels. An engine that can stop a navigation
    // loads nothing for a cancelled frame; one that cannot (it says so)
    // loads it. Either way the frame's navigation is announced and the rest
    // of the page loads in order.
    const std::u16string framed = address(Page::Framed), inner = address(Page::Plain);
    site.cancel = inner;
    ASSERT_TRUE(load(Page::Framed));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, inner, u"side"));
    EXPECT_EQ(site.has(Kind::DocumentComplete, inner, u"side"), !driver->cancels());
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(framed));
}

TEST_P(EngineBehaviour, ATopFrameNavigationTheHostCancelsLoadsNothing)
{
    if (!driver->cancels()) GTEST_SKIP() << "this engine cannot stop a navigation (the launcher never cancels)";
    const std::u16string framed = address(Page::Framed);
    site.cancel = framed;
    engine->navigate(framed);
    ASSERT_TRUE(driver->runUntil([&] { return site.has(Kind::BeforeNavigate, framed, u""); }));
    // The loads run in order: once the next one is complete, the cancelled
    // one has had every chance to show.
    ASSERT_TRUE(load(Page::Plain));
    for (const EngineEvent& e : site.events) {
        EXPECT_FALSE(e.kind == Kind::DocumentComplete && e.url == framed) << shown(e);
    }
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(address(Page::Plain)));
}

TEST_P(EngineBehaviour, PageScriptReadsTheHostsExternalObjectAndEveryReferenceIsGivenBack)
{
    ASSERT_TRUE(load(Page::Framed));
    const struct {
        const char16_t* name;
        std::optional<std::u16string> value;
    } cases[] = {
        {u"xxyyzz", u"Wibble"},
        {u"nothing", std::nullopt},
        // a name the object knows whose value is no string
        {u"count", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(driver->readExternal(c.name)), shown(c.value)) << Utf16ToUtf8(c.name);
    }
    EXPECT_EQ(site.external.refs, 0u);
}

TEST_P(EngineBehaviour, ScrollBarsAndBordersFollowTheHostFlags)
{
    const struct {
        DWORD flags;
        bool scrollBar;
        bool border;
    } cases[] = {
        {0, true, true},
        {DOCHOSTUIFLAG_NO3DBORDER, true, false},
        {DOCHOSTUIFLAG_SCROLL_NO, false, true},
        {DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        site.flags = c.flags;
        ASSERT_TRUE(load(Page::Framed));
        EXPECT_EQ(driver->scrollBarShown(), c.scrollBar);
        EXPECT_EQ(driver->borderShown(), c.border);
    }
}

TEST_P(EngineBehaviour, ARightClickShowsTheEnginesMenuOnlyWhenTheHostDoesNotClaimIt)
{
    ASSERT_TRUE(load(Page::Framed));
    // Over the page's plain content, away from its frame.
    const POINT at{300, 250};
    POINT screen = at;
    ClientToScreen(site.control, &screen);
    for (const bool claimed : {true, false}) {
        SCOPED_TRACE(claimed ? "claimed" : "not claimed");
        site.claimMenu = claimed;
        site.menus.clear();
        driver->rightClick(at);
        ASSERT_TRUE(driver->runUntil([&] { return !site.menus.empty(); }));
        EXPECT_EQ(site.menus[0].x, screen.x);
        EXPECT_EQ(site.menus[0].y, screen.y);
        EXPECT_EQ(driver->menuShown(), !claimed);
    }
}

TEST_P(EngineBehaviour, AFailedLoadKeepsItsAddressAndCompletesNothing)
{
    const std::u16string failing = address(Page::Unreachable);
    engine->navigate(failing);
    ASSERT_TRUE(driver->runUntil([&] { return driver->showsFailure(); }));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, failing, u""));
    // Nothing completed, and the engine's own page raised nothing.
    for (const EngineEvent& e : site.events) {
        EXPECT_EQ(e.kind, Kind::BeforeNavigate) << shown(e);
        EXPECT_EQ(e.url, failing) << shown(e);
    }
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(failing));
    // The next page loads as ever.
    ASSERT_TRUE(load(Page::Plain));
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(address(Page::Plain)));
}

TEST_P(EngineBehaviour, APageWhoseProcessEndsComesBackAtItsAddress)
{
    const std::u16string framed = address(Page::Framed);
    ASSERT_TRUE(load(Page::Framed));
    const size_t before = site.events.size();
    driver->endPageProcess();
    ASSERT_TRUE(driver->runUntil([&] { return topCompleted(framed, before); }));
    EXPECT_TRUE(std::any_of(site.events.begin() + static_cast<long>(before), site.events.end(),
                            [&](const EngineEvent& e) { return e.kind == Kind::BeforeNavigate && e.url == framed; }))
        << "the page came back unannounced";
    EXPECT_EQ(Utf16ToUtf8(engine->location()), Utf16ToUtf8(framed));
    EXPECT_EQ(shown(driver->readExternal(u"xxyyzz")), "'Wibble'");
}

} // namespace
} // namespace quarrow::test
