// The launcher's own page for a load that failed: it stands in the view for
// the address that failed (location() stays that address), raises no event
// of its own and has no window.external, says what went wrong, and F5 tries
// the address again (a second before-navigate of the same address).
#include "WebKitFixture.h"

#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/browser/webkit/PanelPages.h"

namespace quarrow::test {
namespace {

// A loopback port nothing listens on: one the kernel just gave and took back.
int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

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
