#include "host/gtk/GtkAccessible.h"

#include "host/Accessibility.h"
#include "host/Host.h"
#include "host/gtk/GtkBackend.h"
#include "host/gtk/GtkWorkarounds.h"
#include "win32/Utf8.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// One window of the window system as an ATK object.

struct QuarrowWindowObject {
    AtkObject parent;
    quarrow::GtkAccessible* owner;
    HWND window;
    std::string name; // kept for the bridge, which borrows it
};
struct QuarrowWindowObjectClass {
    AtkObjectClass parent;
};

// The accessible object of a native window's layer widget.
struct QuarrowLayerObject {
    GtkWidgetAccessible parent;
};
struct QuarrowLayerObjectClass {
    GtkWidgetAccessibleClass parent;
};

// The layer widget: no window, no size, nothing drawn.
struct QuarrowLayer {
    GtkWidget parent;
    quarrow::GtkAccessible* owner;
    HWND root;
};
struct QuarrowLayerClass {
    GtkWidgetClass parent;
};

namespace {

using quarrow::Accessibility;

void windowObjectActionInit(AtkActionIface* iface);
void windowObjectComponentInit(AtkComponentIface* iface);

G_DEFINE_TYPE_WITH_CODE(QuarrowWindowObject, quarrow_window_object, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, windowObjectActionInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, windowObjectComponentInit))
G_DEFINE_TYPE(QuarrowLayerObject, quarrow_layer_object, GTK_TYPE_WIDGET_ACCESSIBLE)
G_DEFINE_TYPE(QuarrowLayer, quarrow_layer, GTK_TYPE_WIDGET)

QuarrowWindowObject* self(AtkObject* object) { return reinterpret_cast<QuarrowWindowObject*>(object); }

// The window system's view of the object's window, or nothing when the
// window (or the backend's window system) is gone.
struct Seen {
    quarrow::Host* host = nullptr;
    HWND window = nullptr;
    bool live() const { return host && host->window(window); }
};

Seen seen(QuarrowWindowObject* o)
{
    Seen s;
    if (!o->owner) return s;
    s.host = o->owner->backend().host();
    s.window = o->window;
    return s;
}

AtkRole atkRole(Accessibility::Role role)
{
    switch (role) {
    case Accessibility::Role::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case Accessibility::Role::CheckBox:
        return ATK_ROLE_CHECK_BOX;
    case Accessibility::Role::RadioButton:
        return ATK_ROLE_RADIO_BUTTON;
    case Accessibility::Role::Label:
        return ATK_ROLE_LABEL;
    case Accessibility::Role::Dialog:
        return ATK_ROLE_DIALOG;
    case Accessibility::Role::Panel:
        break;
    }
    return ATK_ROLE_PANEL;
}

std::vector<HWND> childrenOf(QuarrowWindowObject* o)
{
    const Seen s = seen(o);
    if (!s.live()) return {};
    return Accessibility(*s.host).children(s.window);
}

const gchar* objectName(AtkObject* object)
{
    QuarrowWindowObject* o = self(object);
    const Seen s = seen(o);
    if (!s.live()) return "";
    o->name = quarrow::Utf16ToUtf8(Accessibility(*s.host).describe(s.window).name);
    return o->name.c_str();
}

AtkRole objectRole(AtkObject* object)
{
    const Seen s = seen(self(object));
    if (!s.live()) return ATK_ROLE_PANEL;
    return atkRole(Accessibility(*s.host).describe(s.window).role);
}

gint objectChildCount(AtkObject* object) { return static_cast<gint>(childrenOf(self(object)).size()); }

