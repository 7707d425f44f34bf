// The document host at the COM boundary, with the real WebBrowser control
// (Wine's): what the control gets when it asks its client site for the
// document host's answers. Wine has no HTML engine here, so no page ever
// renders or runs script; what a rendered page would obey (no border, no
// scroll bars, no context menu, keys to the page, window.external) is
// checked as the answers the control receives.
//
// The same control's events and services show what would leave the panel:
// new windows, downloads and other programs' addresses.
//
// The control comes from a dialog template naming its class id, as the
// launcher's overlay has it, through the program's control-container
// manager, so the site is the program's CCustomControlSite behind the
// platform's COM site.
#include "afx/CDialog.h"
#include "afx/COccManager.h"
#include "afx/COleControlContainer.h"
#include "afx/COleControlSite.h"
#include "app/CQRB_LancherApp.h"
#include "browser/CCustomOccManager.h"
#include "browser/CImpIDispatch.h"
#include "support/TemplateBuilder.h"

#include <gtest/gtest.h>

#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <urlmon.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using quarrow::test::TemplateBuilder;
using quarrow::test::WideString;

constexpr UINT kBrowserId = 1001;
constexpr const wchar_t* kWebBrowserClass = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";

// Releases a COM pointer at the end of its scope.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held()
    {
        if (p) p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
    T* operator->() const { return p; }
};

class DocumentHostSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        // What the application object sets up before its dialogs exist.
        if (!theApp.m_pExternal) theApp.m_pExternal = new CImpIDispatch;
        AfxEnableControlContainer(&m_manager);
        m_template.control(kWebBrowserClass, L"", kBrowserId, WS_TABSTOP, 10, 10, 200, 120);
        ASSERT_TRUE(m_dialog.CreateIndirect(m_template.get()));
        COleControlSite* site = m_dialog.m_pCtrlCont ? m_dialog.m_pCtrlCont->FindItem(kBrowserId) : nullptr;
        ASSERT_NE(nullptr, site) << "the template's browser control was not made";
        IDispatch* browser = site->GetControlDispatch();
        ASSERT_NE(nullptr, browser);
        ASSERT_EQ(S_OK, browser->QueryInterface(IID_IOleObject, m_object.out()));
        ASSERT_EQ(S_OK, m_object->GetClientSite(&m_client.p));
        ASSERT_NE(nullptr, m_client.p) << "the control holds no client site";
    }
    void TearDown() override
    {
        if (m_client.p) {
            m_client.p->Release();
            m_client.p = nullptr;
        }
        if (m_object.p) {
            m_object.p->Release();
            m_object.p = nullptr;
        }
        if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
        AfxEnableControlContainer(nullptr);
        OleUninitialize();
    }

    CCustomOccManager m_manager;
    TemplateBuilder m_template{WS_POPUP | WS_VISIBLE, 0, 0, 240, 160};
    CDialog m_dialog;
    Held<IOleObject> m_object;
    Held<IOleClientSite> m_client;
};

TEST_F(DocumentHostSite, TheControlsClientSiteGivesTheLaunchersDocumentHost)
{
    Held<IDocHostUIHandler> handler;
    ASSERT_EQ(S_OK, m_client->QueryInterface(IID_IDocHostUIHandler, handler.out()));

    // No 3-D border and no scroll bars: the page sits in the artwork's panel.
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(S_OK, handler->GetHostInfo(&info));
    EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), info.dwFlags);
    EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT), info.dwDoubleClick);

    // The host claims every context menu (S_OK) and shows none.
    POINT at{20, 20};
    for (DWORD menu : {static_cast<DWORD>(CONTEXT_MENU_DEFAULT), static_cast<DWORD>(CONTEXT_MENU_TEXTSELECT),
                       static_cast<DWORD>(CONTEXT_MENU_ANCHOR)}) {
        EXPECT_EQ(S_OK, handler->ShowContextMenu(menu, &at, nullptr, nullptr)) << menu;
    }

    // Every key goes on to the page (S_FALSE: the host used none).
    for (UINT key : {static_cast<UINT>(VK_TAB), static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_ESCAPE),
                     static_cast<UINT>('N'), static_cast<UINT>(VK_F5)}) {
        MSG msg{m_dialog.m_hWnd, WM_KEYDOWN, key, 0, 0, {0, 0}};
        EXPECT_EQ(S_FALSE, handler->TranslateAccelerator(&msg, nullptr, 0)) << key;
    }
}

