// Device contexts, selection, deletion and the objects' descriptions.
#include <cstring>

#include "platform/linux/gdi/device_context.h"
#include "platform/linux/gdi/font.h"
#include "platform/linux/gdi/surface_dc.h"

using namespace platform::gdi;

namespace {

// Only memory contexts accept bitmaps. A non-stock bitmap already selected into another context is
// refused with nullptr, but reselecting it into the same context is allowed. The previous bitmap
// is never null, because the constructor selects the stock bitmap first.
HGDIOBJ select_bitmap(DeviceContext& dc, Bitmap& bitmap) {
    if (!dc.is_memory()) return nullptr;
    if (!bitmap.is_stock() && bitmap.selected_into() != nullptr && bitmap.selected_into() != &dc) return nullptr;
    return dc.select(&bitmap)->handle();
}

// A DIB with room for a DIBSECTION gets the whole section. Otherwise only the BITMAP part is
// written, and bmBits is still filled for a DIB. A buffer smaller than a BITMAP gets nothing and
// 0.
int write_bitmap(Bitmap& bitmap, int size, void* buffer) {
    BITMAP description{};
    description.bmWidth = bitmap.width();
    description.bmHeight = bitmap.height();
    description.bmWidthBytes = static_cast<LONG>(bitmap.row_bytes());
    description.bmPlanes = 1;
    description.bmBitsPixel = static_cast<WORD>(bitmap.bits_per_pixel());
    description.bmBits = bitmap.is_dib() ? bitmap.bits() : nullptr;
    if (bitmap.is_dib() && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION section{};
        section.dsBm = description;
        section.dsBmih = bitmap.header();
        std::memcpy(buffer, &section, sizeof section);
        return sizeof section;
    }
    if (size < static_cast<int>(sizeof description)) return 0;
    std::memcpy(buffer, &description, sizeof description);
    return sizeof description;
}

// The record is written only if it fits whole. The result is its byte count, or 0.
template <class T>
int write_record(T const& record, int size, void* buffer) {
    if (size < static_cast<int>(sizeof record)) return 0;
    std::memcpy(buffer, &record, sizeof record);
    return sizeof record;
}

// GetObjectW reports this size for a null buffer. Regions and contexts report 0.
int record_size(Object const& object) {
    switch (object.kind()) {
    case Kind::bitmap: return static_cast<Bitmap const&>(object).is_dib() ? sizeof(DIBSECTION) : sizeof(BITMAP);
    case Kind::brush: return sizeof(LOGBRUSH);
    case Kind::pen: return sizeof(LOGPEN);
    case Kind::font: return sizeof(LOGFONTW);
    default: return 0;
    }
}

}  // namespace

// The reference is only checked for validity. The new context depends on nothing in it, and a null
// reference is accepted.
HDC CreateCompatibleDC(HDC reference) {
    auto lock = lock_drawing();
    if (reference != nullptr && find<DeviceContext>(reference) == nullptr) return nullptr;
    return adopt<HDC>(new DeviceContext);
}

// destroy runs the context's destructor, which gives up its selections so the objects can be
// deleted afterwards.
BOOL DeleteDC(HDC dc) {
    auto lock = lock_drawing();
    DeviceContext* context = find<DeviceContext>(dc);
    if (context == nullptr) return FALSE;
    destroy(context);
    return TRUE;
}

// The result is the previous object's handle. Brush and pen slots always hold an object, since the
// constructor selects stock ones. The stock font can be null when no face was found, so the font's
// previous value is checked. A region's result is SelectClipRgn's int carried in a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto lock = lock_drawing();
    DeviceContext* context = find<DeviceContext>(dc);
    Object* selected = find_any_object(object);
    if (context == nullptr || selected == nullptr) return nullptr;
    switch (selected->kind()) {
    case Kind::bitmap: return select_bitmap(*context, static_cast<Bitmap&>(*selected));
    case Kind::brush: return context->select(static_cast<Brush*>(selected))->handle();
    case Kind::pen: return context->select(static_cast<Pen*>(selected))->handle();
    case Kind::font: {
        Font* previous = context->select(static_cast<Font*>(selected));
        return previous != nullptr ? previous->handle() : nullptr;
    }
    case Kind::region: return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    default: return nullptr;
    }
}

// Contexts must go through DeleteDC. Stock objects report success and survive. An object still
// selected into any context is refused.
BOOL DeleteObject(HGDIOBJ object) {
    auto lock = lock_drawing();
    Object* found = find_any_object(object);
    if (found == nullptr || found->kind() == Kind::dc) return FALSE;
    if (found->is_stock()) return TRUE;
    if (found->selections() > 0) return FALSE;
    destroy(found);
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    auto lock = lock_drawing();
    return stock_object(index);
}

