/*
 * Keeps one CImage per state, loaded from a resource through CResourceStream and, for 32-bit PNGs,
 * premultiplied by alpha. DrawItem picks the state from the owner-draw flags and the hover and
 * pressed fields, stretches that image over the client area and centres the caption unless the
 * images already show it. PreSubclassWindow forces owner-draw so DrawItem runs at all. The mouse
 * handlers keep the hover and pressed fields: entering captures the mouse and takes focus, leaving
 * releases it, and each change invalidates the button and the parent area beneath it.
 */
#include "layered/CTraButton.h"

#include "afx/CException.h"
#include "layered/CResourceStream.h"
#include "win32/Windows.h"

BEGIN_MESSAGE_MAP(CTraButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTraButton::CTraButton()
    : m_pStateImages{nullptr, nullptr, nullptr, nullptr}, m_bHover(false), m_bPressed(false), m_bLabelInImages(false)
{
}

void CTraButton::SetLabelShownByImages(const CString& strName)
{
    m_bLabelInImages = true;
    SetWindowText(strName);
}

CTraButton::~CTraButton()
{
    for (ATL::CImage*& image : m_pStateImages) {
        delete image;
        image = nullptr;
    }
}

void CTraButton::LoadStateImage(UINT nID, int state, int width, int height, CString strType)
{
    // The range check guards the array index: only states 0 to 3 are stored.
    if (state < kStateNormal || state > kStateDisabled) return;

    CResourceStream source;
    if (!source.Open(nID, strType.GetString())) return;
    ATL::CImage decoded;
    decoded.Load(source.GetStream());

    const bool isPng = strType == _T("PNG");
    const int bpp = decoded.GetBPP();
    // CImage::Draw blends images with alpha through AlphaBlend, which expects premultiplied
    // colour; bytes 0 to 2 are blue, green and red, and byte 3 is alpha. Example: blue 200 with
    // alpha 128 becomes 200*128/255 = 100.
    if (isPng && bpp == 32) {
        for (int y = 0; y < decoded.GetHeight(); ++y) {
            for (int x = 0; x < decoded.GetWidth(); ++x) {
                auto* p = static_cast<BYTE*>(decoded.GetPixelAddress(x, y));
                const int alpha = p[3];
                p[0] = static_cast<BYTE>(p[0] * alpha / 255);
                p[1] = static_cast<BYTE>(p[1] * alpha / 255);
                p[2] = static_cast<BYTE>(p[2] * alpha / 255);
            }
        }
    }

    // Each zero dimension takes the decoded image's.
    int targetWidth = width != 0 ? width : decoded.GetWidth();
    int targetHeight = height != 0 ? height : decoded.GetHeight();

    // The state's old image is replaced here, even when the new one gets no pixels below.
    auto* image = new ATL::CImage;
    delete m_pStateImages[state];
    m_pStateImages[state] = image;

    // A resource that did not decode (or a target size without pixels)
    // gives no bitmap: the state keeps an image without pixels, which draws
    // as nothing. That is not a lack of memory, so nothing is thrown.
    if (!image->CreateEx(targetWidth, targetHeight, bpp, BI_RGB, nullptr,
                         (isPng && bpp == 32) ? ATL::CImage::createAlphaChannel : 0)) {
        decoded.Destroy();
        return;
    }
    HDC dc = image->GetDC();
    // A bitmap exists at this point, so a DC that cannot be had is thrown as a lack of memory.
    if (!dc) AfxThrowMemoryException();
    decoded.Draw(dc, 0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight);
    image->ReleaseDC();
    decoded.Destroy();
}

void CTraButton::PreSubclassWindow()
{
    // Owner-draw makes the parent receive WM_DRAWITEM, which MFC reflects to DrawItem; without it
    // the images would never be drawn.
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

void CTraButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CString text;
    GetWindowText(text);

    int state = kStateNormal;
    // Disabled comes before pressed as the system reports it; with the pointer over the button, a
    // press tracked by OnLButtonDown also shows pressed.
    if (lpDrawItemStruct->itemState & ODS_DISABLED) {
        state = kStateDisabled;
    } else if (lpDrawItemStruct->itemState & ODS_SELECTED) {
        state = kStatePressed;
    } else if (!m_bHover) {
        // A button that has the keyboard's focus looks as it does under the
        // pointer, so that a keyboard user sees where Space will act.
        const UINT focus = lpDrawItemStruct->itemState & (ODS_FOCUS | ODS_NOFOCUSRECT);
        // Example: ODS_FOCUS alone gives hover, while ODS_FOCUS together with ODS_NOFOCUSRECT
        // gives normal.
        state = focus == ODS_FOCUS ? kStateHover : kStateNormal;
    } else if (m_bPressed) {
        state = kStatePressed;
    } else {
        state = kStateHover;
    }

    DrawStateImage(lpDrawItemStruct->hDC, m_pStateImages[state]);

    CString visible = text;
    // Spaces are removed only for this test: a blank caption draws nothing, and any other caption
    // is drawn as given, shifted one pixel when pressed.
    visible.Remove(_T(' '));
    if (!visible.IsEmpty() && !m_bLabelInImages) DrawStateText(lpDrawItemStruct->hDC, text, state == kStatePressed ? 1 : 0, state);
}

void CTraButton::DrawStateImage(HDC hDC, ATL::CImage* pImage)
{
    if (!pImage || pImage->IsNull()) return;
    RECT client{};
    GetClientRect(&client);
    // The whole image is stretched over the client area, whatever size it was loaded at.
    pImage->Draw(hDC, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0, pImage->GetWidth(),
                 pImage->GetHeight());
}

void CTraButton::DrawStateText(HDC hDC, const CString& text, int offset, int state)
{
    RECT rc{};
    GetClientRect(&rc);
    rc.left += offset;
    rc.top += offset;
    SetBkMode(hDC, TRANSPARENT);
    SetTextColor(hDC, state == kStateDisabled ? RGB(100, 100, 100) : RGB(30, 30, 30));
    DrawTextW(hDC, text.GetString(), text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CTraButton::InvalidateParentBeneath()
{
    CWnd* parent = GetParent();
    if (!parent) return;
    RECT rc{};
    GetClientRect(&rc);
    ClientToScreen(&rc);
    POINT topLeft{rc.left, rc.top};
    parent->ScreenToClient(&topLeft);
    RECT beneath{topLeft.x, topLeft.y, topLeft.x + (rc.right - rc.left), topLeft.y + (rc.bottom - rc.top)};
    // TRUE erases that area, so the parent repaints what shows through the button's transparent
    // pixels.
    parent->InvalidateRect(&beneath, TRUE);
}

void CTraButton::Repaint()
{
    Invalidate(TRUE);
    InvalidateParentBeneath();
}

void CTraButton::OnMouseMove(UINT nFlags, CPoint point)
{
    RECT client{};
    GetClientRect(&client);
    POINT pt{point.x, point.y};
    if (PtInRect(&client, pt)) {
        // A move with the left button up ends any tracked press.
        if (!(nFlags & MK_LBUTTON)) m_bPressed = false;
        // Capture keeps moves coming after the pointer leaves, which is how the else branch learns
        // of leaving.
        if (::GetCapture() != GetSafeHwnd()) SetCapture();
        if (m_bHover) {
            CButton::OnMouseMove(nFlags, point);
            return;
        }
        m_bHover = true;
        SetFocus();
        Repaint();
        CButton::OnMouseMove(nFlags, point);
    } else {
        ReleaseCapture();
        m_bHover = false;
        Repaint();
        CButton::OnMouseMove(nFlags, point);
    }
}

void CTraButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    InvalidateParentBeneath();
    m_bPressed = true;
    CButton::OnLButtonDown(nFlags, point);
}

void CTraButton::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Repaints only after a tracked press; hover is cleared anyway, so the next move inside enters
    // hover again and takes focus.
    if (m_bPressed) {
        Repaint();
        m_bPressed = false;
    }
    m_bHover = false;
    CButton::OnLButtonUp(nFlags, point);
}

// The background is left to the parent, so transparent image pixels show it.
BOOL CTraButton::OnEraseBkgnd(CDC*) { return TRUE; }