TEST_F(DocumentHostSite, PageScriptWouldReadWibbleFromTheApplicationsExternalObject)
{
    Held<IDocHostUIHandler> handler;
    ASSERT_EQ(S_OK, m_client->QueryInterface(IID_IDocHostUIHandler, handler.out()));
    Held<IDispatch> external;
    ASSERT_EQ(S_OK, handler->GetExternal(&external.p));
    ASSERT_NE(nullptr, external.p);
    EXPECT_EQ(static_cast<IDispatch*>(theApp.m_pExternal), external.p) << "one external object for every page";

    // What script's window.external.xxyyzz does: the name's id, then a
    // property read.
    for (const wchar_t* name : {L"xxyyzz", L"xxyq"}) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        ASSERT_EQ(S_OK, external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) << name;
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(S_OK, external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                                         nullptr, nullptr));
        ASSERT_EQ(VT_BSTR, result.vt);
        EXPECT_EQ(WideString(L"Wibble"), WideString(result.bstrVal, SysStringLen(result.bstrVal)));
        VariantClear(&result);
    }
}

TEST_F(DocumentHostSite, TheControlIsActiveInPlaceInTheDialogAtItsRectangle)
{
    // The same site answers the in-place questions; the control's window
    // is the dialog's, where the template put it.
    Held<IOleInPlaceSite> inPlace;
    ASSERT_EQ(S_OK, m_client->QueryInterface(IID_IOleInPlaceSite, inPlace.out()));
    HWND window = nullptr;
    ASSERT_EQ(S_OK, inPlace->GetWindow(&window));
    EXPECT_EQ(m_dialog.m_hWnd, window);
    EXPECT_EQ(S_OK, inPlace->CanInPlaceActivate());

    HWND control = GetDlgItem(m_dialog.m_hWnd, kBrowserId);
    ASSERT_NE(nullptr, control);
    RECT expected{10, 10, 210, 130};
    MapDialogRect(m_dialog.m_hWnd, &expected);
    RECT shown{};
    GetWindowRect(control, &shown);
    MapWindowPoints(nullptr, m_dialog.m_hWnd, reinterpret_cast<POINT*>(&shown), 2);
    EXPECT_EQ(expected.left, shown.left);
    EXPECT_EQ(expected.top, shown.top);
    EXPECT_EQ(expected.right, shown.right);
    EXPECT_EQ(expected.bottom, shown.bottom);
    EXPECT_TRUE(IsWindowVisible(control));

    // The control knows where it is, and is a web browser.
    Held<IWebBrowser2> browser;
    ASSERT_EQ(S_OK, m_object->QueryInterface(IID_IWebBrowser2, browser.out()));
    HWND hwndOfControl = nullptr;
    Held<IOleWindow> controlWindow;
    ASSERT_EQ(S_OK, m_object->QueryInterface(IID_IOleWindow, controlWindow.out()));
    ASSERT_EQ(S_OK, controlWindow->GetWindow(&hwndOfControl));
    EXPECT_TRUE(hwndOfControl == control || IsChild(control, hwndOfControl) || IsChild(hwndOfControl, control));
}


// ---- what would leave the panel: new windows, downloads, other programs.
//
// The control's events reach the platform's sink through the control's
// connection point, as the control raises them; the user's browser is the
// host's $BROWSER behind Wine's shell open, which records each address it
// is asked to open in the file QUARROW_BROWSER_RECORD names.

