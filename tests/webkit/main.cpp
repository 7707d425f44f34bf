// The WebKit tests' program: the X server starts before the first test and
// ends after the last one. Scroll bars take room of their own here (no
// overlay scroll bars), so a page that shows one has a narrower client
// area, which is what the scroll bar tests look at. The browser's data
// between runs goes to a folder of the tests' own, never the user's.
#include "XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    const std::string home = std::string(QUARROW_TEST_OUTPUT_DIR) + "/browser-home";
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quarrow::test::XServerEnvironment);
    return RUN_ALL_TESTS();
}
