/*
 * Runs a browser engine that shows canned pages and loads them through a hidden queue window. Each
 * navigation stores one pending address and posts a private message stamped with a new generation;
 * queueProc hands that message back to load(), which drops it unless its generation is still the
 * current one. load() raises the host's events in order, and after every host call it re-checks
 * through stillLoading before touching the engine again. Page actions work on the engine's own
 * copy of the page and record the host's answers, and paintImpl draws that copy with the host-info
 * flags. closeImpl, also run by the destructor, bumps the generation and destroys the queue
 * window, so messages still queued find no engine.
 */
#include "host/browser/scripted/ScriptedEngine.h"

#include "host/Host.h"
#include "host/browser/scripted/ScriptedWeb.h"
#include "win32/MsHtmHst.h"
#include "win32/WinGdi.h"
#include "win32/WinNls.h"

#include <algorithm>

namespace quarrow {

namespace {

constexpr const WCHAR* kQueueClass = u"ScriptedEngineQueue";
// The private message that runs a queued load on the engine's queue window.
constexpr UINT kLoadMessage = WM_USER + 1;
// The sunken edge's width in pixels: sunkenEdge draws two one-pixel rings, and the view is inset
// by this much.
constexpr int kBorder = 2;
constexpr int kMargin = 8;

// application/x-www-form-urlencoded over UTF-8, as a browser submits a form:
// letters, digits and "*-._" stay, a space becomes '+', every other byte is
// %XX. A lone surrogate becomes U+FFFD.
void appendEncoded(std::u16string& out, const std::u16string& text)
{
    // Example: "é" (U+00E9) becomes the bytes 0xC3 0xA9, written as "%C3%A9"; "a b" becomes "a+b".
    static const char16_t hex[] = u"0123456789ABCDEF";
    auto byte = [&](unsigned b) {
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' ||
                           b == '-' || b == '.' || b == '_';
        if (plain) {
            out += static_cast<char16_t>(b);
        } else if (b == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes the four-byte branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Any other surrogate on its own becomes U+FFFD and is written as "%EF%BF%BD".
            c = 0xFFFD;
        }
        if (c < 0x80) {
            byte(c);
        } else if (c < 0x800) {
            byte(0xC0 | (c >> 6));
            byte(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            byte(0xE0 | (c >> 12));
            byte(0x80 | ((c >> 6) & 0x3F));
            byte(0x80 | (c & 0x3F));
        } else {
            byte(0xF0 | (c >> 18));
            byte(0x80 | ((c >> 12) & 0x3F));
            byte(0x80 | ((c >> 6) & 0x3F));
            byte(0x80 | (c & 0x3F));
        }
    }
}

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // FillRect includes the left and top edges but leaves out the right and bottom ones, so
    // passing top and top + 1 fills exactly one row. The brush is made and deleted on every call.
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The platform's sunken edge: shadow and dark shadow on the top and left,
// highlight and light on the bottom and right.
void sunkenEdge(HDC dc, const RECT& r)
{
    fill(dc, r.left, r.top, r.right, r.top + 1, GetSysColor(COLOR_BTNSHADOW));
    fill(dc, r.left, r.top, r.left + 1, r.bottom, GetSysColor(COLOR_BTNSHADOW));
    fill(dc, r.left, r.bottom - 1, r.right, r.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
    fill(dc, r.right - 1, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
    // The inner ring sits one pixel inside the outer one, which is why the border is two pixels
    // wide.
    fill(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 2, GetSysColor(COLOR_3DDKSHADOW));
    fill(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, GetSysColor(COLOR_3DDKSHADOW));
    fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, GetSysColor(COLOR_3DLIGHT));
    fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, GetSysColor(COLOR_3DLIGHT));
}

ScriptedPage notFoundPage(const std::u16string& url)
{
    // Only a title and text: no links, forms or frames, and a height of 0, so it never gets a
    // scroll bar or tab stops.
    ScriptedPage page;
    page.title = ScriptedEngine::kNotFoundTitle;
    page.text = u"Nothing was found at " + url + u".";
    return page;
}

ScriptedPage unreachablePage(const std::u16string& url)
{
    ScriptedPage page;
    page.title = ScriptedEngine::kUnreachableTitle;
    page.text = url + u" did not answer.";
    return page;
}

} // namespace

ScriptedEngine::ScriptedEngine(BrowserEngineHost& host, ScriptedWeb* web)
    : BrowserEngine(host), m_host(Host::current()), m_web(web)
{
    // The class is registered only once per Host; every later engine reuses it.
    if (!m_host.findClass(kQueueClass)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &ScriptedEngine::queueProc;
        wc.lpszClassName = kQueueClass;
        m_host.registerClass(wc, true);
    }
    // A hidden child of the control's window: it goes with the control's
    // window, and so do the loads still queued for it.
    CREATESTRUCTW cs{};
    cs.hwndParent = host.window();
    cs.style = WS_CHILD;
    cs.lpszName = u"";
    cs.lpszClass = kQueueClass;
    // The engine pointer goes into the window's user data as the window is made, so queueProc can
    // find the engine for any message it is given.
    m_queue = m_host.createWindow(cs, [this](Window& w) { w.userData = reinterpret_cast<LONG_PTR>(this); });
    if (m_web) m_web->attach(this);
}

ScriptedEngine::~ScriptedEngine()
{
    *m_alive = false;
    closeImpl();
    if (m_web) m_web->detach(this);
}

void ScriptedEngine::closeImpl()
{
    m_closed = true;
    m_pendingLoad = false;
    // The new generation makes every posted message, and any load still running, out of date.
    ++m_generation;
    if (HWND queue = m_queue) {
        // m_queue is cleared before the window goes, so queueLoad refuses new loads. Clearing the
        // user data means a message dispatched later finds no engine.
        m_queue = nullptr;
        if (Window* w = m_host.window(queue)) {
            w->userData = 0;
            m_host.destroyWindow(queue);
        }
    }
}

LRESULT CALLBACK ScriptedEngine::queueProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLoadMessage) {
        // wParam carries the generation that queueLoad posted; a closed engine has cleared this
        // pointer, so its messages do nothing.
        auto* engine = reinterpret_cast<ScriptedEngine*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (engine) engine->load(static_cast<unsigned>(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void ScriptedEngine::queueLoad(const std::u16string& url)
{
    if (m_closed || !m_queue) return;
    // A newer navigation replaces one that has not started yet.
    m_pendingUrl = url;
    m_pendingLoad = true;
    // Earlier messages are still delivered, but load() rejects them. Example: navigating to A
    // posts generation 1 and then B posts 2; message 1 finds m_generation == 2 and returns, and
    // message 2 loads B.
    m_host.post(m_queue, kLoadMessage, ++m_generation, 0);
}

bool ScriptedEngine::stillLoading(const std::shared_ptr<bool>& alive, unsigned generation) const
{
    // The alive flag is tested first. The && operator stops there for a destroyed engine, so its
    // other members are never read.
    return *alive && !m_closed && m_generation == generation;
}

void ScriptedEngine::load(unsigned generation)
{
    if (m_closed || generation != m_generation || !m_pendingLoad) return;
    m_pendingLoad = false;
    // Copied because a host event may queue another load and overwrite m_pendingUrl. The copy of
    // alive keeps the flag readable even if the engine is destroyed.
    const std::u16string url = m_pendingUrl;
    const std::shared_ptr<bool> alive = m_alive;

    const bool go = host().beforeNavigateAllowed(url, u"");
    if (!stillLoading(alive, generation) || !go) return;

    // The navigation commits: the address and the document change, and the
    // document asks its host how to show itself.
    const ScriptedPage* found = m_web ? m_web->find(url) : nullptr;
    m_failed = found && found->unreachable;
    // Not in the web: the not-found page. Marked unreachable: the failure page, while the location
    // still becomes the failing address. Otherwise: a copy of the web's page.
    m_page = !found ? notFoundPage(url) : m_failed ? unreachablePage(url) : *found;
    m_hasPage = true;
    m_focusedStop = -1;
    m_location = url;
    const DWORD flags = host().hostInfoFlags();
    // The flags are stored only if the load was not overtaken while the host answered.
    if (!stillLoading(alive, generation)) return;
    m_flags = flags;
    m_flagsKnown = true;
    m_flagsSeen.push_back(flags);
    repaint();
    // A failed load ends here: nothing of the portal's completed.
    if (m_failed) return;

    if (m_page.scripts) {
        host().beforeScriptExecute();
        if (!stillLoading(alive, generation)) return;
    }
    // The frames as the page had them when it committed.
    const std::vector<ScriptedPage::Frame> frames = m_page.frames;
    // The loop runs over a local copy because a host event may run a modal loop, and that loop can
    // dispatch a newer load that replaces m_page. When that happens, stillLoading ends this load.
    for (const ScriptedPage::Frame& frame : frames) {
        const bool frameGoes = host().beforeNavigateAllowed(frame.address, frame.name);
        if (!stillLoading(alive, generation)) return;
        if (!frameGoes) continue;
        host().documentComplete(frame.address, frame.name);
        if (!stillLoading(alive, generation)) return;
    }
    host().documentComplete(url, u"");
}

void ScriptedEngine::repaint()
{
    HWND window = host().window();
    // Only a window the Host still knows is invalidated.
    if (window && m_host.window(window)) InvalidateRect(window, nullptr, TRUE);
}

void ScriptedEngine::windowChangedImpl() { repaint(); }

// ---------------------------------------------------------------------------
// Page actions

void ScriptedEngine::endPageProcess()
{
    // Before the first load commits there is nothing to reload. Without a page, the paint shows
    // only the background and border.
    if (m_closed || !m_hasPage) return;
    m_hasPage = false;
    repaint();
    queueLoad(m_location);
}

bool ScriptedEngine::clickLink(size_t index)
{
    if (!m_hasPage || index >= m_page.links.size()) return false;
    queueLoad(m_page.links[index]);
    return true;
}

bool ScriptedEngine::fillField(size_t form, const std::u16string& name, const std::u16string& value)
{
    if (!m_hasPage || form >= m_page.forms.size()) return false;
    // Only the first field with that name is set; any later field with the same name keeps its
    // value.
    for (ScriptedPage::Field& field : m_page.forms[form].fields) {
        if (field.name == name) {
            field.value = value;
            return true;
        }
    }
    return false;
}

std::u16string ScriptedEngine::formAddress(size_t form) const
{
    if (!m_hasPage || form >= m_page.forms.size()) return {};
    const ScriptedPage::Form& f = m_page.forms[form];
    const std::u16string& action = f.action.empty() ? m_location : f.action;
    // A GET form replaces the action's query with its fields and keeps the
    // fragment.
    const size_t hash = action.find(u'#');
    const std::u16string fragment = hash == std::u16string::npos ? u"" : action.substr(hash);
    // npos is the largest size_t, so min picks whichever of '?' and '#' comes first; with neither,
    // the whole action is kept.
    std::u16string address = action.substr(0, std::min(action.find(u'?'), hash));
    address += u'?';
    for (size_t i = 0; i < f.fields.size(); ++i) {
        if (i) address += u'&';
        appendEncoded(address, f.fields[i].name);
        address += u'=';
        appendEncoded(address, f.fields[i].value);
    }
    return address + fragment;
}

bool ScriptedEngine::submitForm(size_t form)
{
    if (!m_hasPage || form >= m_page.forms.size()) return false;
    queueLoad(formAddress(form));
    return true;
}

HRESULT ScriptedEngine::readExternal(const std::u16string& name, VARIANT* result)
{
    if (!result) return E_POINTER;
    // The result is initialised before any early return, so the caller can always clear it.
    VariantInit(result);
    if (m_closed) return E_UNEXPECTED;
    IDispatch* external = host().hostExternal();
    if (!external) return DISP_E_UNKNOWNNAME;
    // A copy, because GetIDsOfNames takes a non-const name buffer.
    std::u16string text = name;
    LPOLESTR names[1] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        hr = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none,
                              result, nullptr, nullptr);
    }
    // The external object is released on every path after it was obtained.
    external->Release();
    return hr;
}

bool ScriptedEngine::contextMenu(POINT client)
{
    if (m_closed) return false;
    POINT screen = client;
    if (HWND window = host().window()) ClientToScreen(window, &screen);
    const std::shared_ptr<bool> alive = m_alive;
    const bool claimed = host().hostClaimsContextMenu(CONTEXT_MENU_DEFAULT, screen);
    // The host may destroy the engine while it decides; nothing is recorded after that.
    if (!*alive) return false;
    m_menus.push_back(MenuRequest{screen, claimed});
    return !claimed;
}

size_t ScriptedEngine::menusShown() const
{
    size_t shown = 0;
    for (const MenuRequest& menu : m_menus) shown += !menu.claimed;
    return shown;
}

void ScriptedEngine::mouseImpl(const MSG& msg)
{
    if (msg.message == WM_RBUTTONUP) {
        // The coordinates are cast through SHORT so that positions left of or above the client
        // area stay negative.
        contextMenu(POINT{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))});
    }
}