DWORD GetObjectType(HGDIOBJ object) {
    auto lock = lock_drawing();
    Object* found = find_any_object(object);
    if (found == nullptr) return 0;
    switch (found->kind()) {
    case Kind::bitmap: return OBJ_BITMAP;
    case Kind::brush: return OBJ_BRUSH;
    case Kind::pen: return OBJ_PEN;
    case Kind::font: return OBJ_FONT;
    case Kind::region: return OBJ_REGION;
    case Kind::dc: return static_cast<DeviceContext*>(found)->is_memory() ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

// Regions and any other kind give nullptr. The font slot may also be empty.
HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
    auto lock = lock_drawing();
    DeviceContext* context = find<DeviceContext>(dc);
    if (context == nullptr) return nullptr;
    Object* current = nullptr;
    switch (kind) {
    case OBJ_BITMAP: current = context->bitmap(); break;
    case OBJ_BRUSH: current = context->brush(); break;
    case OBJ_PEN: current = context->pen(); break;
    case OBJ_FONT: current = context->font(); break;
    default: break;
    }
    return current != nullptr ? current->handle() : nullptr;
}

// A null buffer turns the call into a size query. With a buffer, a non-positive size gives 0
// before anything is written.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    auto lock = lock_drawing();
    Object* found = find_any_object(object);
    if (found == nullptr) return 0;
    if (buffer == nullptr) return record_size(*found);
    if (size <= 0) return 0;
    switch (found->kind()) {
    case Kind::bitmap: return write_bitmap(static_cast<Bitmap&>(*found), size, buffer);
    case Kind::brush: {
        auto const& brush = static_cast<Brush const&>(*found);
        // The hatch field is always 0.
        return write_record(LOGBRUSH{brush.style, brush.colour, 0}, size, buffer);
    }
    case Kind::pen: {
        auto const& pen = static_cast<Pen const&>(*found);
        // LOGPEN carries the width in the POINT's x, and y stays 0.
        return write_record(LOGPEN{static_cast<UINT>(pen.style), POINT{pen.width, 0}, pen.colour}, size, buffer);
    }
    case Kind::font: return write_record(static_cast<Font&>(*found).description(), size, buffer);
    default: return 0;
    }
}

int GetDeviceCaps(HDC dc, int index) {
    auto lock = lock_drawing();
    if (find<DeviceContext>(dc) == nullptr) return 0;
    ScreenMetrics const screen = screen_metrics();
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    // This gives millimetres as pixels / dpi * 25.4, in integer steps. For example, 480 pixels at
    // 192 dpi gives 480 * 254 / 1920 = 63.
    case HORZSIZE: return screen.width * 254 / (screen.dots_per_inch * 10);
    case VERTSIZE: return screen.height * 254 / (screen.dots_per_inch * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY: return screen.dots_per_inch;
    default: return 0;
    }
}

namespace platform::gdi {
namespace {

// Unites each rectangle into a default-constructed Area.
Area area_of(std::vector<RECT> const& rectangles) {
    Area area;
    for (RECT const& rect : rectangles) area.unite(Area::of(rect));
    return area;
}

}  // namespace

// Only a pointer is stored, so the caller must keep the surface alive while the context draws on
// it.
HDC create_surface_dc(PixelSurface& surface, POINT origin, std::vector<RECT> const& visible) {
    auto lock = lock_drawing();
    auto* dc = new DeviceContext;
    dc->set_target(&surface, origin, area_of(visible));
    return adopt<HDC>(dc);
}

// The context shares ownership of the surface until it is deleted or retargeted.
HDC create_surface_dc(std::shared_ptr<PixelSurface> surface, POINT origin, std::vector<RECT> const& visible) {
    auto lock = lock_drawing();
    auto* dc = new DeviceContext;
    dc->set_target(std::move(surface), origin, area_of(visible));
    return adopt<HDC>(dc);
}

BOOL retarget_surface_dc(HDC dc, PixelSurface& surface, POINT origin, std::vector<RECT> const& visible) {
    auto lock = lock_drawing();
    DeviceContext* context = find<DeviceContext>(dc);
    // Memory contexts draw on their bitmap and cannot be given a surface.
    if (context == nullptr || context->is_memory()) return FALSE;
    context->set_target(&surface, origin, area_of(visible));
    return TRUE;
}

}  // namespace platform::gdi
