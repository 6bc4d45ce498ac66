/*
 * Ties each form window to its FormImpl by replacing the window procedure and keeping a
 * process-wide map from window to impl, so every message reaches on_message before the previous
 * procedure. on_message turns window messages into form calls: size, activation, keys, stylus,
 * wheel, timers, IME text and copied data. Painting collects a dirty rectangle through
 * invalidate(), then redraws it into a cached back buffer, or straight onto the window when the
 * Flicker registry value is set. The free functions run the message loops that end on
 * WM_END_MODAL, map virtual keys to the skin's key codes, and compute the work area.
 */
#include "skin/forms/form_impl.h"

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/application.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/gdi.h"
#include "platform/datetime.h"
#include "platform/kernel.h"
#include "skin/gfx/canvas.h"
#include "skin/controls/control.h"
#include "skin/forms/form.h"
#include "skin/controls/button_impl_soft_keys.h"
#include "skin/controls/handle_text.h"
#include "skin/menus/menu_manager_impl.h"
#include "skin/menus/menu_manager_impl_smartphone.h"
#include "skin/gfx/platform_pictures.h"
#include "skin/forms/shell_calls.h"
#include "skin/lookup/skin_work_area.h"

namespace skinner {

namespace {

constexpr UINT cyan = RGB(0, 255, 255);
constexpr COLORREF magenta = RGB(255, 0, 255);
constexpr WPARAM spi_setworkarea = 47;
constexpr WPARAM settings_changed_full_screen = 224;
constexpr WPARAM settings_changed_work_area = 0x3002;
constexpr LPARAM gcs_resultstr = 0x800;
constexpr WPARAM size_minimized = 1;

// Null when no application object exists; window class registration and window creation then use a
// null instance.
HINSTANCE program_instance() {
    os::Application* const application = os::Application::instance();
    return application ? application->get_instance_handle() : nullptr;
}

// The form windows and the procedures they had before the form took them over.
struct Subclassed {
    // Set to null when the FormImpl is destroyed before its window, so later messages go only to
    // the previous procedure.
    FormImpl* impl;
    WNDPROC previous;
};
// A function-local static, so the map exists on first use from any constructor or message.
std::map<HWND, Subclassed>& subclassed() {
    static std::map<HWND, Subclassed> windows;
    return windows;
}

// The form window's own messages (WM_USER up to the registered ones) end loops, type keys,
// lay the form out or carry addresses: only this process sends and posts them.
bool is_refused_from_other_process(UINT message) {
    // Covers the values from WM_USER up to the start of registered message numbers. Such a message
    // from another process is answered with 0 before any lookup.
    return message >= WM_USER && message < 0xC000 && platform::message_from_other_process();
}

LRESULT form_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_refused_from_other_process(message)) return 0;
    auto const found = subclassed().find(window);
    if (found == subclassed().end()) return DefWindowProcW(window, message, wparam, lparam);
    // The entry is copied before WM_NCDESTROY erases it, because the window's last message still
    // needs the impl and the previous procedure.
    Subclassed const entry = found->second;
    if (message == WM_NCDESTROY) subclassed().erase(found);
    bool handled = false;
    LRESULT result = 0;
    // A null impl means the FormImpl is gone, so the message goes straight to the previous
    // procedure.
    if (entry.impl) result = entry.impl->on_message(message, wparam, lparam, handled);
    if (handled) return result;
    return CallWindowProcW(entry.previous, window, message, wparam, lparam);
}