// The record of the user's browser, one address a line.
std::vector<std::string> BrowserRecord()
{
    char unixPath[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("QUARROW_BROWSER_RECORD", unixPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    std::vector<std::string> lines;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return lines;
    char line[2048];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        lines.push_back(text);
    }
    std::fclose(file);
    return lines;
}

// Waits, generously, until the browser has recorded `count` addresses.
std::vector<std::string> WaitForBrowser(size_t count)
{
    for (int i = 0; i < 600; ++i) {
        std::vector<std::string> lines = BrowserRecord();
        if (lines.size() >= count) return lines;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(50);
    }
    return BrowserRecord();
}

class LeavingThePanel : public DocumentHostSite {
protected:
    void SetUp() override
    {
        DocumentHostSite::SetUp();
        if (HasFatalFailure()) return;
        const char* record = std::getenv("QUARROW_BROWSER_RECORD");
        ASSERT_NE(nullptr, record) << "the test runs with a recording $BROWSER";
        // Each test starts with an empty record.
        std::string path = std::string("Z:") + record;
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        DeleteFileA(path.c_str());
        Held<IConnectionPointContainer> points;
        ASSERT_EQ(S_OK, m_object->QueryInterface(IID_IConnectionPointContainer, points.out()));
        Held<IConnectionPoint> point;
        ASSERT_EQ(S_OK, points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point.p));
        Held<IEnumConnections> connections;
        ASSERT_EQ(S_OK, point->EnumConnections(&connections.p));
        CONNECTDATA data{};
        ULONG fetched = 0;
        ASSERT_EQ(S_OK, connections->Next(1, &data, &fetched));
        ASSERT_EQ(1u, fetched) << "the platform's sink is not connected to the control";
        ASSERT_EQ(S_OK, data.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_sink)));
        // Wine 8's connection enumerator hands out the sink without adding
        // a reference for the caller (Windows adds one, which the caller
        // releases), so the test releases none: on Windows that leaves one
        // reference of the test's behind, under Wine releasing it would free
        // the sink while the control still holds it. Release data.pUnk here
        // once Wine adds the reference.
    }
    void TearDown() override
    {
        if (m_sink) m_sink->Release();
        m_sink = nullptr;
        DocumentHostSite::TearDown();
    }

    // Raises an event on the sink as the control does: its arguments last
    // first.
    void Raise(DISPID id, std::vector<VARIANT> declared)
    {
        std::vector<VARIANT> reversed(declared.rbegin(), declared.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        EXPECT_EQ(S_OK, m_sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                                       nullptr))
            << id;
    }

    // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): whether
    // the sink cancelled it.
    bool NewWindow3(DWORD flags, const wchar_t* address)
    {
        IDispatch* created = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        BSTR url = SysAllocString(address);
        BSTR context = SysAllocString(L"http://www.quarrow.example/login.html");
        std::vector<VARIANT> args(5);
        args[0].vt = VT_DISPATCH | VT_BYREF;
        args[0].ppdispVal = &created;
        args[1].vt = VT_BOOL | VT_BYREF;
        args[1].pboolVal = &cancel;
        args[2].vt = VT_UI4;
        args[2].ulVal = flags;
        args[3].vt = VT_BSTR;
        args[3].bstrVal = context;
        args[4].vt = VT_BSTR;
        args[4].bstrVal = url;
        Raise(DISPID_NEWWINDOW3, args);
        SysFreeString(url);
        SysFreeString(context);
        EXPECT_EQ(nullptr, created) << "the sink made a window of its own";
        return cancel == VARIANT_TRUE;
    }

    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData,
    // Headers, Cancel): whether the sink cancelled it.
    bool BeforeNavigate2(const wchar_t* address)
    {
        VARIANT url, empty;
        VariantInit(&url);
        VariantInit(&empty);
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(address);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args(7);
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = nullptr;
        for (int i = 1; i <= 5; ++i) {
            args[i].vt = VT_VARIANT | VT_BYREF;
            args[i].pvarVal = i == 1 ? &url : &empty;
        }
        args[6].vt = VT_BOOL | VT_BYREF;
        args[6].pboolVal = &cancel;
        Raise(DISPID_BEFORENAVIGATE2, args);
        VariantClear(&url);
        return cancel == VARIANT_TRUE;
    }

    // FileDownload(ActiveDocument, Cancel): whether the sink cancelled it.
    bool FileDownload(bool activeDocument)
    {
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args(2);
        args[0].vt = VT_BOOL;
        args[0].boolVal = activeDocument ? VARIANT_TRUE : VARIANT_FALSE;
        args[1].vt = VT_BOOL | VT_BYREF;
        args[1].pboolVal = &cancel;
        Raise(DISPID_FILEDOWNLOAD, args);
        return cancel == VARIANT_TRUE;
    }

    IDispatch* m_sink = nullptr;
};

constexpr DWORD kUserInitiated = 0x00000002; // NWMF_USERINITIATED

