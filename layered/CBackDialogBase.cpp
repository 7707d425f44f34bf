/*
 * Sizes a borderless popup to its background PNG and shows the picture with per-pixel alpha
 * through UpdateLayeredWindow, so the window takes the picture's shape and translucency. The
 * constructor decodes the image from a resource stream that stays open as a member. OnCreate
 * builds the overlay through the subclass's CreateForeDialog before OnInitDialog sizes the window,
 * makes it a layered popup and paints it. Every move and resize puts the overlay back on the
 * parent's rectangle, and a left press anywhere on the artwork drags the window.
 */
#include "layered/CBackDialogBase.h"

#include <cstring>

#include "layered/CForeDialogBase.h"
#include "res/resource.h"
#include "win32/Windows.h"

IMPLEMENT_DYNAMIC(CBackDialogBase, CDialog)

BEGIN_MESSAGE_MAP(CBackDialogBase, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_MOVE()
    ON_WM_SIZE()
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CBackDialogBase::CBackDialogBase() : CDialog(IDD_BACK_DIALOG, nullptr), m_pBackImage(nullptr), m_pForeDialog(nullptr)
{
    if (m_backSource.Open(IDB_BACKGROUND, _T("PNG"))) {
        // FALSE leaves embedded colour management off; the image keeps reading m_backSource
        // afterwards.
        m_pBackImage = Gdiplus::Image::FromStream(m_backSource.GetStream(), FALSE);
    }
    // The window, its overlay and its layered content all take the
    // picture's size; an image that did not decode has none.
    if (m_pBackImage) {
        m_backSize.cx = static_cast<int>(m_pBackImage->GetWidth());
        m_backSize.cy = static_cast<int>(m_pBackImage->GetHeight());
    }
}

CBackDialogBase::~CBackDialogBase()
{
    if (m_pForeDialog) {
        delete m_pForeDialog;
        m_pForeDialog = nullptr;
    }
    // The image goes before the stream it reads from (a member, freed after
    // this body).
    if (m_pBackImage) {
        delete m_pBackImage;
        m_pBackImage = nullptr;
    }
}

int CBackDialogBase::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    // Runs during WM_CREATE, so the overlay exists before OnInitDialog sizes it; a null result
    // leaves the window without overlay, and every later use checks for that.
    m_pForeDialog = CreateForeDialog();
    if (m_pForeDialog) m_pForeDialog->CreateOnParent();
    return 0;
}

BOOL CBackDialogBase::OnInitDialog()
{
    CDialog::OnInitDialog();

    const int w = m_backSize.cx, h = m_backSize.cy;
    MoveWindow(0, 0, w, h, TRUE);

    // WS_POPUP without caption gives a borderless top-level window, and WS_EX_LAYERED must be set
    // before UpdateLayeredWindow accepts it.
    ModifyStyle(WS_CHILD | WS_CAPTION, WS_POPUP);
    ModifyStyleEx(0, WS_EX_LAYERED);

    ::SetWindowPos(m_pForeDialog ? m_pForeDialog->GetSafeHwnd() : nullptr, nullptr, 0, 0, w, h,
                   SWP_NOMOVE | SWP_NOZORDER);

    // Centring moves the window; the layered content is pushed after it because
    // UpdateLayeredBackground places it at the current window rectangle.
    CenterWindow();
    UpdateLayeredBackground();
    return TRUE;
}

void CBackDialogBase::UpdateLayeredBackground()
{
    HDC windowDC = ::GetDC(GetSafeHwnd());
    HDC memoryDC = CreateCompatibleDC(windowDC);

    const int w = m_backSize.cx, h = m_backSize.cy;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A positive height gives a bottom-up DIB, and 32 bits carry the alpha byte that ULW_ALPHA
    // reads; a 400 x 300 picture takes 400*4*300 = 480000 bytes.
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(w) * 4 * static_cast<DWORD>(h);

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Without a bitmap the window keeps its earlier content; both DCs are still released.
    if (!bitmap) {
        DeleteDC(memoryDC);
        ::ReleaseDC(GetSafeHwnd(), windowDC);
        return;
    }
    // Starts fully transparent, so parts of the picture with zero alpha stay see-through.
    std::memset(bits, 0, static_cast<size_t>(w) * 4 * static_cast<size_t>(h));
    HGDIOBJ previous = SelectObject(memoryDC, bitmap);

    auto* graphics = new Gdiplus::Graphics(memoryDC);
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeNone);
    graphics->DrawImage(m_pBackImage, 0, 0, w, h);

    RECT rc{};
    GetWindowRect(&rc);
    POINT destination{rc.left, rc.top};
    SIZE size{w, h};
    POINT source{0, 0};
    // Constant alpha 255 with AC_SRC_ALPHA lets each pixel's own alpha decide its opacity, without
    // fading the whole window.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(GetSafeHwnd(), windowDC, &destination, &size, memoryDC, &source, 0, &blend, ULW_ALPHA);

    // The Graphics draws on memoryDC, so it goes before the bitmap is deselected and the DC
    // deleted.
    delete graphics;
    SelectObject(memoryDC, previous);
    DeleteObject(bitmap);
    DeleteDC(memoryDC);
    ::ReleaseDC(GetSafeHwnd(), windowDC);
}

// Nothing is erased: the window's look comes only from UpdateLayeredWindow.
BOOL CBackDialogBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CBackDialogBase::PlaceForeDialog()
{
    if (!m_pForeDialog) return;
    RECT rc{};
    CWnd* parent = m_pForeDialog->GetParent();
    if (parent) parent->GetWindowRect(&rc);
    ::SetWindowPos(m_pForeDialog->GetSafeHwnd(), HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_SHOWWINDOW);
}

void CBackDialogBase::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    PlaceForeDialog();
}

void CBackDialogBase::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    PlaceForeDialog();
}

void CBackDialogBase::OnLButtonDown(UINT nFlags, CPoint point)
{
    // SC_MOVE combined with HTCAPTION makes the system run its move loop as if the caption were
    // dragged, so a press anywhere on the picture moves the window.
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    CDialog::OnLButtonDown(nFlags, point);
}
