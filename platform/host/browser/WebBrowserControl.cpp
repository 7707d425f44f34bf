/*
 * Implements the WebBrowser control that containers host: a reference-counted IDispatch answering
 * Navigate, Silent and LocationURL, which owns a child window and an engine that does the page's
 * work. The engine calls back through the BrowserEngineHost methods, which turn its news into
 * DWebBrowserEvents2 events on the site's sink and ask the site's IDocHostUIHandler for its
 * answers. Window messages reach the control through a ControlLink extension on its window, and
 * onMessage passes painting, focus, keys and mouse on to the engine. Each entry point that may run
 * foreign code takes a Hold first, and close() cuts the control off from site, engine, frames and
 * window exactly once.
 */
#include "host/browser/WebBrowserControl.h"

#include "host/ControlClasses.h"
#include "host/Host.h"
#include "host/browser/FrameDispatch.h"
#include "host/browser/scripted/ScriptedEngine.h"
#include "win32/WinNls.h"

namespace quarrow {

namespace {

// DISP_E_NONAMEDARGS: the member takes no named arguments.
constexpr HRESULT kNoNamedArgs = static_cast<HRESULT>(0x80020007L);

// What leads the window procedure from the control's window to the control.
struct ControlLink : WindowExtension {
    // Cleared by close() before the window goes, so late messages fall through to DefWindowProcW
    // instead of reaching a closed control.
    WebBrowserControl* control = nullptr;
};

ControlLink* linkOf(Host& host, HWND hwnd)
{
    // Null when the window system does not know the window, or when its extension is not a
    // ControlLink.
    Window* w = host.window(hwnd);
    return w ? dynamic_cast<ControlLink*>(w->control.get()) : nullptr;
}

bool sameName(LPCOLESTR name, LPCWSTR known)
{
    // Compared in the invariant locale, ignoring case, so "navigate" and "NAVIGATE" both match; a
    // null name never matches.
    return name && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, known, -1) == CSTR_EQUAL;
}

// The optional VARIANT* arguments of Navigate: a reference to a variant
// (possibly null), or left out (VT_EMPTY, or VT_ERROR as a caller marks a
// missing argument).
bool optionalVariant(const VARIANTARG& v)
{
    // Only the type is checked; the value a reference points to is never read.
    return v.vt == (VT_BYREF | VT_VARIANT) || v.vt == VT_EMPTY || v.vt == VT_ERROR;
}

// The text of a string argument, also when passed by reference.
bool stringArgument(const VARIANTARG& v, std::u16string& out)
{
    // A null BSTR is taken as an empty string; SysStringLen gives the length, so text with
    // embedded nulls is kept whole.
    BSTR text = nullptr;
    if (v.vt == VT_BSTR) {
        text = v.bstrVal;
    } else if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal) {
        text = *v.pbstrVal;
    } else if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal && v.pvarVal->vt == VT_BSTR) {
        text = v.pvarVal->bstrVal;
    } else {
        return false;
    }
    out = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    return true;
}

// The variant does not own `target`, so it must not be cleared; the target itself is cleared by
// whoever made it.
VARIANT byRef(VARIANT* target)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

// No AddRef is taken here; the caller keeps the object alive for as long as the variant is in use.
VARIANT dispatchArg(IDispatch* object)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// Allocates a new BSTR that belongs to the variant, freed with VariantClear, or by the receiver
// when it is returned as a result.
VARIANT bstrValue(const std::u16string& text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

} // namespace

// The HostedControl that a container owns: one reference on the control.
class WebBrowserControl::Handle final : public HostedControl {
public:
    // Takes over the reference the constructor started the control with (m_refs = 1).
    explicit Handle(WebBrowserControl* control) : m_control(control) {}
    ~Handle() override
    {
        // Closes before releasing, so the window and engine are gone even when other holders keep
        // the object alive.
        m_control->close();
        m_control->Release();
    }
    HWND window() const override { return m_control->m_window; }
    IDispatch* dispatch() override { return m_control; }
    void close() override { m_control->close(); }

private:
    WebBrowserControl* m_control;
};

