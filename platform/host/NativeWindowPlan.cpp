#include "host/NativeWindowPlan.h"

#include "win32/WinUser.h"

namespace quarrow {

namespace {

// A popup without a caption that lies within its owner's rectangle is part
// of what its owner shows. A window with a caption (a message box) or a
// taskbar entry of its own stays a native window of its own.
bool liesOnOwner(const Window& w)
{
    if (!w.owner || !w.owner->visibleFlag()) return false;
    if ((w.style & WS_CAPTION) == WS_CAPTION || (w.exStyle & WS_EX_APPWINDOW)) return false;
    const RECT& r = w.rect;
    const RECT& o = w.owner->rect;
    return r.left >= o.left && r.top >= o.top && r.right <= o.right && r.bottom <= o.bottom;
}

const Window* topLevelOf(const Window& desktop, const Window* w)
{
    while (w && w->parent && w->parent != &desktop) w = w->parent;
    return w && w->parent == &desktop ? w : nullptr;
}

} // namespace

NativeWindowPlan NativeWindowPlan::of(const Window& desktop, RECT screen, const Window* active, const Window* focus)
{
    NativeWindowPlan plan;
    const std::vector<Window*>& tops = desktop.children; // top to bottom

    // Which top-level window's native window shows each one. From the
    // bottom of the Z order up: a window that lies on its owner joins its
    // owner's native window as long as nothing else visible lies between
    // them, since one native window has one place in the stack.
    std::map<HWND, HWND> roots;
    for (size_t i = tops.size(); i-- > 0;) {
        const Window* w = tops[i];
        HWND root = w->handle;
        if (liesOnOwner(*w)) {
            auto ownerRoot = roots.find(w->owner->handle);
            bool adjacent = ownerRoot != roots.end();
            bool ownerBelow = false;
            for (size_t j = i + 1; adjacent && j < tops.size(); ++j) {
                if (tops[j] == w->owner) {
                    ownerBelow = true;
                    break;
                }
                if (tops[j]->visibleFlag() && roots[tops[j]->handle] != ownerRoot->second) adjacent = false;
            }
            if (adjacent && ownerBelow) root = ownerRoot->second;
        }
        roots[w->handle] = root;
    }

    // The native windows, bottom to top.
    for (size_t i = tops.size(); i-- > 0;) {
        const Window& w = *tops[i];
        if (roots[w.handle] != w.handle) continue;
        NativeWindow n;
        n.root = w.handle;
        n.rect = w.rect;
        // A window the window system keeps out of sight is not shown: one
        // whose owner is minimised, or one that lies wholly off the screen
        // (parked there while minimised).
        bool ownerMinimised = false;
        for (const Window* o = w.owner; o; o = o->owner) ownerMinimised = ownerMinimised || o->iconic();
        const RECT& r = w.rect;
        const bool offScreen = !w.iconic() && (r.right <= screen.left || r.bottom <= screen.top ||
                                               r.left >= screen.right || r.top >= screen.bottom);
        n.visible = w.visibleFlag() && !ownerMinimised && !offScreen;
        n.iconic = w.iconic();
        n.title = w.text;
        n.icon = w.bigIcon ? w.bigIcon : (w.windowClass ? w.windowClass->icon : nullptr);
        n.taskbarEntry = (w.exStyle & WS_EX_APPWINDOW) || (!w.owner && !(w.exStyle & WS_EX_TOOLWINDOW));
        if (w.owner) {
            auto ownerRoot = roots.find(w.owner->handle);
            n.transientFor = ownerRoot == roots.end() ? w.owner->handle : ownerRoot->second;
        }
        n.topmost = (w.exStyle & WS_EX_TOPMOST) != 0;
        n.acceptsFocus = !(w.exStyle & WS_EX_NOACTIVATE);
        plan.m_index[w.handle] = plan.m_windows.size();
        plan.m_windows.push_back(std::move(n));
    }

    // What each shows, bottom to top.
    for (size_t i = tops.size(); i-- > 0;) {
        const Window& w = *tops[i];
        const size_t index = plan.m_index[roots[w.handle]];
        plan.m_index[w.handle] = index;
        NativeWindow& n = plan.m_windows[index];
        n.windows.push_back(w.handle);
        if (std::optional<ShownWindow> s = Host::shownWindow(w)) {
            n.layers.push_back(NativeWindow::Layer{*s, static_cast<int>(s->rect.left - n.rect.left),
                                                   static_cast<int>(s->rect.top - n.rect.top)});
        }
    }

    if (const Window* top = topLevelOf(desktop, active)) {
        auto found = plan.m_index.find(top->handle);
        if (found != plan.m_index.end()) plan.m_windows[found->second].active = top->handle;
    }
    if (const Window* top = topLevelOf(desktop, focus)) {
        auto found = plan.m_index.find(top->handle);
        if (found != plan.m_index.end()) plan.m_windows[found->second].focus = focus->handle;
    }
    return plan;
}

const NativeWindow* NativeWindowPlan::showing(HWND topLevel) const
{
    auto found = m_index.find(topLevel);
    return found == m_index.end() ? nullptr : &m_windows[found->second];
}

const NativeWindow* NativeWindowPlan::active() const
{
    for (const NativeWindow& n : m_windows) {
        if (n.active) return &n;
    }
    return nullptr;
}

} // namespace quarrow
