// The functions of the system libraries that are not KnownDLLs, as the
// program and the layer call them (the SDK's declarations), each resolved
// from the library in the system folder at its first call
// (win32/windows/SystemLibrary.h). The program links none of these
// libraries, so a copy of one beside the program is never looked at.
//
// A function that cannot be resolved fails the way its library reports a
// failure (GDI+ a Win32 error, the common controls FALSE) instead of
// crashing; one line on standard error says which.
//
// A new call into one of these libraries needs its forwarder here: the link
// fails with an undefined reference until it has one.
#include "win32/CommCtrl.h"
#include "win32/GdiPlus.h"
#include "win32/windows/SystemLibrary.h"

namespace {

constexpr const wchar_t* kCommonControls = L"comctl32.dll";
constexpr const wchar_t* kGdiPlus = L"gdiplus.dll";

// The address of `function` in `library`, looked up once.
#define QUARROW_SYSTEM_FUNCTION(library, function)                                                          \
    static const auto resolved = quarrow::SystemFunction<decltype(&function)>(library, #function)

} // namespace

// The common controls' initialisation. The manifest's dependency on
// version 6 still applies: the load by name is redirected to the
// side-by-side assembly before any folder is searched.
extern "C" WINBOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    QUARROW_SYSTEM_FUNCTION(kCommonControls, InitCommonControlsEx);
    return resolved ? resolved(controls) : FALSE;
}

namespace Gdiplus {

extern "C" GpStatus WINGDIPAPI GdiplusStartup(ULONG_PTR* token, GDIPCONST GdiplusStartupInput* input,
                                              GdiplusStartupOutput* output)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdiplusStartup);
    return resolved ? resolved(token, input, output) : Win32Error;
}

extern "C" VOID WINGDIPAPI GdiplusShutdown(ULONG_PTR token)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdiplusShutdown);
    if (resolved) resolved(token);
}

namespace DllExports {

extern "C" VOID* WINGDIPAPI GdipAlloc(size_t size)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipAlloc);
    return resolved ? resolved(size) : nullptr;
}

extern "C" VOID WINGDIPAPI GdipFree(VOID* block)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipFree);
    if (resolved) resolved(block);
}

extern "C" GpStatus WINGDIPAPI GdipLoadImageFromStream(IStream* stream, GpImage** image)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipLoadImageFromStream);
    return resolved ? resolved(stream, image) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipCloneImage(GpImage* image, GpImage** clone)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipCloneImage);
    return resolved ? resolved(image, clone) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipDisposeImage(GpImage* image)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipDisposeImage);
    return resolved ? resolved(image) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipGetImageWidth(GpImage* image, UINT* width)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipGetImageWidth);
    return resolved ? resolved(image, width) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipGetImageHeight(GpImage* image, UINT* height)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipGetImageHeight);
    return resolved ? resolved(image, height) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipCreateFromHDC(HDC dc, GpGraphics** graphics)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipCreateFromHDC);
    return resolved ? resolved(dc, graphics) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipDeleteGraphics(GpGraphics* graphics)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipDeleteGraphics);
    return resolved ? resolved(graphics) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipSetSmoothingMode);
    return resolved ? resolved(graphics, mode) : Win32Error;
}

extern "C" GpStatus WINGDIPAPI GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                                                  INT height)
{
    QUARROW_SYSTEM_FUNCTION(kGdiPlus, GdipDrawImageRectI);
    return resolved ? resolved(graphics, image, x, y, width, height) : Win32Error;
}

} // namespace DllExports
} // namespace Gdiplus