AtkObject* objectChild(AtkObject* object, gint index)
{
    QuarrowWindowObject* o = self(object);
    const std::vector<HWND> children = childrenOf(o);
    if (index < 0 || static_cast<size_t>(index) >= children.size() || !o->owner) return nullptr;
    AtkObject* child = o->owner->object(children[static_cast<size_t>(index)], object);
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint objectIndex(AtkObject* object)
{
    AtkObject* parent = atk_object_get_parent(object);
    if (!parent) return -1;
    const gint n = atk_object_get_n_accessible_children(parent);
    for (gint i = 0; i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(parent, i);
        if (child) g_object_unref(child);
        if (child == object) return i;
    }
    return -1;
}

AtkStateSet* objectStates(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    const Seen s = seen(self(object));
    if (!s.live()) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    const Accessibility::Description d = Accessibility(*s.host).describe(s.window);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if (d.enabled) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (d.focusable) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (d.focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    return states;
}

void quarrow_window_object_init(QuarrowWindowObject* o)
{
    o->owner = nullptr;
    o->window = nullptr;
    new (&o->name) std::string();
}

void objectFinalize(GObject* object)
{
    self(ATK_OBJECT(object))->name.~basic_string();
    G_OBJECT_CLASS(quarrow_window_object_parent_class)->finalize(object);
}

void quarrow_window_object_class_init(QuarrowWindowObjectClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = objectFinalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = objectName;
    atk->get_role = objectRole;
    atk->get_n_children = objectChildCount;
    atk->ref_child = objectChild;
    atk->get_index_in_parent = objectIndex;
    atk->ref_state_set = objectStates;
}

// AtkAction: one action, press, on windows that can be pressed.
gint actionCount(AtkAction* action)
{
    const Seen s = seen(self(ATK_OBJECT(action)));
    return s.live() && Accessibility(*s.host).describe(s.window).pressable ? 1 : 0;
}

gboolean actionDo(AtkAction* action, gint index)
{
    const Seen s = seen(self(ATK_OBJECT(action)));
    return index == 0 && s.live() && Accessibility(*s.host).press(s.window);
}

const gchar* actionName(AtkAction* action, gint index) { return index == 0 && actionCount(action) ? "press" : nullptr; }

void windowObjectActionInit(AtkActionIface* iface)
{
    iface->get_n_actions = actionCount;
    iface->do_action = actionDo;
    iface->get_name = actionName;
}

// AtkComponent: where the window is on the screen.
void componentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type)
{
    const Seen s = seen(self(ATK_OBJECT(component)));
    RECT r{0, 0, 0, 0};
    if (s.live()) r = Accessibility(*s.host).describe(s.window).screen;
    int left = r.left, top = r.top;
    if (type == ATK_XY_WINDOW && s.live()) {
        // Relative to the native window that shows it.
        quarrow::Window* w = s.host->window(s.window);
        const HWND topLevel = s.host->topLevelOf(*w).handle;
        const quarrow::NativeWindow* shown = self(ATK_OBJECT(component))->owner->backend().plan().showing(topLevel);
        const HWND root = shown ? shown->root : topLevel;
        if (quarrow::Window* r = root ? s.host->window(root) : nullptr) {
            left -= r->rect.left;
            top -= r->rect.top;
        }
    }
    if (x) *x = left;
    if (y) *y = top;
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
}

void windowObjectComponentInit(AtkComponentIface* iface) { iface->get_extents = componentExtents; }

// ---------------------------------------------------------------------------
// The layer's accessible object: the windows that its native window shows.

std::vector<HWND> layerChildren(AtkObject* object, QuarrowLayer** layerOut)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    auto* layer = widget ? reinterpret_cast<QuarrowLayer*>(widget) : nullptr;
    if (layerOut) *layerOut = layer;
    if (!layer || !layer->owner) return {};
    quarrow::GtkBackend& backend = layer->owner->backend();
    quarrow::Host* host = backend.host();
    if (!host || !host->window(layer->root)) return {};
    Accessibility accessibility(*host);
    std::vector<HWND> out = accessibility.children(layer->root);
    // The other top-level windows that its native window shows, bottom
    // first.
    const quarrow::NativeWindow* shown = backend.plan().showing(layer->root);
    if (shown && shown->root == layer->root) {
        for (HWND h : shown->windows) {
            if (h != layer->root && accessibility.exposed(h)) out.push_back(h);
        }
    }
    return out;
}

gint layerChildCount(AtkObject* object) { return static_cast<gint>(layerChildren(object, nullptr).size()); }