bool ScriptedEngine::typeKey(UINT virtualKey)
{
    if (m_closed) return false;
    // A one-press WM_KEYDOWN (repeat count 1) aimed at the control's window, with the Host's time
    // and cursor position.
    const MSG msg{host().window(), WM_KEYDOWN, virtualKey, 1, m_host.now(), m_host.cursor()};
    const std::shared_ptr<bool> alive = m_alive;
    const bool consumed = host().hostTranslatesAccelerator(msg);
    if (!*alive) return false;
    m_offers.push_back(AcceleratorOffer{msg, consumed});
    // m_closed is checked again because the host may have closed the engine while it handled the
    // key.
    if (consumed || m_closed) return false;
    keyImpl(msg, 0);
    return true;
}

int ScriptedEngine::tabStops() const
{
    if (!m_hasPage) return 0;
    // Example: two links and one form with three fields give five stops; stops 0 and 1 are the
    // links.
    size_t stops = m_page.links.size();
    for (const ScriptedPage::Form& form : m_page.forms) stops += form.fields.size();
    return static_cast<int>(stops);
}

void ScriptedEngine::keyImpl(const MSG& msg, LPARAM)
{
    // Every key is recorded, including keys that are not Tab.
    m_keys.push_back(msg);
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return;
    const bool backward = GetKeyState(VK_SHIFT) < 0;
    const int stops = tabStops();
    // Example with 5 stops: focus on 4 and Tab forward gives 5, which is out of range, so the
    // focus resets to -1 and leaves forward. Shift+Tab with no focus gives 4. With no stops, every
    // Tab leaves at once.
    const int next = m_focusedStop < 0 ? (backward ? stops - 1 : 0) : m_focusedStop + (backward ? -1 : 1);
    if (next >= 0 && next < stops) {
        m_focusedStop = next;
        return;
    }
    m_focusedStop = -1;
    host().focusLeaves(backward);
}

