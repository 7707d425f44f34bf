#include "host/gtk/GtkMessageBox.h"

#include "host/Host.h"
#include "host/gtk/GtkBackend.h"
#include "host/gtk/GtkNativeWindow.h"
#include "win32/Utf8.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace quarrow {

namespace {

GtkMessageType messageType(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONWARNING:
        return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

// A button's label with its mnemonic as GTK marks it ('_' for '&'), in the
// desktop's language where GTK translates it.
std::string label(const char16_t* text)
{
    std::u16string marked;
    for (const char16_t* c = text; *c; ++c) marked += *c == u'&' ? u'_' : *c;
    if (marked == u"OK") marked = u"_OK";
    if (marked == u"Cancel") marked = u"_Cancel";
    const std::string utf8 = Utf16ToUtf8(marked);
    return g_dgettext("gtk30", utf8.c_str());
}

} // namespace

GtkMessageBox::GtkMessageBox(GtkBackend& backend, const MessageBoxInfo& box, std::function<void(int)> answered)
    : m_backend(backend), m_owner(box.owner), m_buttons(box.buttons), m_defaultButton(box.defaultButton),
      m_answered(std::move(answered))
{
    GtkWidget* owner = box.owner ? backend.windowWidget(box.owner) : nullptr;
    const std::string text = Utf16ToUtf8(box.text);
    m_dialog = gtk_message_dialog_new(owner ? GTK_WINDOW(owner) : nullptr, GTK_DIALOG_MODAL,
                                      messageType(box.type), GTK_BUTTONS_NONE, "%s", text.c_str());
    g_object_ref_sink(m_dialog);
    gtk_window_set_title(GTK_WINDOW(m_dialog), Utf16ToUtf8(box.caption).c_str());
    gtk_window_set_position(GTK_WINDOW(m_dialog), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(m_dialog), (box.type & MB_TOPMOST) != 0);
    for (const MessageBoxes::Button& button : MessageBoxes::buttonsOf(box.type)) {
        gtk_dialog_add_button(GTK_DIALOG(m_dialog), label(button.label).c_str(), button.id);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), box.defaultButton);
    if (GtkWidget* def = gtk_dialog_get_widget_for_response(GTK_DIALOG(m_dialog), box.defaultButton)) {
        gtk_widget_grab_focus(def);
    }
    // Centred on the owner as the window system knows it, which is where
    // the owner is (GTK only knows where it last saw the owner's native
    // window, which may show more than the owner).
    Host* host = backend.host();
    Window* ownerWindow = host && box.owner ? host->window(box.owner) : nullptr;
    if (ownerWindow && ownerWindow->visibleFlag() && !ownerWindow->iconic()) {
        const RECT r = host->screenRect(*ownerWindow);
        // Realized, the dialog has the size it will be shown at.
        GtkRequisition size{};
        gtk_widget_realize(m_dialog);
        gtk_window_get_size(GTK_WINDOW(m_dialog), &size.width, &size.height);
        gtk_window_set_position(GTK_WINDOW(m_dialog), GTK_WIN_POS_NONE);
        gtk_window_move(GTK_WINDOW(m_dialog), r.left + (r.right - r.left - size.width) / 2,
                        r.top + (r.bottom - r.top - size.height) / 2);
    }
    g_signal_connect(m_dialog, "response", G_CALLBACK(onResponse), this);
    g_signal_connect(m_dialog, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(m_dialog, "map-event", G_CALLBACK(onMapped), this);
    g_signal_connect(m_dialog, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(m_dialog, "key-release-event", G_CALLBACK(onKey), this);
    gtk_window_present(GTK_WINDOW(m_dialog));
    backend.m_messageBoxes.push_back(m_dialog);
}

GtkMessageBox::~GtkMessageBox()
{
    auto& open = m_backend.m_messageBoxes;
    open.erase(std::remove(open.begin(), open.end(), m_dialog), open.end());
    g_signal_handlers_disconnect_by_data(m_dialog, this);
    gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
    // With no window manager nobody gives the keyboard back to the owner.
    if (GtkNativeWindow* owner = m_owner ? m_backend.nativeWindow(m_owner) : nullptr) owner->focus();
}

int GtkMessageBox::onKey(GtkWidget*, GdkEventKey* event, void* data)
{
    // The box is modal among GTK's windows: a key that the page's view
    // hands back while the box is up comes here (GtkWorkarounds::KeyEchoes).
    auto* self = static_cast<GtkMessageBox*>(data);
    return self->m_backend.takeEcho(reinterpret_cast<const GdkEvent*>(event));
}

void GtkMessageBox::answer(int id)
{
    if (m_answered) m_answered(id);
}

void GtkMessageBox::onResponse(GtkWidget*, int response, void* data)
{
    auto* self = static_cast<GtkMessageBox*>(data);
    if (std::find(self->m_buttons.begin(), self->m_buttons.end(), response) != self->m_buttons.end()) {
        self->answer(response);
    }
}

int GtkMessageBox::onDelete(GtkWidget*, void*, void* data)
{
    // Escape and the window manager's close: Cancel when there is one, the
    // only button of a one-button box, nothing otherwise (the box stays).
    auto* self = static_cast<GtkMessageBox*>(data);
    const auto& ids = self->m_buttons;
    if (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end()) {
        self->answer(IDCANCEL);
    } else if (ids.size() == 1) {
        self->answer(ids.front());
    }
    return TRUE;
}

int GtkMessageBox::onMapped(GtkWidget* dialog, void*, void* data)
{
    // A window manager gives a new transient dialog the keyboard; with none
    // running the dialog takes it itself, once the X server has mapped it.
    // At the server's current time: the owner may have been given the
    // keyboard at the last user event's time, and a request no later than
    // that one would be ignored.
    auto* self = static_cast<GtkMessageBox*>(data);
    if (GtkWidget* def = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), self->m_defaultButton)) {
        gtk_widget_grab_focus(def);
    }
    if (GdkWindow* gdk = gtk_widget_get_window(dialog)) {
        gdk_window_focus(gdk, GDK_CURRENT_TIME);
    }
    return FALSE;
}

} // namespace quarrow
