/*
 * Measures and rasterises text with Pango on Cairo. makeLayout builds each layout with fixed font
 * options, 96 dpi and the style's font, so results do not depend on the desktop's settings.
 * measure() and metrics() lay text out on one shared 1x1 scratch context. render() measures first,
 * then draws onto a padded 8-bit alpha surface and copies its bytes out as a coverage Mask.
 */
#include "host/TextRenderer.h"

#include "win32/Utf8.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cassert>
#include <memory>

namespace quarrow {

namespace {

// unique_ptr deleters that drop the layout's GObject reference and destroy the Cairo context and
// surface.
struct LayoutDeleter {
    void operator()(PangoLayout* p) const { g_object_unref(p); }
};
struct CairoDeleter {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
};

// A layout on `cr` with the style's font and the deterministic options.
std::unique_ptr<PangoLayout, LayoutDeleter> makeLayout(cairo_t* cr, const TextStyle& style, const std::string& text)
{
    std::unique_ptr<PangoLayout, LayoutDeleter> layout(pango_cairo_create_layout(cr));
    cairo_font_options_t* options = cairo_font_options_create();
    // Grey antialiasing with no hinting and unhinted metrics. Glyph shapes and advances then
    // follow the outlines and are not fitted to the pixel grid.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 96.0);
    // The layout caches its context's settings and only picks up the new ones after this call.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, TextRenderer::familyFor(style.face).c_str());
    // The absolute size is in Pango units, which are pixels times PANGO_SCALE. A pixel height of 0
    // or less becomes 1 pixel.
    pango_font_description_set_absolute_size(desc, std::max(style.pixelHeight, 1) * PANGO_SCALE);
    // Clamped into Pango's weight range, so a weight of 0 becomes 100.
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(style.weight, 100, 1000)));
    pango_font_description_set_style(desc, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
    if (style.underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout.get(), attrs);
        // The layout keeps its own reference to the list, so this one can be dropped.
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

// A scratch context for measuring.
cairo_t* measuringContext()
{
    // Made on the first call and kept for the life of the process. Measuring needs a context but
    // no real pixels.
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

} // namespace

std::string TextRenderer::familyFor(const std::u16string& face)
{
    // The empty name and these platform face names all resolve to one CJK family. Any other name
    // is passed through in UTF-8.
    static const char16_t* const platformFaces[] = {
        u"", u"MS Shell Dlg", u"MS Shell Dlg 2", u"MS Sans Serif", u"Tahoma", u"Segoe UI", u"System",
        u"Microsoft Sans Serif", u"SimSun", u"宋体", u"NSimSun", u"新宋体", u"Microsoft YaHei", u"微软雅黑",
        u"SimHei", u"黑体", u"Arial"};
    for (const char16_t* known : platformFaces) {
        if (face == known) return "Noto Sans CJK SC";
    }
    return Utf16ToUtf8(face);
}

SIZE TextRenderer::measure(const TextStyle& style, const std::u16string& text)
{
    auto layout = makeLayout(measuringContext(), style, Utf16ToUtf8(text));
    PangoRectangle logical;
    // Only the logical box (line height and advances) is used. The ink box is ignored.
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return SIZE{logical.width, logical.height};
}

void TextRenderer::metrics(const TextStyle& style, int& ascent, int& descent)
{
    auto layout = makeLayout(measuringContext(), style, "Xg");
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    // The baseline is in Pango units and is turned into pixels. Descent is the rest of the logical
    // height.
    ascent = PANGO_PIXELS(pango_layout_get_baseline(layout.get()));
    descent = logical.height - ascent;
}

TextRenderer::Mask TextRenderer::render(const TextStyle& style, const std::u16string& text)
{
    const std::string bytes = Utf16ToUtf8(text);
    const SIZE size = measure(style, text);
    Mask mask;
    // Leaves room for ink that spills outside the logical box. Example: pixel height 16 gives a
    // pad of 4, so the mask is 8 pixels wider and taller than the text.
    mask.pad = std::max(2, style.pixelHeight / 4);
    mask.width = size.cx + 2 * mask.pad;
    mask.height = size.cy + 2 * mask.pad;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height));
    // Without a single font on the machine pango measures nonsense, and no
    // surface that size can be made: there is nothing to draw.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return Mask{};
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    auto layout = makeLayout(cr.get(), style, bytes);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    // On an A8 surface only alpha is stored, so each mask byte is the glyph coverage from 0 to
    // 255.
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    // Puts the logical box's top-left corner at (pad, pad), even when its origin is not at zero.
    cairo_move_to(cr.get(), mask.pad - logical.x, mask.pad - logical.y);
    pango_cairo_show_layout(cr.get(), layout.get());
    // Pending drawing must reach the memory before its bytes are read directly.
    cairo_surface_flush(surface.get());
    mask.stride = cairo_image_surface_get_stride(surface.get());
    const BYTE* data = cairo_image_surface_get_data(surface.get());
    // The surface is destroyed on return, so its rows, padding included, are copied into the mask.
    mask.bytes.assign(data, data + static_cast<size_t>(mask.stride) * mask.height);
    return mask;
}

} // namespace quarrow
