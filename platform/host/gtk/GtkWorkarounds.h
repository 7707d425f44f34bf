// The one place for what the GTK backend does only because GTK 3, GDK or
// WebKitGTK behave as they do. Each entry says why it is needed and when
// it can go; nothing else in the backend works around a library.
//
//   - GL off while GTK starts (startWithoutGl): GDK 3 opens GLX on every X
//     display it opens, only to choose visuals, which loads Mesa and its
//     LLVM (about a seventh of a second on a small machine before the first
//     window can map). The backend draws with cairo and never asks for GL.
//     Can go when the backend runs on a GDK that opens GL only when a GL
//     context is asked for (GTK 4 does).
//   - WebKit's key echo (KeyEchoes): a WebKitWebView given a key event it
//     does not handle hands it back to its top-level window and, until it
//     sees that event arrive at the view once more, takes the next key for
//     it. The window system has routed the key already, so the echo goes
//     back to the view and no further. An echo that comes while a message
//     box is up goes to the box, which GTK's grab for a modal window sends
//     every key to: the box hands it back to the view too, or the view
//     would eat the next key the player types into the page (Alt of an
//     Alt+F4 that opened the box, say). Can go with a WebKitGTK that no
//     longer re-emits unhandled key events (its GTK 4 port does not).
//   - GDK's double-click events (repeatedPress): GDK 3 reports a second
//     and third press in quick succession once more, as GDK_2BUTTON_PRESS
//     and GDK_3BUTTON_PRESS, after the plain presses it has already
//     reported. The window system makes no double clicks of its own, so
//     those repeat presses it has had. Can go with GTK 4, whose events
//     carry a press count instead.
//   - Undecorated windows on Wayland (undecoratedOnWayland): GTK 3 tells a
//     compositor that offers server-side decorations (the KDE protocol,
//     which sway and KWin offer) to decorate a window that has none of its
//     own, so sway draws its title bar and border around the undecorated
//     pair. The window says that it decorates itself instead, once it is
//     realized. Can go with GTK 4, which asks for client-side decorations
//     for an undecorated window.
//   - A window's input shape lost to the widgets it holds (setInputShape,
//     keepInputShape): GTK 3 realizes a widget without a window of its own
//     (the GtkFixed that holds native views, the accessible layer in it) by
//     setting the input shape of the window it draws in, its top-level
//     window's, to the widget's own, which is none. The input shape the
//     backend had given the window was gone once the window first mapped,
//     and again when its accessible layer came. On X11 the bounding shape
//     still kept presses off the transparent pixels; on Wayland, which has
//     no bounding shape, the window took the pointer over every hole (its
//     surface's input region was all of it). Each such widget gives the
//     window its input shape back once it has mapped, before the window's
//     next frame. Can go with GTK 4, which has no input shapes on widgets.
//
// The backend (host/gtk/GtkBackend.h) owns one KeyEchoes object.
#pragma once

#include <cstdint>
#include <deque>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_region cairo_region_t;
typedef union _GdkEvent GdkEvent;
typedef struct _GdkEventButton GdkEventButton;

namespace quarrow {

class GtkWorkarounds {
public:
    // Starts GTK on the process's environment with GDK's GL switched off;
    // GDK_GL is put back as it was, so no process the program starts
    // inherits it. GTK's one warning that it has no GL (which WebKitGTK,
    // drawing its pages without acceleration anyway, repeats once per
    // process) is dropped; every other message goes where it would have
    // gone. Whether GTK could start.
    static bool startWithoutGl();

    // Has the undecorated GTK window `window` tell the Wayland compositor,
    // each time it is realized, that it decorates itself.
    static void undecoratedOnWayland(GtkWidget* window);

    // Sets the input shape of the top-level GTK window `window` (null: all
    // of it), and remembers it for keepInputShape.
    static void setInputShape(GtkWidget* window, const cairo_region_t* region);
    // Has `child`, a widget without a window of its own that is put in a
    // top-level window, give that window back the input shape last set
    // with setInputShape each time it maps: its realizing has just taken
    // it away.
    static void keepInputShape(GtkWidget* child);

    // A press GDK reports a second time as part of a double or triple click.
    static bool repeatedPress(const GdkEventButton* event);

    class KeyEchoes {
    public:
        KeyEchoes() = default;
        ~KeyEchoes();
        KeyEchoes(const KeyEchoes&) = delete;
        KeyEchoes& operator=(const KeyEchoes&) = delete;

        // `event` is about to be handed to `view`, which may give it back.
        void expect(const GdkEvent* event, GtkWidget* view);
        // Whether `event` is one a view gave back; if so the view gets it
        // once more, as GTK would have propagated it there, and the event
        // goes no further.
        bool take(const GdkEvent* event);

    private:
        // Type, time, key code and state identify a key event.
        struct Identity {
            int type;
            uint32_t time;
            uint16_t keycode;
            unsigned state;
            bool operator==(const Identity&) const = default;
        };
        struct Echo {
            Identity key;
            GtkWidget* view; // referenced while the entry lasts
        };
        static Identity identify(const GdkEvent* event);
        void dropOldest();
        // The last few only: a view answers at once.
        std::deque<Echo> m_echoes;
    };
};

} // namespace quarrow
