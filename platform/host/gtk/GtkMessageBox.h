// A message box (MessageBoxW) as the desktop shows its own: a
// GtkMessageDialog with the desktop's theme, its keyboard handling and its
// accessibility, transient for the GTK window of the box's owner and
// centred on it. It has the box's caption as its title, the text as its
// message, a button for each of the box's buttons (labelled in the
// desktop's language where GTK has the label), the box's default button as
// its default and focused button, and answers with the id of the button
// chosen. Escape and the window manager's close answer as the window
// system's box does: Cancel when the box has it, the only button of a
// one-button box, and nothing otherwise.
//
// The dialog is modal among GTK's windows, but it runs no loop of its own:
// the window system's modal loop (host/MessageBoxes.h) runs until it is
// answered, and the answer comes from the GLib loop that the backend waits
// in. The backend (host/gtk/GtkBackend.h) makes one for each box; the
// window system owns it and destroys it once the box is answered, which
// gives the owner's window the keyboard again.
#pragma once

#include "host/Backend.h"

#include <functional>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;

namespace quarrow {

class GtkBackend;

class GtkMessageBox final : public NativeMessageBox {
public:
    GtkMessageBox(GtkBackend& backend, const MessageBoxInfo& box, std::function<void(int)> answered);
    ~GtkMessageBox() override;
    GtkMessageBox(const GtkMessageBox&) = delete;
    GtkMessageBox& operator=(const GtkMessageBox&) = delete;

    GtkWidget* widget() const { return m_dialog; }

private:
    static void onResponse(GtkWidget* dialog, int response, void* self);
    static int onDelete(GtkWidget* dialog, void* event, void* self);
    static int onMapped(GtkWidget* dialog, void* event, void* self);
    static int onKey(GtkWidget* dialog, GdkEventKey* event, void* self);
    void answer(int id);

    GtkBackend& m_backend;
    HWND m_owner;
    std::vector<int> m_buttons;
    int m_defaultButton;
    std::function<void(int)> m_answered;
    GtkWidget* m_dialog = nullptr;
};

} // namespace quarrow
