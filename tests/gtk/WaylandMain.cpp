// The GTK backend's native Wayland tests' program: the nested compositor
// (with the Xvfb it runs in) starts before the first test and ends after
// the last one.
#include "NestedSway.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quarrow::test::NestedSwayEnvironment);
    return RUN_ALL_TESTS();
}