TEST_F(LeavingThePanel, NoNewWindowOpensAndOnlyAUsersWebAddressGoesToTheUsersBrowser)
{
    struct Case {
        DWORD flags;
        const wchar_t* address;
    };
    // Nothing of these reaches the browser: a pop-up without a user's
    // action, and addresses that are not web addresses.
    for (const Case& c : {Case{0, L"http://ads.quarrow.example/popup.html"},
                          Case{0x00000004, L"https://ads.quarrow.example/first.html"},
                          Case{kUserInitiated, L"about:blank"},
                          Case{kUserInitiated, L"file:///C:/windows/win.ini"},
                          Case{kUserInitiated, L"mailto:support@quarrow.example"}}) {
        EXPECT_TRUE(NewWindow3(c.flags, c.address)) << "the control would open a window for " << WideString(c.address);
    }
    // A control that only raises NewWindow2 says no address: nothing opens.
    IDispatch* created = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    std::vector<VARIANT> args(2);
    args[0].vt = VT_DISPATCH | VT_BYREF;
    args[0].ppdispVal = &created;
    args[1].vt = VT_BOOL | VT_BYREF;
    args[1].pboolVal = &cancel;
    Raise(DISPID_NEWWINDOW2, args);
    EXPECT_EQ(VARIANT_TRUE, cancel) << "NewWindow2 was not cancelled";

    // The user's click on a target="_blank" link: the user's browser gets
    // it, the control opens nothing. Coming last, it also shows that none
    // of the above reached the browser.
    EXPECT_TRUE(NewWindow3(kUserInitiated, L"https://game.quarrow.example/guide.html?id=1&k=2"));
    EXPECT_EQ(std::vector<std::string>{"https://game.quarrow.example/guide.html?id=1&k=2"}, WaitForBrowser(1));
}

TEST_F(LeavingThePanel, AFileIsNeverDownloadedItsAddressGoesToTheUsersBrowser)
{
    // A document the panel shows is left to the control.
    EXPECT_FALSE(BeforeNavigate2(L"http://www.quarrow.example/news.html"));
    EXPECT_FALSE(FileDownload(true));
    // A file it would save is not saved: its navigation's address goes to
    // the user's browser.
    EXPECT_FALSE(BeforeNavigate2(L"http://www.quarrow.example/files/client.zip"));
    EXPECT_TRUE(FileDownload(false));
    EXPECT_EQ(std::vector<std::string>{"http://www.quarrow.example/files/client.zip"}, WaitForBrowser(1));

    // The site is the control's download manager: it takes every download
    // (S_OK) and writes nothing; a web address goes to the user's browser,
    // a local file's does not.
    Held<IServiceProvider> services;
    ASSERT_EQ(S_OK, m_client->QueryInterface(IID_IServiceProvider, services.out()));
    const GUID downloadManager = {0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};
    Held<IDownloadManager> manager;
    ASSERT_EQ(S_OK, services->QueryService(downloadManager, downloadManager, manager.out()));
    for (const wchar_t* address : {L"file:///C:/windows/win.ini", L"https://www.quarrow.example/files/patch.exe"}) {
        Held<IMoniker> moniker;
        ASSERT_EQ(S_OK, CreateURLMonikerEx(nullptr, address, &moniker.p, URL_MK_UNIFORM));
        Held<IBindCtx> context;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &context.p));
        EXPECT_EQ(S_OK, manager->Download(moniker.p, context.p, BINDVERB_GET, 0, nullptr, nullptr, nullptr, 0))
            << WideString(address);
    }
    EXPECT_EQ((std::vector<std::string>{"http://www.quarrow.example/files/client.zip",
                                        "https://www.quarrow.example/files/patch.exe"}),
              WaitForBrowser(2));
}

TEST_F(LeavingThePanel, NoOtherProgramStartsFromAPageAndTheControlInstallsNoControls)
{
    // Addresses the panel shows go on; one of another program's scheme is
    // cancelled (after the framework has seen it).
    for (const wchar_t* address : {L"http://www.quarrow.example/", L"https://game.quarrow.example/vadmo/login?userid=1",
                                   L"about:blank", L"javascript:void(0)"}) {
        EXPECT_FALSE(BeforeNavigate2(address)) << WideString(address);
    }
    for (const wchar_t* address : {L"mailto:support@quarrow.example", L"ms-settings:privacy", L"quarrowgame://start"}) {
        EXPECT_TRUE(BeforeNavigate2(address)) << WideString(address);
    }

    // The download-control ambient property: the control shows what it
    // shows by default and never downloads an ActiveX control to install.
    Held<IDispatch> ambient;
    ASSERT_EQ(S_OK, m_client->QueryInterface(IID_IDispatch, ambient.out()));
    DISPPARAMS none{};
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                    &none, &value, nullptr, nullptr));
    ASSERT_EQ(VT_I4, value.vt);
    EXPECT_EQ(DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_DLACTIVEXCTLS, value.lVal);
}

} // namespace