// Keeps the control alive while one of its calls runs. When the call ends
// holding the last reference, the control is freed once the window system
// next looks for a message: the engine that raised the event is still
// running, and its engine must outlive that.
class WebBrowserControl::Hold {
public:
    // Counts on m_refs directly, not through AddRef/Release, so reaching zero defers the delete
    // instead of running it inside the call.
    explicit Hold(WebBrowserControl& control) : m_control(control) { ++m_control.m_refs; }
    ~Hold()
    {
        if (--m_control.m_refs == 0) {
            WebBrowserControl* control = &m_control;
            control->m_host.later([control] { delete control; });
        }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    WebBrowserControl& m_control;
};

void WebBrowserControl::registerClasses(Host& host)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // With CS_DBLCLKS, double clicks arrive as WM_LBUTTONDBLCLK and its kin, which fall within the
    // mouse range onMessage passes to the engine.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &WebBrowserControl::windowProc;
    wc.lpszClassName = kWindowClass;
    host.registerClass(wc, true);
    host.controlClasses().registerClass(CLSID_WebBrowser, &WebBrowserControl::create);
}

std::unique_ptr<HostedControl> WebBrowserControl::create(const HostedControlParams& params)
{
    // The control starts with one reference, which the Handle takes on success.
    auto* control = new WebBrowserControl(Host::current(), params);
    if (!control->m_window || !control->m_engine) {
        // On failure, closing and then dropping the only reference (1 to 0) frees the control
        // before the container ever sees it.
        control->close();
        control->Release();
        return nullptr;
    }
    return std::make_unique<Handle>(control);
}

WebBrowserControl::WebBrowserControl(Host& host, const HostedControlParams& params)
    : m_host(host), m_clientSite(params.clientSite), m_eventSink(params.eventSink)
{
    CREATESTRUCTW cs{};
    cs.hwndParent = params.parent;
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(params.id));
    cs.x = params.rect.left;
    cs.y = params.rect.top;
    cs.cx = params.rect.right - params.rect.left;
    cs.cy = params.rect.bottom - params.rect.top;
    // Whatever style the container asks for, the window is always a child: WS_POPUP is taken away
    // and WS_CHILD and WS_CLIPSIBLINGS are added.
    cs.style = static_cast<LONG>((params.style & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS);
    cs.dwExStyle = params.exStyle;
    cs.lpszName = u"";
    cs.lpszClass = kWindowClass;
    // The ControlLink is attached through the callback so windowProc can find the control in the
    // window's messages.
    m_window = host.createWindow(cs, [this](Window& w) {
        auto link = std::make_unique<ControlLink>();
        link->control = this;
        w.control = std::move(link);
    });
    if (!m_window) return;
    const BrowserEngineFactory& factory = host.browserEngineFactory();
    // Without a factory in the window system, the scripted engine is used with no web behind it.
    m_engine = factory ? factory(*this) : std::make_unique<ScriptedEngine>(*this, nullptr);
    // Lets the engine learn the window's first size and place; skipped if the control was closed
    // while the engine was made.
    if (m_engine && !m_closed) m_engine->windowChanged();
}

WebBrowserControl::~WebBrowserControl() { close(); }

void WebBrowserControl::close()
{
    // Setting m_closed first makes any call that reenters during the steps below return early.
    if (m_closed) return;
    m_closed = true;
    // Neither pointer was AddRef'd, so they are only forgotten, not released.
    m_clientSite = nullptr;
    m_eventSink = nullptr;
    if (m_engine) m_engine->close();
    // Drops the reference the control took on each frame object it made in frameObject.
    for (FrameDispatch* frame : m_frames) frame->Release();
    m_frames.clear();
    // m_window is cleared and the link cut before destroyWindow, so the WM_NCDESTROY that follows
    // finds no control and does not run close() again.
    if (HWND window = m_window) {
        m_window = nullptr;
        if (ControlLink* link = linkOf(m_host, window)) link->control = nullptr;
        m_host.destroyWindow(window);
    }
}

