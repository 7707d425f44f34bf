/*
 * Derives each window's role, name and states from its class name, style bits and text, reading
 * everything through the Host's window table. Both children and press go through exposed, so a
 * hidden window or a "Shell Embedding" window is neither listed nor pressed.
 */
#include "host/Accessibility.h"

#include "host/Host.h"

namespace quarrow {

namespace {

bool isClass(const Window& w, const char16_t* name)
{
    // A window without a class matches no name.
    if (!w.windowClass) return false;
    const std::u16string& own = w.windowClass->name;
    // The names are compared case-insensitively, but only the ASCII letters A to Z are folded, so
    // "button" matches "Button".
    if (own.size() != std::char_traits<char16_t>::length(name)) return false;
    for (size_t i = 0; i < own.size(); ++i) {
        char16_t a = own[i], b = name[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

bool isPushButton(const Window& w)
{
    if (!isClass(w, u"Button")) return false;
    const UINT type = w.style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON ||
           type == BS_PUSHBOX;
}

// A window text as it reads: '&' marks the mnemonic and "&&" is an '&'.
std::u16string readable(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '&' with a character after it is dropped and that character is kept as it is: "&Open"
        // reads "Open" and "&&Save" reads "&Save".
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        else if (text[i] == u'&') continue;
        out += text[i];
    }
    return out;
}

} // namespace

bool Accessibility::exposed(HWND handle) const
{
    const Window* w = m_host.window(handle);
    if (!w || !m_host.reallyVisible(*w)) return false;
    return !isClass(*w, u"Shell Embedding");
}

Accessibility::Description Accessibility::describe(HWND handle) const
{
    Description d;
    Window* w = m_host.window(handle);
    if (!w) return d;
    // The type is only meaningful for "Button" windows, which is why each button case checks the
    // class as well.
    const UINT type = w->style & BS_TYPEMASK;
    if (isPushButton(*w)) {
        d.role = Role::PushButton;
    } else if (isClass(*w, u"Button") && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                                          type == BS_AUTO3STATE)) {
        d.role = Role::CheckBox;
    } else if (isClass(*w, u"Button") && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) {
        d.role = Role::RadioButton;
    } else if (isClass(*w, u"Static")) {
        d.role = Role::Label;
    } else if (isClass(*w, u"#32770") && (w->style & WS_CAPTION) == WS_CAPTION) {
        d.role = Role::Dialog;
    }
    d.name = readable(w->text);
    // This fallback applies only when the window's own text is empty after its marks are removed.
    if (d.name.empty() && m_host.isTopLevel(*w) && w->owner) d.name = readable(w->owner->text);
    d.enabled = !w->disabledFlag();
    // A label, a panel or a disabled window is never focusable, and neither is any top-level
    // window.
    d.focusable = w->isChild() && d.role != Role::Label && d.role != Role::Panel && d.enabled;
    d.focused = m_host.focus() == handle;
    d.pressable = d.enabled && (d.role == Role::PushButton || d.role == Role::CheckBox || d.role == Role::RadioButton);
    d.screen = m_host.screenRect(*w);
    return d;
}

std::vector<HWND> Accessibility::children(HWND handle) const
{
    std::vector<HWND> out;
    const Window* w = m_host.window(handle);
    if (!w) return out;
    // Only exposed children are returned, so a hidden child's subtree is never reached by a caller
    // that walks this list.
    for (const Window* child : w->children) {
        if (exposed(child->handle)) out.push_back(child->handle);
    }
    return out;
}

bool Accessibility::press(HWND handle) const
{
    // The same checks as describe make sure that a disabled or non-button window is refused here
    // and nothing is posted.
    if (!exposed(handle) || !describe(handle).pressable) return false;
    return m_host.post(handle, BM_CLICK, 0, 0);
}

} // namespace quarrow
