// The behaviour suite that every browser engine runs: navigate and
// location, before-navigate for every frame and the host's cancel, the order
// of document-complete, before-script-execute, the window.external round
// trip, the host's flags and context menu, a failed load and the page's
// process ending, checked through what the engine raises to its host and
// what its page shows. An engine joins it with a driver (EngineDriver.h)
// and one instantiation in its own test program:
//
//     INSTANTIATE_TEST_SUITE_P(Scripted, EngineBehaviour,
//                              ::testing::Values(EngineUnderTest{"scripted", &makeScriptedDriver}));
//
// so each test runs once per engine under the same name, prefixed with the
// engine's.
#pragma once

#include "EngineDriver.h"

#include "win32/OAIdl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::test {

// The launcher's external object as page script sees it: names beginning
// with "xxy" (its "xxyyzz") read "Wibble"; "count" is a property whose value
// is a number, not a string. It records the names it was asked for.
class SuiteExternal final : public IDispatch {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** out) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

    ULONG refs = 0;
    std::vector<std::u16string> asked; // names, in the order looked up
};

struct EngineEvent {
    enum Kind { BeforeNavigate, DocumentComplete, BeforeScriptExecute } kind;
    std::u16string url;
    std::u16string frame;
};

// The control as the engine sees it: it records what the engine raises
// and answers as the launcher's document host does (flags 0x0C, the
// context menu claimed, the external object) unless a test says otherwise.
class SuiteHost final : public BrowserEngineHost {
public:
    void beforeNavigate(const std::u16string& url, const std::u16string& frame) override
    {
        events.push_back({EngineEvent::BeforeNavigate, url, frame});
    }
    bool beforeNavigateAllowed(const std::u16string& url, const std::u16string& frame) override
    {
        beforeNavigate(url, frame);
        return url != cancel;
    }
    void documentComplete(const std::u16string& url, const std::u16string& frame) override
    {
        events.push_back({EngineEvent::DocumentComplete, url, frame});
    }
    void beforeScriptExecute() override { events.push_back({EngineEvent::BeforeScriptExecute, {}, {}}); }
    DWORD hostInfoFlags() override { return flags; }
    bool hostClaimsContextMenu(DWORD, POINT screen) override
    {
        menus.push_back(screen);
        return claimMenu;
    }
    bool hostTranslatesAccelerator(const MSG&) override { return false; }
    IDispatch* hostExternal() override
    {
        external.AddRef();
        return &external;
    }
    HWND window() const override { return control; }

    // Where the event is in `events`, or -1.
    long indexOf(EngineEvent::Kind kind, const std::u16string& url, const std::u16string& frame) const;
    bool has(EngineEvent::Kind kind, const std::u16string& url, const std::u16string& frame) const
    {
        return indexOf(kind, url, frame) >= 0;
    }
    int count(EngineEvent::Kind kind) const;

    DWORD flags = 0x0C;
    bool claimMenu = true;
    std::u16string cancel; // the address whose before-navigate the host cancels
    HWND control = nullptr;
    SuiteExternal external;
    std::vector<EngineEvent> events;
    std::vector<POINT> menus; // where the engine asked about a menu, on the screen
};

class EngineBehaviour : public ::testing::TestWithParam<EngineUnderTest> {
protected:
    void SetUp() override;
    void TearDown() override;

    std::u16string address(EngineDriver::Page page) { return driver->address(page); }
    // Navigates the top frame and runs until its document is complete.
    bool load(EngineDriver::Page page);
    bool topCompleted(const std::u16string& url, size_t from = 0) const;

    std::unique_ptr<EngineDriver> driver;
    SuiteHost site;
    std::unique_ptr<BrowserEngine> engine;
};

} // namespace quarrow::test