// ---------------------------------------------------------------------------
// IUnknown and IDispatch

HRESULT WebBrowserControl::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // Only IUnknown and IDispatch are handed out; BrowserEngineHost is not a COM interface.
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *ppvObject = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

ULONG WebBrowserControl::AddRef() { return ++m_refs; }

ULONG WebBrowserControl::Release()
{
    // A running call holds a reference, so the count reaches zero here only
    // outside the control's calls.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT WebBrowserControl::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT WebBrowserControl::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT WebBrowserControl::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId)
{
    if (cNames && (!rgszNames || !rgDispId)) return E_POINTER;
    HRESULT hr = S_OK;
    // Every name is looked up even after a miss, so {"navigate", "Foo"} yields {104,
    // DISPID_UNKNOWN} with DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < cNames; ++i) {
        DISPID id = DISPID_UNKNOWN;
        if (sameName(rgszNames[i], u"Navigate")) id = kNavigate;
        if (sameName(rgszNames[i], u"Silent")) id = kSilent;
        if (sameName(rgszNames[i], u"LocationURL")) id = kLocationUrl;
        rgDispId[i] = id;
        if (id == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT WebBrowserControl::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                  VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr)
{
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (m_closed) return E_UNEXPECTED;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A call without DISPPARAMS is treated as a call with no arguments.
    DISPPARAMS& params = pDispParams ? *pDispParams : none;
    if ((params.cArgs && !params.rgvarg) || (params.cNamedArgs && !params.rgdispidNamedArgs)) return E_INVALIDARG;
    // Held only after the checks, so a sink that closes the control during the member's work
    // returns into a live object.
    Hold hold(*this);
    switch (dispIdMember) {
    case kNavigate:
        if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        // Navigate returns nothing; the result is left empty.
        if (pVarResult) VariantInit(pVarResult);
        return navigate(params, puArgErr);
    case kSilent:
        return silent(wFlags, params, pVarResult, puArgErr);
    case kLocationUrl:
        return locationUrl(wFlags, params, pVarResult);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT WebBrowserControl::navigate(DISPPARAMS& params, UINT* puArgErr)
{
    if (params.cNamedArgs) return kNoNamedArgs;
    // Navigate takes the address plus up to four optional arguments (flags, target frame, post
    // data, headers), which are checked but not used.
    if (params.cArgs < 1 || params.cArgs > 5) return DISP_E_BADPARAMCOUNT;
    // Arguments arrive last first: the address is the highest index.
    const UINT urlIndex = params.cArgs - 1;
    std::u16string url;
    if (!stringArgument(params.rgvarg[urlIndex], url)) {
        if (puArgErr) *puArgErr = urlIndex;
        return DISP_E_TYPEMISMATCH;
    }
    // With cArgs = 3, the address is rgvarg[2] and rgvarg[0] and rgvarg[1] must be optional
    // variants; a bad one is reported by its index through puArgErr.
    for (UINT i = 0; i < urlIndex; ++i) {
        if (!optionalVariant(params.rgvarg[i])) {
            if (puArgErr) *puArgErr = i;
            return DISP_E_TYPEMISMATCH;
        }
    }
    // Checked only after every argument's type, so a type error is reported before an empty
    // address.
    if (url.empty()) return E_INVALIDARG;
    // The engine is present here: create gives no handle without one, and a closed control was
    // turned away in Invoke.
    m_engine->navigate(url);
    return S_OK;
}

HRESULT WebBrowserControl::silent(WORD flags, DISPPARAMS& params, VARIANT* result, UINT* puArgErr)
{
    if (flags & DISPATCH_PROPERTYPUT) {
        // A put must carry exactly one named argument, DISPID_PROPERTYPUT, as IDispatch puts do.
        if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
        if (params.cArgs != 1) return DISP_E_BADPARAMCOUNT;
        const VARIANTARG& value = params.rgvarg[0];
        bool on = false;
        if (value.vt == VT_BOOL) {
            // Any value other than VARIANT_FALSE counts as on.
            on = value.boolVal != VARIANT_FALSE;
        } else if (value.vt == (VT_BYREF | VT_BOOL) && value.pboolVal) {
            on = *value.pboolVal != VARIANT_FALSE;
        } else {
            if (puArgErr) *puArgErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        m_engine->setSilent(on);
        return S_OK;
    }
    if (flags & DISPATCH_PROPERTYGET) {
        if (params.cNamedArgs) return kNoNamedArgs;
        if (params.cArgs) return DISP_E_BADPARAMCOUNT;
        if (!result) return E_INVALIDARG;
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = m_engine->silent() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT WebBrowserControl::locationUrl(WORD flags, DISPPARAMS& params, VARIANT* result)
{
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (params.cNamedArgs) return kNoNamedArgs;
    if (params.cArgs) return DISP_E_BADPARAMCOUNT;
    if (!result) return E_INVALIDARG;
    *result = bstrValue(m_engine->location());
    return S_OK;
}

// ---------------------------------------------------------------------------
// Events

void WebBrowserControl::raise(DISPID id, VARIANTARG* args, UINT count)
{
    if (m_closed || !m_eventSink) return;
    // `args` is in IDispatch order, last argument first, and no argument is named.
    DISPPARAMS params{args, nullptr, count, 0};
    VARIANT result;
    VariantInit(&result);
    // A failing handler changes nothing: the browser goes on either way.
    m_eventSink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&result);
}

IDispatch* WebBrowserControl::frameObject(const std::u16string& frame, const std::u16string& url)
{
    if (frame.empty()) return this;
    // Frames are matched by name; a known frame is reused with its address updated, so each
    // distinct name yields one object for the life of the control.
    for (FrameDispatch* known : m_frames) {
        if (known->name() == frame) {
            known->setUrl(url);
            return known;
        }
    }
    // The list only grows until close() releases it. The returned pointer carries no reference for
    // the caller.
    m_frames.push_back(new FrameDispatch(frame, url));
    return m_frames.back();
}

void WebBrowserControl::beforeNavigate(const std::u16string& url, const std::u16string& frame)
{
    // Used where the engine cannot cancel the navigation, so the sink's answer is dropped.
    beforeNavigateAllowed(url, frame);
}

bool WebBrowserControl::beforeNavigateAllowed(const std::u16string& url, const std::u16string& frame)
{
    // A closed control lets nothing through; with no sink, nothing can object, so the navigation
    // goes ahead.
    if (m_closed) return false;
    if (!m_eventSink) return true;
    Hold hold(*this);
    // The source object stays alive for the whole call, even if the sink
    // closes the control meanwhile.
    IDispatch* source = frameObject(frame, url);
    source->AddRef();
    VARIANT address = bstrValue(url);
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = 0;
    VARIANT target = bstrValue(frame);
    VARIANT postData;
    VariantInit(&postData);
    VARIANT headers;
    VariantInit(&headers);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // The seven arguments of BeforeNavigate2 in reverse: args[6] is the source object, args[0] the
    // Cancel flag the sink may set.
    VARIANTARG args[7];
    args[6] = dispatchArg(source);
    args[5] = byRef(&address);
    args[4] = byRef(&flags);
    args[3] = byRef(&target);
    args[2] = byRef(&postData);
    args[1] = byRef(&headers);
    VariantInit(&args[0]);
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &cancel;
    raise(kBeforeNavigate2, args, 7);
    // The sink may have replaced any by-ref value, so each is cleared afterwards, freeing both the
    // BSTRs made here and anything the sink put there.
    VariantClear(&address);
    VariantClear(&flags);
    VariantClear(&target);
    VariantClear(&postData);
    VariantClear(&headers);
    source->Release();
    // A navigation the sink cancelled, or one during which the control was closed, does not go
    // ahead.
    return cancel == VARIANT_FALSE && !m_closed;
}

void WebBrowserControl::documentComplete(const std::u16string& url, const std::u16string& frame)
{
    if (m_closed || !m_eventSink) return;
    Hold hold(*this);
    IDispatch* source = frameObject(frame, url);
    source->AddRef();
    VARIANT address = bstrValue(url);
    VARIANTARG args[2];
    // DocumentComplete's two arguments reversed: the source object, then the address by reference.
    args[1] = dispatchArg(source);
    args[0] = byRef(&address);
    raise(kDocumentComplete, args, 2);
    VariantClear(&address);
    source->Release();
}

void WebBrowserControl::beforeScriptExecute()
{
    if (m_closed || !m_eventSink) return;
    Hold hold(*this);
    // The page's window object is represented by the control itself.
    VARIANTARG args[1] = {dispatchArg(this)};
    raise(kBeforeScriptExecute, args, 1);
}

// ---------------------------------------------------------------------------
// The document host

IDocHostUIHandler* WebBrowserControl::docHost()
{
    if (m_closed || !m_clientSite) return nullptr;
    void* handler = nullptr;
    // The caller owns the reference this returns and releases it when done.
    if (FAILED(m_clientSite->QueryInterface(IID_IDocHostUIHandler, &handler))) return nullptr;
    return static_cast<IDocHostUIHandler*>(handler);
}

DWORD WebBrowserControl::hostInfoFlags()
{
    Hold hold(*this);
    IDocHostUIHandler* handler = docHost();
    if (!handler) return 0;
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    const HRESULT hr = handler->GetHostInfo(&info);
    handler->Release();
    // With no document host or a failed GetHostInfo, the engine gets no flags (0).
    return SUCCEEDED(hr) ? info.dwFlags : 0;
}

bool WebBrowserControl::hostClaimsContextMenu(DWORD menuId, POINT screen)
{
    Hold hold(*this);
    IDocHostUIHandler* handler = docHost();
    if (!handler) return false;
    POINT point = screen;
    // The position is copied because ShowContextMenu takes a non-const pointer; no command target
    // or object is passed. Only S_OK means the host showed its own menu; S_FALSE or a failure
    // leaves the menu to the engine.
    const HRESULT hr = handler->ShowContextMenu(menuId, &point, nullptr, nullptr);
    handler->Release();
    return hr == S_OK;
}

bool WebBrowserControl::hostTranslatesAccelerator(const MSG& msg)
{
    Hold hold(*this);
    IDocHostUIHandler* handler = docHost();
    if (!handler) return false;
    MSG copy = msg;
    // Copied because TranslateAccelerator takes a non-const MSG; only S_OK means the host consumed
    // the key.
    const HRESULT hr = handler->TranslateAccelerator(&copy, nullptr, 0);
    handler->Release();
    return hr == S_OK;
}

IDispatch* WebBrowserControl::hostExternal()
{
    Hold hold(*this);
    IDocHostUIHandler* handler = docHost();
    if (!handler) return nullptr;
    IDispatch* external = nullptr;
    const HRESULT hr = handler->GetExternal(&external);
    handler->Release();
    // A failing host may have left anything in the out argument; it gave
    // no reference, so there is nothing to release.
    return SUCCEEDED(hr) ? external : nullptr;
}

void WebBrowserControl::focusLeaves(bool backward)
{
    // Acts only when the page's own window has the focus, so a Tab that reaches here after the
    // focus has moved elsewhere does nothing.
    if (m_closed || !m_window || GetFocus() != m_window) return;
    Hold hold(*this);
    // Kept so the check below can tell whether the control's window is still the same one after
    // the dialog's messages.
    const HWND self = m_window;
    const HWND dialog = GetParent(self);
    if (dialog) {
        // The keyboard is in use: the dialog's controls show where the
        // focus is from now on.
        SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        // With lParam FALSE, a wParam of 1 moves to the previous tab stop and 0 to the next.
        SendMessageW(dialog, WM_NEXTDLGCTL, backward ? 1 : 0, FALSE);
    }
    // The page is the dialog's only tab stop: the focus comes round to it
    // again.
    if (!m_closed && m_engine && m_window == self && GetFocus() == self) m_engine->focusEnters(backward);
}

// ---------------------------------------------------------------------------
// The control's window

LRESULT CALLBACK WebBrowserControl::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlLink* link = linkOf(Host::current(), hwnd);
    // Messages during creation before the link exists, or after close() cut it, get the default
    // handling.
    if (!link || !link->control) return DefWindowProcW(hwnd, message, wParam, lParam);
    return link->control->onMessage(hwnd, message, wParam, lParam);
}

LRESULT WebBrowserControl::onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read once on entry; the branches that call into the engine check again after each call that
    // may close the control.
    const bool live = m_engine && !m_closed;
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the engine paints the whole page
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (live) {
            RECT client{};
            GetClientRect(hwnd, &client);
            m_engine->paint(dc, client);
        }
        // Begin and end run even without an engine, so the update region is validated and WM_PAINT
        // is not sent again and again.
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW: {
        // The default handling runs first, so the window's new size and visibility are in place
        // before the engine is told.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        if (m_engine && !m_closed) m_engine->windowChanged();
        return result;
    }
    case WM_GETDLGCODE:
        // The page takes every key, Enter, Escape and Tab included; what the
        // dialog keeps for itself its PreTranslateMessage decides first. Tab
        // moves through the page, which hands the focus back to the dialog
        // when it moves past its last (or first) element (focusLeaves).
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        if (!live) return 0;
        {
            Hold hold(*this);
            // The engine hears of the focus even when it arrives by mouse or by code; the Tab case
            // below adds the entry point.
            m_engine->focusChanged(true);
            // Reached by Tab from another tab stop of the dialog: the page
            // starts at its first element, or at its last going backwards.
            if (m_engine && !m_closed && GetKeyState(VK_TAB) < 0) {
                // GetKeyState reports the key state as of the message being handled, so Shift+Tab
                // enters at the page's last element.
                m_engine->focusEnters(GetKeyState(VK_SHIFT) < 0, GetMessageExtraInfo());
            }
        }
        return 0;
    case WM_KILLFOCUS:
        if (live) {
            Hold hold(*this);
            m_engine->focusChanged(false);
        }
        return 0;
    case WM_NCDESTROY: {
        // Destroyed with its dialog before the container closed it: nothing
        // may reach the site any more.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        // Cleared before close(), so close() does not destroy a window that is already going.
        m_window = nullptr;
        close();
        return result;
    }
    default:
        break;
    }
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        if (!live) return 0;
        Hold hold(*this);
        const MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), POINT{0, 0}};
        // The document host has first refusal of each key; the engine gets it only if the host did
        // not take it and the control is still open.
        if (!hostTranslatesAccelerator(msg) && m_engine && !m_closed) m_engine->key(msg, GetMessageExtraInfo());
        return 0;
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        // A button press takes the focus before the engine sees it, even when the control is no
        // longer live.
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) SetFocus(hwnd);
        if (live) {
            Hold hold(*this);
            const DWORD pos = GetMessagePos();
            // GetMessagePos packs screen coordinates into two 16-bit words; the SHORT casts keep
            // positions left of or above the primary screen negative (a low word of 0xFFF6 gives x
            // = -10).
            const MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()),
                          POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))}};
            m_engine->mouse(msg);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace quarrow
