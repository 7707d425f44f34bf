// The behaviour suite that every window-system backend runs: input routing
// and pass-through over transparent pixels, stacking, shapes and holes,
// moves, minimising and focus, checked through what the screen shows and
// which window got which message. A backend joins it with a driver
// (BackendDriver.h) and one instantiation in its own test program:
//
//     INSTANTIATE_TEST_SUITE_P(Memory, BackendBehaviour,
//                              ::testing::Values(BackendUnderTest{"memory", &makeMemoryDriver}));
//
// so each test runs once per backend under the same name, prefixed with
// the backend's. A test that needs what some desktop does not let a
// program do (BackendDriver::Need) says so first, and is skipped with the
// driver's reason where the desktop under test lacks it.
#pragma once

#include "BackendDriver.h"

#include "host/HostFixture.h"
#include "support/LayeredContent.h"

#include <gtest/gtest.h>

namespace quarrow::test {

class BackendBehaviour : public ::testing::TestWithParam<BackendUnderTest> {
protected:
    using Need = BackendDriver::Need;

    void SetUp() override;
    void TearDown() override;

    // Runs until the screen shows `colour` at (x, y); what it shows then.
    COLORREF waitForPixel(int x, int y, COLORREF colour);
    // Runs until the window system has dispatched everything the backend
    // has been given.
    void settle() { driver->settle(); }

    HWND popup(RECT r, DWORD exStyle = 0, HWND owner = nullptr, DWORD style = WS_VISIBLE);
    HWND child(HWND parent, RECT r, int id);
    // Paints part of a window through a window DC, after its pending paints.
    void fill(HWND hwnd, RECT r, COLORREF colour);

    std::unique_ptr<BackendDriver> driver;
    Recorder recorder;
};

} // namespace quarrow::test
