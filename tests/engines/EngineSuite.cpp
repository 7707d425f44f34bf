/*
 * Implements the suite's side of the engine test: the external object page script reads, lookups
 * over the events the host records, and the per-test fixture. SetUp builds a driver from the
 * test's parameter, opens it, points the host at the control's window and makes an engine over
 * that host. Tests then drive the engine with load, which navigates and runs the window system
 * until topCompleted sees the top frame's document-complete for that address.
 */
#include "EngineSuite.h"

#include "win32/OleAuto.h"

namespace quarrow::test {

namespace {

constexpr DISPID kWibble = 12345;
constexpr DISPID kCount = 7;

} // namespace

// Hands out this object only for IUnknown and IDispatch, and counts each hand-out, so refs returns
// to zero once the engine has released everything it took.
HRESULT SuiteExternal::QueryInterface(REFIID riid, void** out)
{
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
}

// Every name is recorded in asked. rfind at position 0 is a starts-with test, so "xxyyzz" maps to
// kWibble. An unknown name gets DISPID_UNKNOWN and turns the whole call into DISP_E_UNKNOWNNAME,
// while the known names in the same call still receive their ids.
HRESULT SuiteExternal::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        const std::u16string name = names[i];
        asked.push_back(name);
        ids[i] = name.rfind(u"xxy", 0) == 0 ? kWibble : name == u"count" ? kCount : DISPID_UNKNOWN;
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT SuiteExternal::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*)
{
    // Only property reads fill a result; any other call succeeds without touching it.
    if (!result || !(flags & DISPATCH_PROPERTYGET)) return S_OK;
    // Any other id is left VT_EMPTY by VariantInit, which script sees as no string.
    VariantInit(result);
    if (id == kWibble) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(u"Wibble");
    } else if (id == kCount) {
        result->vt = VT_I4;
        result->lVal = 42;
    }
    return S_OK;
}

// Returns the first match; an empty frame means the top frame.
long SuiteHost::indexOf(EngineEvent::Kind kind, const std::u16string& url, const std::u16string& frame) const
{
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == kind && events[i].url == url && events[i].frame == frame) return static_cast<long>(i);
    }
    return -1;
}

int SuiteHost::count(EngineEvent::Kind kind) const
{
    int n = 0;
    for (const EngineEvent& e : events) n += e.kind == kind;
    return n;
}

void EngineBehaviour::SetUp()
{
    driver = GetParam().make();
    std::string error;
    ASSERT_TRUE(driver->open(error)) << error;
    site.control = driver->controlWindow();
    engine = driver->makeEngine(site);
    ASSERT_TRUE(engine);
}

// The engine is closed and released while the driver that made its window still exists.
void EngineBehaviour::TearDown()
{
    if (engine) engine->close();
    engine.reset();
    driver.reset();
}

bool EngineBehaviour::topCompleted(const std::u16string& url, size_t from) const
{
    for (size_t i = from; i < site.events.size(); ++i) {
        const EngineEvent& e = site.events[i];
        if (e.kind == EngineEvent::DocumentComplete && e.frame.empty() && e.url == url) return true;
    }
    return false;
}

// Counting the events before navigating lets a second load of the same address wait for its own
// document-complete, not match an earlier one.
bool EngineBehaviour::load(EngineDriver::Page page)
{
    const size_t before = site.events.size();
    const std::u16string url = address(page);
    engine->navigate(url);
    return driver->runUntil([&] { return topCompleted(url, before); });
}

} // namespace quarrow::test