Point point_of(LPARAM lparam) {
    // Sign-extends each 16-bit half, so points left of or above the window stay negative; for
    // example, a low word of 0xFFF6 gives x = -10.
    return {static_cast<std::int16_t>(lparam & 0xFFFF), static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
}

// The key and its character for the form window, sent after a key down or a character.
void send_key_and_char(const MSG& message) {
    // Takes the next queued WM_CHAR, which TranslateMessage queued for this key down, so the form
    // gets the key and its character in one message. Control characters below 32 are passed as 0.
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        MSG next{};
        WPARAM character = 0;
        if (PeekMessageW(&next, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) character = next.wParam;
        if (character < 32) character = 0;
        SendMessageW(message.hwnd, WM_KEY_AND_CHAR, message.wParam, static_cast<LPARAM>(character));
    } else if (message.message == WM_CHAR) {
        // A lone WM_CHAR sends its own code as the key as well.
        WPARAM const character = message.wParam < 32 ? 0 : message.wParam;
        SendMessageW(message.hwnd, WM_KEY_AND_CHAR, message.wParam, static_cast<LPARAM>(character));
    }
}

std::u16string window_title(HWND window) {
    char16_t text[256] = {};
    // Titles longer than 255 units are cut. A failed read gives a negative or zero length, and so
    // an empty string.
    int const length = GetWindowTextW(window, text, 256);
    return std::u16string(text, static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

std::u16string form_class_name() {
    if (os::Application* const application = os::Application::instance()) {
        return application->get_window_class_name();
    }
    return u"SkinnerClass_";
}

void FormImpl::register_class() {
    // Called by every constructor. Registering a class that already exists fails, and the result
    // is not checked, so later calls change nothing.
    static std::u16string name;
    name = form_class_name();
    WNDCLASSW window_class{};
    window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // Messages sent during CreateWindowExW go to this default procedure; adopt() swaps in
    // form_procedure only after the window exists.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = program_instance();
    window_class.lpszClassName = name.c_str();
    RegisterClassW(&window_class);
}

FormImpl::FormImpl(Form* owner, bool popup, bool visible) : popup_(popup), flicker_(read_flicker()) {
    register_class();
    // A form with an owner is a popup of the owner's window. A form without one gets a system
    // menu, except on Smartphone.
    DWORD style = WS_CLIPCHILDREN | (owner ? WS_POPUP : is_smartphone() ? 0 : WS_SYSMENU);
    if (visible) style |= WS_VISIBLE;
    std::u16string const class_name = form_class_name();
    // The task bar names the window in front: a drop-down or dialog goes by its owner's name.
    std::u16string const title = owner ? window_title(owner->get_window()) : u"Loading...";
    window_ = CreateWindowExW(0, class_name.c_str(), title.c_str(), style, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                              owner ? owner->get_window() : nullptr, nullptr, program_instance(), nullptr);
    UpdateWindow(window_);
    adopt();
}

// Adopts a window created elsewhere; a null window is left without the form procedure.
FormImpl::FormImpl(HWND window, bool popup) : window_(window), popup_(popup), flicker_(read_flicker()) { adopt(); }

void FormImpl::adopt() {
    if (!window_) return;
    // The previous procedure is stored before the swap, so form_procedure can chain to it.
    auto const previous = reinterpret_cast<WNDPROC>(GetWindowLongW(window_, GWL_WNDPROC));
    subclassed()[window_] = {this, previous};
    SetWindowLongW(window_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&form_procedure));
}

// The map entry is only nulled, not erased: DestroyWindow still routes WM_NCDESTROY through
// form_procedure, which erases the entry and chains to the previous procedure.
FormImpl::~FormImpl() {
    auto const found = subclassed().find(window_);
    if (found != subclassed().end()) found->second.impl = nullptr;
    if (window_) DestroyWindow(window_);
    if (back_buffer_) DeleteObject(back_buffer_);
}

// A disabled form has a modal child open, so the first enabled top-level window whose parent is
// this one is brought forward instead. If none is found, nothing changes.
void FormImpl::bring_to_front() {
    if (IsWindowEnabled(window_)) {
        SetForegroundWindow(window_);
        return;
    }
    struct Search {
        HWND parent;
        HWND found = nullptr;
    } search{window_};
    EnumWindows(
        [](HWND candidate, LPARAM parameter) -> BOOL {
            auto* const wanted = reinterpret_cast<Search*>(parameter);
            if (GetParent(candidate) != wanted->parent || !IsWindowEnabled(candidate)) return TRUE;
            wanted->found = candidate;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) SetForegroundWindow(search.found);
}

// Grows the pending dirty rectangle to the union of it and the new one; an empty pending area (0
// by 0) is simply replaced. For example, (0,0) 10x10 followed by (20,5) 5x5 gives (0,0) 25x10.
void FormImpl::invalidate(Point position, Size size) {
    if (dirty_size_.width == 0 && dirty_size_.height == 0) {
        dirty_position_ = position;
        dirty_size_ = size;
        return;
    }
    int const left = std::min(dirty_position_.x, position.x);
    int const top = std::min(dirty_position_.y, position.y);
    int const right = std::max(dirty_position_.x + dirty_size_.width, position.x + size.width);
    int const bottom = std::max(dirty_position_.y + dirty_size_.height, position.y + size.height);
    dirty_position_ = {left, top};
    dirty_size_ = {right - left, bottom - top};
}

// Marks the whole form dirty and drops the back buffer, so the next paint recreates it at the
// current size. FALSE skips erasing, which WM_ERASEBKGND would swallow anyway.
void FormImpl::reset_paint() {
    if (form_) {
        dirty_position_ = {0, 0};
        dirty_size_ = form_->get_size();
    }
    if (back_buffer_) {
        DeleteObject(back_buffer_);
        back_buffer_ = nullptr;
    }
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// Messages that leave handled false still go on to the previous procedure after this returns; only
// the cases that set it stop the chain.
LRESULT FormImpl::on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
    if (!form_) return 0;
    switch (message) {
    case WM_SIZE:
        // A minimize is skipped, so the container keeps its last size.
        if (wparam != size_minimized) {
            // The qualified call reaches the container's own set_rect without virtual dispatch,
            // sizing it to the new client area.
            form_->Container::set_rect({0, 0}, {static_cast<std::int16_t>(lparam & 0xFFFF),
                                                static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)});
            form_->reset_paint();
        }
        break;
    case WM_ACTIVATE:
        // On Smartphone an activation goes first to forward_reserved_28; when that takes it, the
        // message stops here without a layout.
        if (is_smartphone()) {
            if (wparam != 0 && form_->forward_reserved_28(wparam, lparam)) {
                handled = true;
                return 0;
            }
            break;
        }
        // The low word holds the activation state; the high word may carry other flags.
        if ((wparam & 0xFFFF) == WA_INACTIVE) {
            form_->set_has_focus(false);
        } else {
            form_->set_has_focus(true);
            form_->layout();
            // The menu bar shows only while the window is visible and the screen is not in
            // full-screen mode.
            if (menu_manager_) menu_manager_->set_visible(IsWindowVisible(window_) && !is_full_screen());
        }
        break;
    case WM_SETFOCUS:
        if (is_smartphone()) log_focus(message, reinterpret_cast<HWND>(wparam));
        // handled is set, so the previous procedure never sees WM_SETFOCUS.
        handled = true;
        return 0;
    case WM_KILLFOCUS:
        if (is_smartphone()) log_focus(message, reinterpret_cast<HWND>(wparam));
        break;
    // Returning 1 reports the background as erased. Painting covers the whole area itself, so
    // nothing is erased twice.
    case WM_ERASEBKGND: handled = true; return 1;
    case WM_PAINT: handled = true; on_paint(); return 0;
    // Handled, so the default procedure never destroys the window; on_close decides what happens.
    case WM_CLOSE: handled = true; on_close(); return 0;
    case WM_SETTINGCHANGE:
    // WM_CHECK_SCREEN goes through the same path as a setting change, carrying its own code in
    // wparam.
    case WM_CHECK_SCREEN: on_setting_change(wparam); break;
    case WM_COPYDATA: on_copy_data(lparam); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: form_->on_keyup(map_virtual_key(wparam)); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // On other devices, key downs arrive as WM_KEY_AND_CHAR from the message loop, so handling
        // them here as well would deliver each key twice.
        if (is_smartphone()) form_->on_keydown(map_virtual_key(wparam));
        break;
    case WM_CHAR:
        if (is_smartphone() && wparam > 31) form_->on_char(std::u16string(1, static_cast<char16_t>(wparam)), 0);
        break;
    case WM_HOTKEY:
        if (menu_manager_) menu_manager_->on_back_key(form_, wparam, lparam);
        break;
    case WM_KEY_AND_CHAR: {
        if (is_smartphone()) break;
        // The character is tried first; only a character the form does not take, or a zero one,
        // becomes a key down.
        bool taken = false;
        if (lparam != 0) taken = form_->on_char(std::u16string(1, static_cast<char16_t>(lparam)), 0);
        if (!taken) form_->on_keydown(map_virtual_key(wparam));
        break;
    }
    // Returns before the menu update below. handled stays false, so the previous procedure still
    // gets the message.
    case WM_IME_COMPOSITION: on_ime_composition(lparam); return 0;
    case WM_LBUTTONDOWN: on_left_button_down(point_of(lparam)); break;
    case WM_LBUTTONDBLCLK: on_stylus_down(0, point_of(lparam), true); break;
    case WM_LBUTTONUP: on_stylus_up(0, point_of(lparam)); break;
    case WM_MOUSEMOVE: form_->on_stylus_move(point_of(lparam), 0); break;
    case WM_CAPTURECHANGED: on_capture_changed(lparam); break;
    // Handled, so the wheel is not passed on to a parent window.
    case WM_MOUSEWHEEL: on_mouse_wheel(wparam, lparam); handled = true; break;
    case WM_TIMER: form_->on_timer_broadcast(wparam); break;
    default: break;
    }
    // A menu button that changed without a repaint still shows in the bar.
    if (form_ && menu_manager_) menu_manager_->update();
    return 0;
}

void FormImpl::log_focus(UINT message, HWND other) const {
    bool const gained = message == WM_SETFOCUS;
    // The other window counts as ours when it is this window or one of its children.
    bool const ours = other && (other == window_ || IsChild(window_, other));
    os::get_log() << (gained ? "WM_SETFOCUS hwnd=" : "WM_KILLFOCUS hwnd=") << handle_text(window_)
                  << (gained ? " old_hwnd=" : " new_hwnd=") << handle_text(other) << " par=" << handle_text(GetParent(window_))
                  << "\n";
    if (gained) {
        os::get_log() << (ours ? "WM_SETFOCUS from us\n" : "WM_SETFOCUS from another app\n");
    } else {
        os::get_log() << (ours ? "WM_KILLFOCUS to us\n" : "WM_KILLFOCUS to another app\n");
    }
}

void FormImpl::on_setting_change(WPARAM wparam) {
    // A work-area change sends the form the "#ScreenResolution#" command before laying it out
    // again. A full-screen change only lays it out again; other codes are ignored.
    if (wparam == settings_changed_work_area || wparam == spi_setworkarea) {
        form_->on_command(u"#ScreenResolution#");
        form_->layout();
    } else if (wparam == settings_changed_full_screen) {
        form_->layout();
    }
}

void FormImpl::on_mouse_wheel(WPARAM wparam, LPARAM lparam) {
    // Turns are summed until a whole WHEEL_DELTA is reached, and a change of direction drops the
    // remainder. For example, turns of 60 and then 90 give one step and leave 30.
    int const turn = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
    if ((turn < 0) != (wheel_rest_ < 0)) wheel_rest_ = 0;
    wheel_rest_ += turn;
    int const steps = wheel_rest_ / WHEEL_DELTA;
    wheel_rest_ %= WHEEL_DELTA;
    if (steps == 0) return;
    POINT point{static_cast<std::int16_t>(lparam & 0xFFFF), static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
    // Wheel positions come in screen coordinates, unlike the other mouse messages.
    ScreenToClient(window_, &point);
    form_->Container::on_wheel({point.x, point.y}, steps);
}

void FormImpl::on_copy_data(LPARAM lparam) {
    auto const* const data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // Only a block whose dwData is 0 is taken, read as UTF-16; an odd byte count drops the last
    // byte. The text goes to bring_to_front, which the main screen takes as a command line.
    if (!data || data->dwData != 0) return;
    std::size_t const units = data->cbData / 2;
    std::u16string text(units, u'\0');
    if (units != 0 && data->lpData) std::copy_n(static_cast<const char16_t*>(data->lpData), units, text.begin());
    form_->bring_to_front(text);
}

void FormImpl::on_ime_composition(LPARAM lparam) {
    // Only a finished result string is passed on; compositions still in progress are ignored.
    if ((lparam & gcs_resultstr) == 0) return;
    shell::Composition const result = shell::composition_result(window_);
    // A failed or empty read passes nothing on: an empty text would clear an edit field.
    if (result.byte_length <= 0) return;
    // The byte length is halved to UTF-16 units and bounded by the text actually read; for
    // example, 6 bytes of a 5-unit text gives 3 units.
    std::size_t const units = std::min<std::size_t>(static_cast<std::size_t>(result.byte_length) / 2, result.text.size());
    if (units == 0) return;
    form_->on_char(result.text.substr(0, units), 0);
}

void FormImpl::on_left_button_down(Point point) {
    // Where the control asks for gestures, a hold that the shell recognizes as a context-menu
    // gesture becomes a second-button press and release at that point, and no first-button press
    // is sent.
    if (form_->get_gestures_at(point) && shell::recognize_gesture(window_, point) == shell::GN_CONTEXTMENU) {
        form_->on_button2_down(point, 0);
        form_->on_button2_up(point, 0);
        return;
    }
    on_stylus_down(0, point, false);
}

void FormImpl::on_stylus_down(int index, Point point, bool double_click) {
    // Capture is taken only on the first button pressed, and never by a popup, which takes it in
    // its own constructor.
    if (!button_down_[0] && !button_down_[1] && !button_down_[2] && !popup_) SetCapture(window_);
    button_down_[index] = true;
    double_click_[index] = double_click;
    // Reset so that a capture loss before any release reports (-1,-1) as the release point.
    last_up_ = {-1, -1};
    // A press outside the popup's window rectangle closes it, and the press goes to no control.
    if (popup_) {
        POINT screen{point.x, point.y};
        ClientToScreen(window_, &screen);
        RECT rect{};
        GetWindowRect(window_, &rect);
        bool const inside = screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top && screen.y < rect.bottom;
        if (!inside) {
            form_->close();
            return;
        }
    }
    form_->on_button_down(index, point, double_click ? 1 : 0);
}

void FormImpl::on_stylus_up(int index, Point point) {
    if (!popup_) {
        // Set before ReleaseCapture, because releasing sends WM_CAPTURECHANGED at once, and
        // on_capture_changed reports still-pressed buttons at last_up_. The check below then finds
        // this button already up.
        last_up_ = point;
        bool other_down = false;
        for (int other = 0; other < 3; ++other) other_down |= other != index && button_down_[other];
        if (!other_down) ReleaseCapture();
    }
    // Skips a release with no matching press, including one that a capture loss has already
    // reported.
    if (!form_ || !button_down_[index]) return;
    button_down_[index] = false;
    form_->on_button_up(index, point, double_click_[index] ? 1 : 0);
}

void FormImpl::on_capture_changed(LPARAM new_owner) {
    os::get_log() << "WM_CAPTURECHANGED\n";
    // Every button still down gets a release at the last release point, or at (-1,-1), so that no
    // control stays pressed.
    for (int index = 0; index < 3; ++index) {
        if (!button_down_[index]) continue;
        button_down_[index] = false;
        form_->on_button_up(index, last_up_, double_click_[index] ? 1 : 0);
    }
    // A popup that loses capture to any other window closes itself.
    if (popup_ && reinterpret_cast<HWND>(new_owner) != window_) {
        os::get_log() << "ComboForm WM_CLOSE sent\n";
        SendMessageW(window_, WM_CLOSE, 0, 0);
    }
}

void FormImpl::on_close() {
    os::get_log() << GetTickCount() << " WM_CLOSE received\n";
    // A popup returns focus to its owner and ends its modal loop without asking can_close or
    // hiding itself.
    if (popup_) {
        Form* const owner = form_->get_owner();
        SetFocus(owner ? owner->get_window() : nullptr);
        PostMessageW(window_, WM_END_MODAL, 0, 0);
        return;
    }
    // A form that refuses keeps its window as it is. Otherwise its modal loop is ended, the parent
    // is brought forward and the window is hidden; it is not destroyed here.
    if (!form_->can_close()) return;
    HWND const parent = GetParent(window_);
    PostMessageW(window_, WM_END_MODAL, 0, 0);
    if (parent) SetForegroundWindow(parent);
    ShowWindow(window_, SW_HIDE);
}

void FormImpl::set_form(Form* form) {
    // The old menu manager is dropped first, so it never outlives the form it was made for. A null
    // form or window leaves none.
    menu_manager_.reset();
    form_ = form;
    if (!form_ || !window_) return;
    if (is_smartphone()) {
        menu_manager_ = std::make_unique<MenuManagerImplSmartphone>(form_);
    } else {
        menu_manager_ = std::make_unique<MenuManagerImplPocket>(form_, has_soft_keys());
    }
}

void FormImpl::on_paint() {
    if (menu_manager_) menu_manager_->update();
    PAINTSTRUCT paint{};
    HDC const dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    if (dc) {
        // The flicker setting read at construction chooses direct painting over the back buffer.
        if (flicker_) {
            paint_direct(dc, client);
        } else {
            paint_buffered(dc, client);
        }
    }
    EndPaint(window_, &paint);
}

void FormImpl::paint_buffered(HDC dc, const RECT& client) {
    int const width = client.right - client.left;
    int const height = client.bottom - client.top;
    HDC const memory = CreateCompatibleDC(dc);
    // A new buffer, at least 1x1, is filled with a solid color and marked fully dirty, so its
    // first paint draws everything.
    if (!back_buffer_) {
        // Pictures draw straight into the bits of a 32-bit DIB section.
        void* bits = nullptr;
        back_buffer_ = create_dib(std::max(width, 1), std::max(height, 1), &bits);
        dirty_position_ = {0, 0};
        dirty_size_ = form_->get_size();
        HGDIOBJ const old = SelectObject(memory, back_buffer_);
        HBRUSH const brush = CreateSolidBrush(cyan);
        RECT const whole{0, 0, width, height};
        FillRect(memory, &whole, brush);
        DeleteObject(brush);
        SelectObject(memory, old);
    }
    HGDIOBJ const old = SelectObject(memory, back_buffer_);
    // Only the dirty rectangle is redrawn: the background is drawn at the whole form size through
    // a canvas given that rectangle, and then the controls are painted. Afterwards nothing is
    // dirty, and the whole client area is copied to the window.
    if (dirty_size_.width != 0 || dirty_size_.height != 0) {
        CanvasImpl impl(memory, POINT{dirty_position_.x, dirty_position_.y}, POINT{dirty_size_.width, dirty_size_.height});
        Canvas canvas(&impl);
        Size const size = form_->get_size();
        form_->get_background().draw(canvas, POINT{0, 0}, POINT{size.width, size.height});
        form_->paint_controls(canvas, dirty_position_, dirty_size_);
        dirty_size_ = {0, 0};
    }
    BitBlt(dc, client.left, client.top, width, height, memory, client.left, client.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void FormImpl::paint_direct(HDC dc, const RECT& client) {
    int left = client.left, top = client.top, right = client.right, bottom = client.bottom;
    // Starts from the whole client area and widens it to take in any dirty rectangle that reaches
    // beyond it, then fills that area with a solid color before drawing.
    if (dirty_size_.width != 0 || dirty_size_.height != 0) {
        left = std::min(left, dirty_position_.x);
        top = std::min(top, dirty_position_.y);
        right = std::max<int>(right, dirty_position_.x + dirty_size_.width);
        bottom = std::max<int>(bottom, dirty_position_.y + dirty_size_.height);
    }
    Point const position{left, top};
    Size const area{right - left, bottom - top};
    CanvasImpl impl(dc, POINT{position.x, position.y}, POINT{area.width, area.height});
    Canvas canvas(&impl);
    canvas.fill_rect(POINT{position.x, position.y}, POINT{area.width, area.height}, magenta);
    Size const size = form_->get_size();
    form_->get_background().draw(canvas, POINT{0, 0}, POINT{size.width, size.height});
    form_->paint_controls(canvas, position, area);
    dirty_size_ = {0, 0};
}

bool dispatch_message(const MSG& message) {
    // Each message is dispatched first, so WM_END_MODAL also reaches the form procedure before the
    // loop ends.
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (ends_modal_loop(message)) return false;
    // A Smartphone's form window takes its keys and characters as they come.
    if (!is_smartphone()) send_key_and_char(message);
    return true;
}

// Runs until this process's WM_END_MODAL, a WM_QUIT, or a GetMessageW error.
void message_loop() {
    MSG message{};
    for (;;) {
        BOOL const got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // Inside a modal loop: hand the quit on so that the loop outside ends too.
            if (Form::get_current_modal()) PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (got < 0 || !dispatch_message(message)) return;
    }
}

// Handles only what is already queued, without waiting. A WM_QUIT is posted again, so the loop
// that owns it still sees it.
void process_pending_messages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!dispatch_message(message)) return;
    }
}

int map_virtual_key(WPARAM key) {
    switch (key) {
    case VK_SHIFT: return KEY_SHIFT;
    case VK_CONTROL: return KEY_CONTROL;
    case VK_MENU: return KEY_ALT;
    case VK_LEFT: return KEY_LEFT;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_UP: return KEY_UP;
    case VK_DOWN: return KEY_DOWN;
    case VK_ESCAPE: return KEY_ESCAPE;
    case VK_RETURN: return KEY_RETURN;
    case 32: return KEY_SPACE;
    case 8: return KEY_BACK;
    case 46: return KEY_DELETE;
    case 45: return KEY_INSERT;
    case 36: return KEY_HOME;
    case 35: return KEY_END;
    case 34: return KEY_NEXT;
    case 33: return KEY_PRIOR;
    case 9: return KEY_TAB;
    case 93: return KEY_APPS;
    default: break;
    }
    // Letters and digits map by offset, for example 'C' gives KEY_A + 2; any other key gives
    // KEY_NONE.
    if (key >= 'A' && key <= 'Z') return KEY_A + static_cast<int>(key - 'A');
    if (key >= '0' && key <= '9') return KEY_0 + static_cast<int>(key - '0');
    return KEY_NONE;
}

bool is_key_down(int key) {
    // Only the three modifier keys are answered. GetKeyState is negative while the key is down, as
    // of the message being handled.
    switch (key) {
    case KEY_SHIFT: return GetKeyState(VK_SHIFT) < 0;
    case KEY_CONTROL: return GetKeyState(VK_CONTROL) < 0;
    case KEY_ALT: return GetKeyState(VK_MENU) < 0;
    default: return false;
    }
}

bool read_flicker() {
    DWORD value = 0;
    os::read_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Flicker", value);
    // Any non-zero value chooses direct painting in on_paint.
    return value != 0;
}

Size get_screen_size() {
    HDC const dc = GetDC(nullptr);
    Size const size{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    ReleaseDC(nullptr, dc);
    return size;
}

namespace {

// The Smartphone's title bar height by screen width; the soft-key bar below is as high.
int smartphone_title_height(int width) {
    switch (width) {
    case 176: return 20;
    case 240: return 27;
    case 352: return 40;
    case 480: return 54;
    default: return 0;
    }
}

}  // namespace

// On Smartphone, the title bar and a soft-key bar as high as it are taken off. Elsewhere, a top
// bar of 52 or 26 by width is taken off, and as much again at the bottom. In full screen none of
// these bars is taken off. For example, a 240x320 screen outside full screen gives origin (0,26)
// and size 240x268.
void get_work_area(bool with_input_panel, Point& origin, Size& size) {
    Size const screen = get_screen_size();
    bool const full = is_full_screen();
    if (is_smartphone()) {
        int const top = full ? 0 : smartphone_title_height(screen.width);
        origin = {0, top};
        size = {screen.width, screen.height - 2 * top};
        return;
    }
    int const top = full ? 0 : (screen.width == 480 || screen.width == 640) ? 52 : 26;
    origin = {0, top};
    RECT visible{};
    // With the input panel up, its visible rectangle bounds the area: its right edge becomes the
    // width and its bottom edge, less the top bar, becomes the height.
    if (with_input_panel && !full && shell::input_panel_visible_desktop(visible)) {
        size = {visible.right, visible.bottom - top};
        return;
    }
    size = {screen.width, screen.height - 2 * top};
}

}  // namespace skinner