AtkObject* layerChild(AtkObject* object, gint index)
{
    QuarrowLayer* layer = nullptr;
    const std::vector<HWND> children = layerChildren(object, &layer);
    if (index < 0 || static_cast<size_t>(index) >= children.size() || !layer || !layer->owner) return nullptr;
    AtkObject* child = layer->owner->object(children[static_cast<size_t>(index)], object);
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

AtkRole layerRole(AtkObject*) { return ATK_ROLE_FILLER; }

void quarrow_layer_object_init(QuarrowLayerObject*) {}

void quarrow_layer_object_class_init(QuarrowLayerObjectClass* klass)
{
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = layerChildCount;
    atk->ref_child = layerChild;
    atk->get_role = layerRole;
}

void quarrow_layer_init(QuarrowLayer* layer)
{
    layer->owner = nullptr;
    layer->root = nullptr;
    gtk_widget_set_has_window(GTK_WIDGET(layer), FALSE);
}

void quarrow_layer_class_init(QuarrowLayerClass* klass)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), quarrow_layer_object_get_type());
}

} // namespace

namespace quarrow {

GtkAccessible::~GtkAccessible()
{
    for (auto& [window, object] : m_objects) {
        self(object)->owner = nullptr;
        g_object_unref(object);
    }
    for (auto& [root, layer] : m_layers) {
        reinterpret_cast<QuarrowLayer*>(layer)->owner = nullptr;
        if (GtkWidget* parent = gtk_widget_get_parent(layer)) gtk_container_remove(GTK_CONTAINER(parent), layer);
        g_object_unref(layer);
    }
}

AtkObject* GtkAccessible::object(HWND window, AtkObject* parent)
{
    Host* host = m_backend.host();
    if (!host || !host->window(window)) return nullptr;
    auto found = m_objects.find(window);
    if (found != m_objects.end()) {
        if (parent && atk_object_get_parent(found->second) != parent) atk_object_set_parent(found->second, parent);
        return found->second;
    }
    auto* o = reinterpret_cast<QuarrowWindowObject*>(g_object_new(quarrow_window_object_get_type(), nullptr));
    o->owner = this;
    o->window = window;
    AtkObject* atk = ATK_OBJECT(o);
    atk_object_initialize(atk, nullptr);
    if (parent) atk_object_set_parent(atk, parent);
    m_objects[window] = atk;
    return atk;
}

void GtkAccessible::update()
{
    Host* host = m_backend.host();
    if (!host) return;
    // A layer in the container of every native window.
    std::map<HWND, GtkWidget*> layers;
    for (const NativeWindow& shown : m_backend.plan().windows()) {
        const HWND root = shown.root;
        GtkWidget* container = m_backend.container(root);
        if (!container) continue;
        auto found = m_layers.find(root);
        GtkWidget* layer = found == m_layers.end() ? nullptr : found->second;
        if (layer && gtk_widget_get_parent(layer) != container) {
            if (GtkWidget* parent = gtk_widget_get_parent(layer)) gtk_container_remove(GTK_CONTAINER(parent), layer);
            layer = nullptr;
        }
        if (!layer) {
            layer = GTK_WIDGET(g_object_new(quarrow_layer_get_type(), nullptr));
            g_object_ref_sink(layer);
            reinterpret_cast<QuarrowLayer*>(layer)->owner = this;
            reinterpret_cast<QuarrowLayer*>(layer)->root = root;
            GtkWorkarounds::keepInputShape(layer);
            gtk_fixed_put(GTK_FIXED(container), layer, 0, 0);
            gtk_widget_show(layer);
        } else {
            m_layers.erase(found);
        }
        layers[root] = layer;
    }
    for (auto& [root, layer] : m_layers) {
        reinterpret_cast<QuarrowLayer*>(layer)->owner = nullptr;
        if (GtkWidget* parent = gtk_widget_get_parent(layer)) gtk_container_remove(GTK_CONTAINER(parent), layer);
        g_object_unref(layer);
    }
    m_layers.swap(layers);

    // Objects of windows that are gone.
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (host->window(it->first)) {
            ++it;
            continue;
        }
        self(it->second)->owner = nullptr;
        atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(it->second);
        it = m_objects.erase(it);
    }

    // The keyboard focus, for screen readers that follow it.
    const HWND focused = host->focus();
    if (focused != m_focused) {
        auto before = m_objects.find(m_focused);
        if (before != m_objects.end()) atk_object_notify_state_change(before->second, ATK_STATE_FOCUSED, FALSE);
        m_focused = focused;
        auto now = m_objects.find(focused);
        if (now != m_objects.end()) atk_object_notify_state_change(now->second, ATK_STATE_FOCUSED, TRUE);
    }
}

} // namespace quarrow
