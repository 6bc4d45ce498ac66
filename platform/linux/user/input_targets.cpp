#include "platform/linux/user/input_targets.h"

#include <cstdlib>

#include "platform/linux/user/input_state.h"
#include "platform/linux/user/window_tree.h"

namespace platform::detail {
namespace {

LPARAM pack_point(LONG x, LONG y) {
    return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | static_cast<DWORD>(x & 0xFFFF));
}

bool lies_in(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// A window of this process that is there and not being destroyed, or null.
HWND present(HWND window) {
    auto const facts = window ? window_facts(window) : std::nullopt;
    return facts && !facts->destroying ? window : nullptr;
}

// Where the window's client area starts on the screen.
POINT client_origin(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    auto const facts = window_facts(window);
    return POINT{rect.left + (facts ? facts->client.left : 0), rect.top + (facts ? facts->client.top : 0)};
}

bool is_shown(HWND window) { return present(window) && is_window_shown(window); }

bool shown_under(HWND top_level, POINT point) {
    RECT rect{};
    return present(top_level) && is_window_shown(top_level) && GetWindowRect(top_level, &rect) && lies_in(rect, point);
}

// The thread's top-level window under the point: the one the screen aimed at while it is
// still there, else the thread's front one there, else the aimed one all the same (the
// screen gave it a point off it, which a capture or a press does); null when it is gone too.
HWND top_level_under(DWORD thread_id, HWND aimed, POINT point) {
    if (shown_under(aimed, point)) return aimed;
    for (HWND top : top_level_windows()) {
        if (window_thread(top) == thread_id && shown_under(top, point)) return top;
    }
    return present(aimed);
}

}  // namespace

bool is_disabled(HWND window) {
    auto const facts = window_facts(window);
    return !facts || (facts->style & WS_DISABLED) != 0;
}

HWND window_under(HWND top_level, POINT point) {
    HWND found = top_level;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (HWND child : child_windows(found)) {
            RECT rect{};
            if (!is_window_shown(child) || !GetWindowRect(child, &rect) || !lies_in(rect, point)) continue;
            found = child;
            deeper = true;
            break;
        }
    }
    return found;
}

StylusAim StylusTrack::aim(DWORD thread_id, const MSG& aimed, bool on_window) const {
    StylusAim aim{aimed, false};
    MSG& message = aim.message;
    POINT const point = aimed.pt;
    bool const press = aimed.message == WM_LBUTTONDOWN;
    // Made on a window that is gone or hidden since: never for what lay beneath it.
    bool const made_on_gone_window = on_window && !is_shown(aimed.hwnd);
    if (press ? made_on_gone_window : press_dropped_) {
        message.hwnd = nullptr;
        return aim;
    }
    HWND target = present(input_state().capture(thread_id));
    aim.captured = target != nullptr;
    if (!target && !press) target = present(owner_);
    if (!target && !made_on_gone_window) {
        HWND const top = top_level_under(thread_id, aimed.hwnd, point);
        target = top ? window_under(top, point) : nullptr;
    }
    if (!target || is_disabled(target)) {
        message.hwnd = nullptr;
        return aim;
    }
    message.hwnd = target;
    POINT const origin = client_origin(target);
    message.lParam = pack_point(point.x - origin.x, point.y - origin.y);
    if (press && is_double_tap(target, aimed)) message.message = WM_LBUTTONDBLCLK;
    return aim;
}

bool StylusTrack::is_double_tap(HWND target, const MSG& press) const {
    if (target != last_tap_ || press.time - last_tap_time_ > double_tap_time_ms) return false;
    if (std::abs(press.pt.x - last_tap_point_.x) > double_tap_distance ||
        std::abs(press.pt.y - last_tap_point_.y) > double_tap_distance)
        return false;
    auto const facts = window_facts(target);
    return facts && facts->window_class && (facts->window_class->style & CS_DBLCLKS);
}

void StylusTrack::taken(const StylusAim& aim) {
    MSG const& message = aim.message;
    switch (message.message) {
    case WM_LBUTTONDOWN:
        owner_ = aim.captured ? nullptr : message.hwnd;
        press_dropped_ = message.hwnd == nullptr;
        last_tap_ = message.hwnd;
        last_tap_time_ = message.time;
        last_tap_point_ = message.pt;
        break;
    case WM_LBUTTONDBLCLK:
        owner_ = aim.captured ? nullptr : message.hwnd;
        press_dropped_ = false;
        last_tap_ = nullptr;
        break;
    case WM_LBUTTONUP:
        owner_ = nullptr;
        press_dropped_ = false;
        break;
    default: break;
    }
}

void StylusTrack::forget_window(HWND window) {
    if (owner_ == window) owner_ = nullptr;
    if (last_tap_ == window) last_tap_ = nullptr;
}

HWND key_window(DWORD thread_id, HWND aimed) {
    HWND target = present(input_state().focus(thread_id));
    if (!target) target = present(aimed);
    return target && !is_disabled(target) ? target : nullptr;
}

}  // namespace platform::detail
