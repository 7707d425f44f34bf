// The launcher's own page for a load that failed: it stands in the view for
// the address that failed (location() stays that address), raises no event
// of its own and has no window.external, says what went wrong, and F5 tries
// the address again (a second before-navigate of the same address).
#include "WebKitFixture.h"

#include <webkit2/webkit2.h>

#include "host/browser/webkit/PanelPages.h"

namespace quarrow::test {
namespace {

class PanelPageTest : public WebKitTest {
protected:
    bool showsPanel()
    {
        const char* uri = webkit_web_view_get_uri(engine->view());
        return PanelPages::isPanelUri(uri) && !webkit_web_view_is_loading(engine->view());
    }
};

TEST_F(PanelPageTest, ARefusedLoadShowsTheLaunchersPageWithoutEventsOfItsOwnAndF5TriesAgain)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/games/vadmo/dlq/";
    engine->navigate(wide(url));
    ASSERT_TRUE(runUntil([&] { return showsPanel(); }, 20000));
    EXPECT_EQ(wide(url), engine->location());
    EXPECT_EQ(PanelPages::uriFor(PanelPages::Problem::Refused), webkit_web_view_get_uri(engine->view()));
    EXPECT_NE("", waitForJs("document.getElementById('problem').textContent.length > 0 ? 'said' : ''", "said"));
    EXPECT_EQ("none", js("window.external && window.external.xxyyzz === 'Wibble' ? 'wibble' : 'none'"));
    // Only the portal's navigation, never anything of the page's own.
    runUntil([] { return false; }, 500);
    for (const EngineEvent& e : site.events) {
        EXPECT_EQ(EngineEvent::BeforeNavigate, e.kind) << "an event of the launcher's page";
        EXPECT_EQ(wide(url), e.url);
    }
    ASSERT_EQ(1, site.count(EngineEvent::BeforeNavigate));

    MSG f5{};
    f5.hwnd = site.control;
    f5.message = WM_KEYDOWN;
    f5.wParam = VK_F5;
    engine->key(f5);
    ASSERT_TRUE(runUntil([&] { return site.count(EngineEvent::BeforeNavigate) == 2; }, 20000));
    EXPECT_TRUE(runUntil([&] { return showsPanel(); }, 20000));
    EXPECT_EQ(wide(url), engine->location());
    EXPECT_EQ(0, site.count(EngineEvent::DocumentComplete));
}

} // namespace
} // namespace quarrow::test
