// Update regions and the device context of a paint.
#include "platform/linux/user/painting.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/linux/gdi/surface_dc.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/paint_copy.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/linux/user/window_tree.h"

using namespace platform::detail;

namespace {

// Sets the error and gives FALSE, for one-line failures.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A local handle whose facts can still be read.
bool is_own_window(HWND window) { return is_local_window(window) && window_facts(window); }

POINT screen_origin_of_client(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    auto const facts = window_facts(window);
    // Screen coordinates. Without facts it is the window rectangle's own corner.
    return POINT{rect.left + (facts ? facts->client.left : 0), rect.top + (facts ? facts->client.top : 0)};
}

// The window's own surface, or the nearest one of the windows it lies in, and where the
// window's client area starts on it.
std::shared_ptr<platform::gdi::PixelSurface> surface_for(HWND window, POINT& origin) {
    // Climbs through parents while the window is a child. A top-level window without a surface
    // ends the climb with null. The origin is the client's screen origin less the holder's window
    // corner: a holder at (100,50) with the client at (110,80) gives (10,30).
    for (HWND holder = window; holder;) {
        if (auto surface = window_surface(holder)) {
            POINT const client = screen_origin_of_client(window);
            RECT holder_rect{};
            GetWindowRect(holder, &holder_rect);
            origin = POINT{client.x - holder_rect.left, client.y - holder_rect.top};
            return surface;
        }
        auto const facts = window_facts(holder);
        holder = facts && facts->is_child() ? facts->parent : nullptr;
    }
    return nullptr;
}

// What of the client area (client coordinates) the window may draw on: not outside its
// parents' client areas, not under its siblings above it, and not under its own shown
// children when it has WS_CLIPCHILDREN.
platform::gdi::Area drawable_area(HWND window) {
    using platform::gdi::Area;
    RECT client{};
    GetClientRect(window, &client);
    Area area = Area::of(client);
    POINT const origin = screen_origin_of_client(window);
    // The rectangle of each shown window is moved into this window's client coordinates and
    // removed from the area. A hidden window, or one whose rectangle cannot be read, removes
    // nothing.
    auto const cut = [&](HWND other) {
        RECT rect{};
        if (!is_window_shown(other) || !GetWindowRect(other, &rect)) return;
        area.subtract(Area::of(RECT{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                                    rect.bottom - origin.y}));
    };
    auto const facts = window_facts(window);
    if (facts && (facts->style & WS_CLIPCHILDREN)) {
        for (HWND child : child_windows(window)) cut(child);
    }
    // At each level up, the siblings listed before `below` in child_windows are cut away. The area
    // is then kept within the parent's client area, measured from this window's client origin. The
    // climb stops at a window that is not a child.
    for (HWND below = window; below;) {
        auto const below_facts = window_facts(below);
        if (!below_facts || !below_facts->is_child()) break;
        HWND const parent = below_facts->parent;
        for (HWND sibling : child_windows(parent)) {
            if (sibling == below) break;
            cut(sibling);
        }
        RECT parent_client{};
        GetClientRect(parent, &parent_client);
        POINT const parent_origin = screen_origin_of_client(parent);
        // The client rectangle starts at (0,0), so its right and bottom are its width and height.
        area.intersect(Area::of(RECT{parent_origin.x - origin.x, parent_origin.y - origin.y,
                                     parent_origin.x - origin.x + parent_client.right,
                                     parent_origin.y - origin.y + parent_client.bottom}));
        below = parent;
    }
    return area;
}

// Shifts each box of the area by `by`, here from client coordinates to surface coordinates.
std::vector<RECT> moved_boxes(const platform::gdi::Area& area, POINT by) {
    int count = 0;
    auto const* const boxes = area.boxes(&count);
    std::vector<RECT> moved;
    for (int i = 0; i < count; ++i) {
        moved.push_back(RECT{boxes[i].x1 + by.x, boxes[i].y1 + by.y, boxes[i].x2 + by.x, boxes[i].y2 + by.y});
    }
    return moved;
}

// Clamps each rectangle to the surface and drops any that end up empty.
std::vector<RECT> inside(const std::vector<RECT>& rects, const platform::gdi::PixelSurface& surface) {
    std::vector<RECT> kept;
    for (auto const& rect : rects) {
        RECT const cut{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
                       std::min<LONG>(rect.right, surface.width()), std::min<LONG>(rect.bottom, surface.height())};
        if (cut.left < cut.right && cut.top < cut.bottom) kept.push_back(cut);
    }
    return kept;
}

// Maps a paint's context to its copy. BeginPaint and EndPaint may run on different threads for
// different windows, so the map is locked.
std::mutex paint_copies_lock;
std::map<HDC, std::unique_ptr<PaintCopy>>& paint_copies() {
    static auto* const copies = new std::map<HDC, std::unique_ptr<PaintCopy>>;  // lives to the process end
    return *copies;
}

// Ownership passes to the caller. Null for a context with no copy, such as an empty paint or a
// memory context.
std::unique_ptr<PaintCopy> take_paint_copy(HDC dc) {
    std::lock_guard guard(paint_copies_lock);
    auto const found = paint_copies().find(dc);
    if (found == paint_copies().end()) return nullptr;
    auto copy = std::move(found->second);
    paint_copies().erase(found);
    return copy;
}

// A paint's context draws on a copy of what it covers (see PaintCopy). Like every context on
// a window's surface, one that covers nothing holds the surface, which the window may lose
// before the context is deleted.
HDC surface_paint_dc(const std::shared_ptr<platform::gdi::PixelSurface>& surface, POINT origin,
                     const platform::gdi::Area& area) {
    auto copy = std::make_unique<PaintCopy>(surface, inside(moved_boxes(area, origin), *surface));
    // With nothing visible, the context goes on the surface itself with no visible rectangles and
    // no copy is recorded, so EndPaint has nothing to put back.
    if (copy->empty()) return platform::gdi::create_surface_dc(surface, origin, {});
    POINT const at = copy->at();
    // The client origin is given in the copy's coordinates: an origin of (10,30) with the copy at
    // (12,35) gives (-2,-5).
    HDC const dc = platform::gdi::create_surface_dc(*copy, POINT{origin.x - at.x, origin.y - at.y}, copy->visible_here());
    // On failure the copy is dropped with the unique_ptr.
    if (!dc) return nullptr;
    std::lock_guard guard(paint_copies_lock);
    paint_copies()[dc] = std::move(copy);
    return dc;
}

// Until the screen gives the window a surface, a paint draws on a memory context whose clip
// is the region being painted.
HDC memory_paint_dc(const platform::gdi::Area& area) {
    // The clip starts empty, each box is ORed into it, and it is deleted after selection;
    // SelectClipRgn keeps its own copy of the region.
    HDC const dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    HRGN const clip = CreateRectRgn(0, 0, 0, 0);
    int count = 0;
    auto const* const boxes = area.boxes(&count);
    for (int i = 0; i < count; ++i) {
        HRGN const box = CreateRectRgn(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
        CombineRgn(clip, clip, box, RGN_OR);
        DeleteObject(box);
    }
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    return dc;
}

}  // namespace

namespace platform::detail {

// Returns 1 only when the class brush filled the client area, and 0 when there are no facts, no
// context or no brush. WM_ERASEBKGND reads a nonzero result as erased.
LRESULT erase_background(HWND window, HDC dc) {
    auto const facts = window_facts(window);
    if (!facts || !dc || !facts->window_class->background) return 0;
    RECT client{};
    GetClientRect(window, &client);
    return FillRect(dc, &client, facts->window_class->background) ? 1 : 0;
}

}  // namespace platform::detail

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (!window) {
        // A null window invalidates each local top-level window whole, ignoring each result.
        for (HWND top : top_level_windows()) InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    if (!is_local_window(window) || !invalidate_window(window, rect, erase != FALSE)) {
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    }
    // Wakes the window's thread so that its next retrieval makes the paint.
    wake_window_thread(window);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    if (!is_local_window(window) || !validate_window(window, rect)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

// The erase argument is ignored. The bounds are stored even when empty, and TRUE is returned only
// when they are not empty.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    auto const bounds = is_local_window(window) ? update_bounds(window) : std::nullopt;
    if (!bounds) return fail(ERROR_INVALID_WINDOW_HANDLE);
    if (rect) *rect = *bounds;
    return bounds->right > bounds->left && bounds->bottom > bounds->top ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    RECT bounds{};
    if (!is_own_window(window)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    // WM_PAINT is sent only to a shown window with a nonempty update, and TRUE is returned either
    // way.
    if (GetUpdateRect(window, &bounds, FALSE) && is_window_shown(window)) SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint || !is_own_window(window)) {
        SetLastError(paint ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto const taken = take_update(window);
    if (!taken) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    POINT origin{};
    auto const surface = surface_for(window, origin);
    platform::gdi::Area area = taken->area;
    // With a surface the paint is kept to the drawable area; a memory context uses the whole
    // update area.
    if (surface) area.intersect(drawable_area(window));
    HDC const dc = surface ? surface_paint_dc(surface, origin, area) : memory_paint_dc(taken->area);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // rcPaint is the bounds of the whole update, not of the drawable part.
    paint->rcPaint = taken->area.bounds();
    // fErase is TRUE when WM_ERASEBKGND returns 0, leaving the erase to the paint. Erasing draws
    // into the copy, so the screen never shows it without the drawing.
    if (taken->erase) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc) return TRUE;
    // The copy is taken out before DeleteDC. It is null for memory contexts and empty paints.
    auto const copy = take_paint_copy(paint->hdc);
    DeleteDC(paint->hdc);
    POINT origin{};
    auto const surface = is_own_window(window) ? surface_for(window, origin) : nullptr;
    // A window destroyed during its paint, or made a child or given a new surface, keeps
    // nothing of it: the copy is of pixels the window no longer shows there.
    bool const same_surface = copy && copy->surface() == surface;
    bool const changed = same_surface && copy->put_back();
    // What the screen shows changes only when the paint changed a pixel of the surface it shows.
    if (surface && (changed || !copy || !same_surface)) {
        RECT const& painted = paint->rcPaint;
        present_screen_window(top_level_of(window), {RECT{painted.left + origin.x, painted.top + origin.y,
                                                          painted.right + origin.x, painted.bottom + origin.y}});
    }
    return TRUE;
}

HDC GetDC(HWND window) {
    // A null window gives a memory context tied to no window.
    if (!window) return CreateCompatibleDC(nullptr);
    if (!is_own_window(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    POINT origin{};
    auto const surface = surface_for(window, origin);
    if (!surface) {
        RECT client{};
        GetClientRect(window, &client);
        // Before a surface exists, the context is clipped to the client area.
        return memory_paint_dc(platform::gdi::Area::of(client));
    }
    // Draws straight on the surface, with no copy, limited to the drawable area in surface
    // coordinates.
    return platform::gdi::create_surface_dc(surface, origin, moved_boxes(drawable_area(window), origin));
}

int ReleaseDC(HWND window, HDC dc) {
    // A null context gives 0. Which pixels changed is not tracked, so the whole client area is
    // shown on the screen again.
    if (!dc) return 0;
    DeleteDC(dc);
    POINT origin{};
    if (window && is_own_window(window) && surface_for(window, origin)) {
        RECT client{};
        GetClientRect(window, &client);
        present_screen_window(top_level_of(window), {RECT{origin.x, origin.y, origin.x + client.right,
                                                          origin.y + client.bottom}});
    }
    return 1;
}
