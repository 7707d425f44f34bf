#include "BackendSuite.h"

namespace quarrow::test {

void BackendBehaviour::SetUp()
{
    driver = GetParam().make();
    if (const std::string why = driver->missing(); !why.empty()) GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(driver->open(error)) << error;
    g_recorder = &recorder;
    ASSERT_NE(registerRecordingClass(), 0);
}

void BackendBehaviour::TearDown()
{
    driver.reset();
    g_recorder = nullptr;
}

COLORREF BackendBehaviour::waitForPixel(int x, int y, COLORREF colour)
{
    COLORREF seen = CLR_INVALID;
    driver->runUntil([&] {
        seen = driver->pixel(x, y);
        return seen == colour;
    });
    return seen;
}

HWND BackendBehaviour::popup(RECT r, DWORD exStyle, HWND owner, DWORD style)
{
    return CreateWindowExW(exStyle, _T("Recording"), _T(""), WS_POPUP | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, owner, nullptr, nullptr, nullptr);
}

HWND BackendBehaviour::child(HWND parent, RECT r, int id)
{
    return CreateWindowExW(0, _T("Recording"), _T(""), WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr,
                           nullptr);
}

void BackendBehaviour::fill(HWND hwnd, RECT r, COLORREF colour)
{
    driver->host().pump();
    fillWindow(hwnd, r, colour);
}

} // namespace quarrow::test
