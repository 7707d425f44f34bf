#include "host/gtk/GtkFirstFrame.h"

#include "host/Composer.h"
#include "host/gtk/GtkPixels.h"

#include <cairo.h>
#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdint>

namespace quarrow {

// One window of the frame, with the shared memory its pixels are in (none
// when they went through the connection).
struct GtkFirstFrame::Part {
    HWND handle = nullptr;
    RECT rect{0, 0, 0, 0};
    ::Window window = 0;
    XShmSegmentInfo segment{};
    bool shared = false;
};

namespace {

// A segment of `size` bytes that the X server has attached, for a pixmap
// of ours; false, with nothing left behind, where the server cannot share
// memory with us (a remote display, a server without shared pixmaps).
bool attachSegment(GdkDisplay* display, size_t size, XShmSegmentInfo& segment)
{
    segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment.shmid < 0) return false;
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        return false;
    }
    segment.readOnly = False; // a pixmap made on it is writable, for the server
    gdk_x11_display_error_trap_push(display);
    const bool attached = XShmAttach(gdk_x11_display_get_xdisplay(display), &segment) != 0;
    // The trap waits for the server's answer; once it has attached the
    // segment, the segment goes when both of us have let go of it, even
    // if the program ends without taking the frame down.
    const bool refused = gdk_x11_display_error_trap_pop(display) != 0;
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached || refused) {
        shmdt(segment.shmaddr);
        return false;
    }
    return true;
}

} // namespace

GtkFirstFrame::GtkFirstFrame(GdkDisplay* display, Transfer transfer) : m_display(display)
{
    Display* x = gdk_x11_display_get_xdisplay(display);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    m_sharedPixmaps = transfer == Transfer::SharedMemoryWherePossible && XShmQueryExtension(x) &&
                      XShmQueryVersion(x, &major, &minor, &pixmaps) && pixmaps && XShmPixmapFormat(x) == ZPixmap;
}

GtkFirstFrame::~GtkFirstFrame()
{
    Display* x = gdk_x11_display_get_xdisplay(m_display);
    gdk_x11_display_error_trap_push(m_display);
    // The windows first: each holds the last reference on its pixmap, so
    // the server is done with the shared memory before it detaches it.
    for (const auto& part : m_windows) XDestroyWindow(x, part->window);
    for (auto& part : m_windows) {
        if (part->shared) XShmDetach(x, &part->segment);
    }
    if (m_colormap) XFreeColormap(x, m_colormap);
    gdk_x11_display_error_trap_pop_ignored(m_display);
    XFlush(x);
    for (const auto& part : m_windows) {
        if (part->shared) shmdt(part->segment.shmaddr);
    }
}

bool GtkFirstFrame::add(const ShownWindow& shown)
{
    const int width = shown.rect.right - shown.rect.left;
    const int height = shown.rect.bottom - shown.rect.top;
    if (!shown.pixels || width <= 0 || height <= 0) return false;
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gdk_display_get_default_screen(m_display));
    if (!rgba) return false;
    Display* x = gdk_x11_display_get_xdisplay(m_display);
    Visual* visual = gdk_x11_visual_get_xvisual(rgba);
    const ::Window root = DefaultRootWindow(x);
    // The frame only hastens what GTK's windows show anyway: an X error in
    // making it (a server short of memory for the pixmap, say) leaves it
    // without that window instead of ending the program, as GDK does for
    // an error nobody expected.
    gdk_x11_display_error_trap_push(m_display);
    if (!m_colormap) m_colormap = XCreateColormap(x, root, visual, AllocNone);

    // A 32-bit pixmap's rows are whole words: the stride is the width.
    const int stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * height;
    auto part = std::make_unique<Part>();
    part->handle = shown.handle;
    part->rect = shown.rect;
    part->shared = m_sharedPixmaps && attachSegment(m_display, size, part->segment);
    std::vector<unsigned char> local;
    unsigned char* data = nullptr;
    if (part->shared) {
        data = reinterpret_cast<unsigned char*>(part->segment.shmaddr);
    } else {
        local.resize(size);
        data = local.data();
    }
    for (int y = 0; y < height; ++y) {
        Composer::windowRow(shown, y, width, reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
    }

    Pixmap pixmap = 0;
    if (part->shared) {
        pixmap = XShmCreatePixmap(x, root, reinterpret_cast<char*>(data), &part->segment, width, height, 32);
    } else {
        pixmap = XCreatePixmap(x, root, width, height, 32);
        XImage* image = XCreateImage(x, visual, 32, ZPixmap, 0, reinterpret_cast<char*>(data), width, height, 32,
                                     stride);
        // The words are in this machine's order; Xlib swaps them for a
        // server of the other.
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        GC gc = XCreateGC(x, pixmap, 0, nullptr);
        XPutImage(x, pixmap, gc, image, 0, 0, 0, 0, width, height);
        XFreeGC(x, gc);
        image->data = nullptr; // ours, not Xlib's to free
        XDestroyImage(image);
    }

    XSetWindowAttributes attributes{};
    attributes.background_pixmap = pixmap;
    attributes.border_pixel = 0;
    attributes.colormap = m_colormap;
    attributes.override_redirect = True;
    attributes.do_not_propagate_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
    part->window = XCreateWindow(x, root, shown.rect.left, shown.rect.top, width, height, 0, 32, InputOutput, visual,
                                 CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWDontPropagate,
                                 &attributes);
    XFreePixmap(x, pixmap); // the window holds it now

    if (cairo_region_t* region = GtkPixels::visibleRegion(data, stride, width, height)) {
        const int count = cairo_region_num_rectangles(region);
        std::vector<XRectangle> rectangles(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            rectangles[static_cast<size_t>(i)] =
                XRectangle{static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                           static_cast<unsigned short>(r.height)};
        }
        cairo_region_destroy(region);
        XShapeCombineRectangles(x, part->window, ShapeBounding, 0, 0, rectangles.data(), count, ShapeSet, Unsorted);
        XShapeCombineRectangles(x, part->window, ShapeInput, 0, 0, rectangles.data(), count, ShapeSet, Unsorted);
    }
    gdk_x11_display_error_trap_pop_ignored(m_display);
    m_windows.push_back(std::move(part));
    return true;
}

void GtkFirstFrame::show()
{
    Display* x = gdk_x11_display_get_xdisplay(m_display);
    gdk_x11_display_error_trap_push(m_display);
    for (const auto& part : m_windows) XMapWindow(x, part->window);
    gdk_x11_display_error_trap_pop_ignored(m_display);
    XFlush(x);
}

bool GtkFirstFrame::matches(const std::vector<ShownWindow>& shown) const
{
    size_t i = 0;
    for (const ShownWindow& s : shown) {
        if (!s.pixels) continue;
        if (i == m_windows.size() || m_windows[i]->handle != s.handle) return false;
        const RECT& r = m_windows[i]->rect;
        if (r.left != s.rect.left || r.top != s.rect.top || r.right != s.rect.right || r.bottom != s.rect.bottom) {
            return false;
        }
        ++i;
    }
    return i == m_windows.size();
}

void GtkFirstFrame::raise()
{
    Display* x = gdk_x11_display_get_xdisplay(m_display);
    gdk_x11_display_error_trap_push(m_display);
    for (const auto& part : m_windows) XRaiseWindow(x, part->window);
    gdk_x11_display_error_trap_pop_ignored(m_display);
}

std::vector<unsigned long> GtkFirstFrame::windows() const
{
    std::vector<unsigned long> ids;
    for (const auto& part : m_windows) ids.push_back(part->window);
    return ids;
}

} // namespace quarrow
