// The program's entry point, in its own library (quarrow_afx_main) so that
// only the program links it: it hands control to the framework, which runs
// the one application object. On Windows the entry point is wWinMain (the
// program links with -municode); the framework reads the instance and the
// module path from the system itself, so the arguments are not passed on.
//
// On Windows the first thing it does is to restrict where libraries are
// loaded from to the system folder, before the framework starts COM, the
// common controls, GDI+ or the WebBrowser control, each of which loads
// libraries by name (win32/windows/SystemLibrary.h).
#include "afx/CWinApp.h"

#if defined(_WIN32)
#include "win32/windows/SystemLibrary.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    quarrow::RestrictDllSearchToSystem();
    return AfxWinMain();
}
#else
int main() { return AfxWinMain(); }
#endif