void ScriptedEngine::focusEntersImpl(bool backward, LPARAM)
{
    const int stops = tabStops();
    // Entering forward focuses the first stop; entering backward focuses the last; a page with no
    // stops focuses none.
    m_focusedStop = stops == 0 ? -1 : backward ? stops - 1 : 0;
}

bool ScriptedEngine::received(UINT virtualKey) const
{
    for (const MSG& msg : m_keys) {
        if (msg.message == WM_KEYDOWN && msg.wParam == virtualKey) return true;
    }
    return false;
}

bool ScriptedEngine::alert(const std::u16string& text)
{
    if (m_closed || silent()) return false;
    HWND window = host().window();
    HWND owner = window ? GetAncestor(window, GA_ROOT) : nullptr;
    // MessageBoxW returns only when the box is closed; its modal loop can dispatch a queued load
    // while the box is open.
    MessageBoxW(owner, text.c_str(), kAlertCaption, MB_OK | MB_ICONWARNING);
    return true;
}

// ---------------------------------------------------------------------------
// Painting

void ScriptedEngine::paintImpl(HDC dc, const RECT& client)
{
    // Asked only when no load has stored flags yet; the host may destroy the engine during the
    // call.
    if (!m_flagsKnown) {
        // Nothing loaded yet: the empty document still asks how to look.
        const std::shared_ptr<bool> alive = m_alive;
        const DWORD flags = host().hostInfoFlags();
        if (!*alive) return;
        m_flags = flags;
        m_flagsKnown = true;
    }
    fill(dc, client.left, client.top, client.right, client.bottom, RGB(255, 255, 255));
    RECT view = client;
    if (!(m_flags & DOCHOSTUIFLAG_NO3DBORDER)) {
        sunkenEdge(dc, client);
        InflateRect(&view, -kBorder, -kBorder);
    }
    // Without a page, only the white background and the border are drawn.
    if (!m_hasPage) return;
    if (!(m_flags & DOCHOSTUIFLAG_SCROLL_NO) && m_page.height > view.bottom - view.top) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        const int viewHeight = view.bottom - view.top;
        const int left = view.right - width;
        fill(dc, left, view.top, view.right, view.bottom, GetSysColor(COLOR_SCROLLBAR));
        // The thumb shows how much of the page the view holds.
        const int thumb = std::max(8, viewHeight * viewHeight / m_page.height);
        fill(dc, left + 1, view.top + 1, view.right - 1, view.top + thumb - 1, GetSysColor(COLOR_BTNFACE));
        // The strip is taken out of the area the text is drawn in.
        view.right = left;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT text{view.left + kMargin, view.top + kMargin, view.right - kMargin, view.bottom - kMargin};
    DrawTextW(dc, m_page.title.c_str(), -1, &text, DT_SINGLELINE | DT_NOPREFIX);
    text.top += 24;
    DrawTextW(dc, m_page.text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
}

} // namespace quarrow
