// The screen link's messages (inside the Linux back end only), each declared once below with
// its typed fields (platform/linux/kernel/wire.h frames, encodes and decodes them and gives
// each its largest payload). Texts are UTF-8. Surface pixels travel as a sealed memfd beside
// the message (SCM_RIGHTS), never in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/linux/display/display_driver.h"
#include "platform/linux/kernel/wire.h"

// A rectangle travels as its four edges.
namespace platform::wire {

template <>
struct Codec<display::ScreenRect> {
    static void put(Writer& out, const display::ScreenRect& rect) {
        out.u32(static_cast<std::uint32_t>(rect.left)).u32(static_cast<std::uint32_t>(rect.top));
        out.u32(static_cast<std::uint32_t>(rect.right)).u32(static_cast<std::uint32_t>(rect.bottom));
    }
    static bool get(Reader& in, display::ScreenRect& rect, std::uint32_t) {
        std::uint32_t raw[4];
        if (!in.u32(raw[0]) || !in.u32(raw[1]) || !in.u32(raw[2]) || !in.u32(raw[3])) return false;
        rect = {static_cast<std::int32_t>(raw[0]), static_cast<std::int32_t>(raw[1]), static_cast<std::int32_t>(raw[2]),
                static_cast<std::int32_t>(raw[3])};
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t) { return 16; }
};

}  // namespace platform::wire

namespace platform::screen {

using display::ScreenRect;

enum class MessageType : std::uint32_t {
    // client -> server
    hello = 1,
    create_surface = 2,
    set_rect = 3,
    set_visible = 4,
    set_z = 5,
    set_properties = 6,
    destroy_surface = 7,
    present = 8,
    set_foreground = 9,
    set_capture = 10,
    set_focus = 11,
    report_idle = 12,
    sync = 13,
    register_hotkey = 14,
    unregister_hotkey = 15,
    // The shell: what a window asks of the bars while it is in front, the input panel (up or
    // down, answered with its state), its state, and the ring of a held tap.
    set_shell_flags = 16,
    set_input_panel = 17,
    input_panel_state = 18,
    hold_cue = 19,
    inject_stylus = 20,
    inject_key = 21,
    screenshot = 22,
    list_windows = 23,
    wait_idle = 24,
    set_size = 25,
    last_damage = 26,
    // The device-wide cursor (its system cursor id, 0 for none); display power on or off
    // (answered with a result); a query of the screen's state (answered with a result).
    set_cursor = 27,
    set_display_power = 28,
    query_state = 29,
    // The answer to a fence (its number): every message sent before it has been read.
    pass_fence = 30,
    // The window that comes in front when the given one leaves the front (answered with a
    // result: the window, 0 for none).
    next_in_front = 31,
    // The mouse wheel turned over a point (control links only).
    inject_wheel = 32,
    // server -> client
    welcome = 100,
    event = 101,
    size_changed = 102,
    picture = 103,
    windows = 104,
    result = 105,
    rectangles = 106,
    // A paint fence (a number), which the client answers with pass_fence on the same link.
    fence = 107,
};

using wire::field;
using wire::header_bytes;
using MessageHeader = wire::Header;

// Caps checked before anything is allocated.
constexpr std::uint32_t max_text_bytes = 1024;
constexpr std::uint32_t max_present_rects = 256;
constexpr int max_surface_side = 4096;
constexpr int max_coordinate = 1 << 20;
// The windows a list names, and the rectangles of composed area a reply carries.
constexpr std::uint32_t max_listed_windows = 4096;
constexpr std::uint32_t max_composed_rects = 1 << 20;
constexpr std::uint32_t max_picture_bytes = max_surface_side * max_surface_side * 4;

// Where set_z and create_surface place a surface: on top, at the bottom, or just below the
// surface of that window (the handheld's HWND_TOP, HWND_BOTTOM, insert-after handle).
constexpr std::uint64_t place_top = 0;
constexpr std::uint64_t place_bottom = 1;

enum class Role : std::uint32_t { client = 0, control = 1 };
constexpr std::uint32_t protocol_version = 4;
// A hello that the screen cannot take, for it serves its most links already, is answered
// with a result of this value before the link is closed.
constexpr std::uint64_t hello_refused_screen_full = 0x46554C4C;
// A hello of another version is answered with a result of this mark and the server's own
// version (in the low 32 bits) before the link is closed, so that a client of any version can
// name the screen it found: in every version a hello begins with its version and a result
// is one 64-bit value. (Servers of version 3 and before close such a link without a word.)
constexpr std::uint64_t hello_refused_other_version = 0x56455253ull << 32;
constexpr std::uint64_t other_version_refusal(std::uint32_t version) { return hello_refused_other_version | version; }
// The version that a result names, when it is such a refusal.
constexpr std::optional<std::uint32_t> refusing_version(std::uint64_t value) {
    if ((value & ~std::uint64_t{0xFFFFFFFF}) != hello_refused_other_version) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// What a window asks of the shell while it is in front.
constexpr std::uint32_t shell_ok_button = 0x1;
constexpr std::uint32_t shell_hide_task_bar = 0x2;
constexpr std::uint32_t shell_hide_input_panel_button = 0x4;
// Not a window that the front passes to (menus, bars: WS_EX_NOACTIVATE).
constexpr std::uint32_t shell_no_activate = 0x8;
constexpr std::uint32_t shell_known_flags = 0xF;
// What query_state asks: 1 when the display is on (else 0), or the current cursor's id; and,
// for tests, how often the server's display loop has woken and how many presents it has
// been sent (each counted from the server's start, modulo 2^32).
constexpr std::uint32_t query_display_power = 1;
constexpr std::uint32_t query_cursor = 2;
constexpr std::uint32_t query_wake_ups = 3;
constexpr std::uint32_t query_presents = 4;
// The largest turn of one wheel event: a hundred notches either way.
constexpr std::int32_t max_wheel_turn = 100 * 120;
// The largest system cursor id a client may set.
constexpr std::uint32_t max_cursor_id = 0xFFFF;
// Hot key modifiers, as the platform names them.
constexpr std::uint32_t mod_alt = 0x1, mod_control = 0x2, mod_shift = 0x4, mod_win = 0x8, mod_keyup = 0x1000;
constexpr std::uint32_t known_modifiers = mod_alt | mod_control | mod_shift | mod_win | mod_keyup;
constexpr std::uint32_t max_hold_cue_dots = 8;
constexpr std::uint32_t max_wait_ms = 60000;

// A rectangle inside the coordinate range with left < right and top < bottom.
bool valid_rect(const ScreenRect& rect);
// A valid rectangle no wider nor higher than a surface may be.
bool surface_rect(const ScreenRect& rect);
bool valid_point(std::int32_t x, std::int32_t y);

// What an event message tells its window. The input kinds are the display driver's.
enum class ScreenEventKind : std::uint32_t {
    stylus_down = 1,
    stylus_move = 2,
    stylus_up = 3,
    key_down = 4,
    key_up = 5,
    // The wheel turned over the window (-> WM_MOUSEWHEEL to the window under the point).
    wheel = 8,
    // The screen changed size (-> WM_SETTINGCHANGE 0x3002 to every top-level window).
    size_changed = 100,
    // A registered hot key (-> WM_HOTKEY: wParam the id, lParam modifiers and key).
    hotkey = 101,
    // A tap on the task bar's OK button (-> WM_COMMAND IDOK to the window).
    ok_button = 102,
    // The input panel went up or down (-> WM_SETTINGCHANGE 224 to every top-level window).
    input_panel = 103,
    // The screen took no surface for the window (it has no room for another one of this
    // process, or as many as it takes): the window cannot be shown.
    surface_refused = 104,
    // The display went on or off (display_on): every process's answer to a display power
    // query follows it without asking the screen.
    display_power = 105,
};

// ---- client -> server

struct Hello {
    static constexpr auto type = MessageType::hello;
    std::uint32_t version = protocol_version;
    Role role = Role::client;
    static constexpr auto fields() { return std::tuple{field(&Hello::version), field(&Hello::role)}; }
    bool valid() const { return role == Role::client || role == Role::control; }
};

struct CreateSurface {
    static constexpr auto type = MessageType::create_surface;
    std::uint64_t window = 0;
    ScreenRect rect;
    bool visible = false;
    bool enabled = true;
    std::uint64_t insert_after = place_top;
    std::string class_name;
    std::string title;
    std::uint32_t shell_flags = 0;
    static constexpr auto fields() {
        return std::tuple{field(&CreateSurface::window),      field(&CreateSurface::rect),
                          field(&CreateSurface::visible),     field(&CreateSurface::enabled),
                          field(&CreateSurface::insert_after), field(&CreateSurface::class_name, max_text_bytes),
                          field(&CreateSurface::title, max_text_bytes), field(&CreateSurface::shell_flags)};
    }
    bool valid() const { return surface_rect(rect) && (shell_flags & ~shell_known_flags) == 0; }
};

struct SetRect {
    static constexpr auto type = MessageType::set_rect;
    std::uint64_t window = 0;
    ScreenRect rect;
    static constexpr auto fields() { return std::tuple{field(&SetRect::window), field(&SetRect::rect)}; }
    bool valid() const { return surface_rect(rect); }
};

struct SetVisible {
    static constexpr auto type = MessageType::set_visible;
    std::uint64_t window = 0;
    bool visible = false;
    static constexpr auto fields() { return std::tuple{field(&SetVisible::window), field(&SetVisible::visible)}; }
};

struct SetZ {
    static constexpr auto type = MessageType::set_z;
    std::uint64_t window = 0;
    std::uint64_t insert_after = place_top;
    static constexpr auto fields() { return std::tuple{field(&SetZ::window), field(&SetZ::insert_after)}; }
};

struct SetProperties {
    static constexpr auto type = MessageType::set_properties;
    std::uint64_t window = 0;
    bool enabled = true;
    std::string class_name;
    std::string title;
    static constexpr auto fields() {
        return std::tuple{field(&SetProperties::window), field(&SetProperties::enabled),
                          field(&SetProperties::class_name, max_text_bytes), field(&SetProperties::title, max_text_bytes)};
    }
};

struct DestroySurface {
    static constexpr auto type = MessageType::destroy_surface;
    std::uint64_t window = 0;
    static constexpr auto fields() { return std::tuple{field(&DestroySurface::window)}; }
};

// Shows what was drawn in these rectangles of the surface (all of it when there are none).
struct Present {
    static constexpr auto type = MessageType::present;
    std::uint64_t window = 0;
    std::vector<ScreenRect> rects;
    static constexpr auto fields() { return std::tuple{field(&Present::window), field(&Present::rects, max_present_rects)}; }
    bool valid() const;
};

struct SetForeground {
    static constexpr auto type = MessageType::set_foreground;
    std::uint64_t window = 0;
    static constexpr auto fields() { return std::tuple{field(&SetForeground::window)}; }
};

// Stylus events go to this window even outside it; 0 releases.
struct SetCapture {
    static constexpr auto type = MessageType::set_capture;
    std::uint64_t window = 0;
    static constexpr auto fields() { return std::tuple{field(&SetCapture::window)}; }
};

struct SetFocus {
    static constexpr auto type = MessageType::set_focus;
    std::uint64_t window = 0;
    std::uint64_t focus = 0;
    static constexpr auto fields() { return std::tuple{field(&SetFocus::window), field(&SetFocus::focus)}; }
};

// The last event the process has handled, and whether it is busy still.
struct ReportIdle {
    static constexpr auto type = MessageType::report_idle;
    std::uint64_t handled = 0;
    bool busy = false;
    static constexpr auto fields() { return std::tuple{field(&ReportIdle::handled), field(&ReportIdle::busy)}; }
};

// Answered with a result once the server has read everything sent before.
struct Sync {
    static constexpr auto type = MessageType::sync;
    static constexpr auto fields() { return std::tuple{}; }
};

// Answered with a result: 1 when the window holds the key now.
struct RegisterHotkey {
    static constexpr auto type = MessageType::register_hotkey;
    std::uint64_t window = 0;
    std::uint32_t id = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t vk = 0;
    static constexpr auto fields() {
        return std::tuple{field(&RegisterHotkey::window), field(&RegisterHotkey::id), field(&RegisterHotkey::modifiers),
                          field(&RegisterHotkey::vk)};
    }
    bool valid() const { return (modifiers & ~known_modifiers) == 0 && vk > 0 && vk <= 0xFF; }
};

struct UnregisterHotkey {
    static constexpr auto type = MessageType::unregister_hotkey;
    std::uint64_t window = 0;
    std::uint32_t id = 0;
    static constexpr auto fields() { return std::tuple{field(&UnregisterHotkey::window), field(&UnregisterHotkey::id)}; }
};

struct SetShellFlags {
    static constexpr auto type = MessageType::set_shell_flags;
    std::uint64_t window = 0;
    std::uint32_t flags = 0;
    static constexpr auto fields() { return std::tuple{field(&SetShellFlags::window), field(&SetShellFlags::flags)}; }
    bool valid() const { return (flags & ~shell_known_flags) == 0; }
};

// Answered with a result: the panel's state after.
struct SetInputPanel {
    static constexpr auto type = MessageType::set_input_panel;
    bool up = false;
    static constexpr auto fields() { return std::tuple{field(&SetInputPanel::up)}; }
};

struct InputPanelState {
    static constexpr auto type = MessageType::input_panel_state;
    static constexpr auto fields() { return std::tuple{}; }
};

// The ring of a held tap around the point: dots of 8, 0 takes it away.
struct HoldCue {
    static constexpr auto type = MessageType::hold_cue;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t dots = 0;
    static constexpr auto fields() { return std::tuple{field(&HoldCue::x), field(&HoldCue::y), field(&HoldCue::dots)}; }
    bool valid() const { return dots <= max_hold_cue_dots && valid_point(x, y); }
};

struct SetCursor {
    static constexpr auto type = MessageType::set_cursor;
    std::uint32_t cursor = 0;
    static constexpr auto fields() { return std::tuple{field(&SetCursor::cursor)}; }
    bool valid() const { return cursor <= max_cursor_id; }
};

// Answered with a result: 1 when done.
struct SetDisplayPower {
    static constexpr auto type = MessageType::set_display_power;
    bool on = true;
    static constexpr auto fields() { return std::tuple{field(&SetDisplayPower::on)}; }
};

// Answered with a result: the value asked for.
struct QueryState {
    static constexpr auto type = MessageType::query_state;
    std::uint32_t what = query_display_power;
    static constexpr auto fields() { return std::tuple{field(&QueryState::what)}; }
    bool valid() const { return what >= query_display_power && what <= query_presents; }
};

// The answer to a fence: every message sent before it has been read. The first (0) says
// that the link answers fences.
struct PassFence {
    static constexpr auto type = MessageType::pass_fence;
    std::uint64_t fence = 0;
    static constexpr auto fields() { return std::tuple{field(&PassFence::fence)}; }
};

// Answered with a result: the window in front once this one leaves it (0 for none).
struct NextInFront {
    static constexpr auto type = MessageType::next_in_front;
    std::uint64_t window = 0;
    static constexpr auto fields() { return std::tuple{field(&NextInFront::window)}; }
};

// Control links only, from here to LastDamage.
struct InjectStylus {
    static constexpr auto type = MessageType::inject_stylus;
    display::InputKind kind = display::InputKind::stylus_down;
    std::int32_t x = 0;
    std::int32_t y = 0;
    static constexpr auto fields() {
        return std::tuple{field(&InjectStylus::kind), field(&InjectStylus::x), field(&InjectStylus::y)};
    }
    bool valid() const {
        return kind == display::InputKind::stylus_down || kind == display::InputKind::stylus_move ||
               kind == display::InputKind::stylus_up;
    }
};

struct InjectKey {
    static constexpr auto type = MessageType::inject_key;
    bool down = true;
    std::uint32_t vk = 0;
    std::uint32_t character = 0;
    static constexpr auto fields() {
        return std::tuple{field(&InjectKey::down), field(&InjectKey::vk), field(&InjectKey::character)};
    }
    bool valid() const { return vk <= 0xFF && character <= 0xFFFF; }
};

// The wheel turned over a point: 120 a notch, positive away from the user.
struct InjectWheel {
    static constexpr auto type = MessageType::inject_wheel;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t turn = 0;
    static constexpr auto fields() { return std::tuple{field(&InjectWheel::x), field(&InjectWheel::y), field(&InjectWheel::turn)}; }
    bool valid() const { return turn != 0 && turn >= -max_wheel_turn && turn <= max_wheel_turn; }
};

// Answered with a picture.
struct Screenshot {
    static constexpr auto type = MessageType::screenshot;
    static constexpr auto fields() { return std::tuple{}; }
};

// Answered with the windows.
struct ListWindows {
    static constexpr auto type = MessageType::list_windows;
    static constexpr auto fields() { return std::tuple{}; }
};

// Answered with a result (1: idle) once every process is idle, or after the time-out.
struct WaitIdle {
    static constexpr auto type = MessageType::wait_idle;
    std::uint32_t timeout_ms = 0;
    static constexpr auto fields() { return std::tuple{field(&WaitIdle::timeout_ms)}; }
    bool valid() const { return timeout_ms <= max_wait_ms; }
};

// Answered with a result: 1 when the screen took the size.
struct SetSize {
    static constexpr auto type = MessageType::set_size;
    std::int32_t width = 0;
    std::int32_t height = 0;
    static constexpr auto fields() { return std::tuple{field(&SetSize::width), field(&SetSize::height)}; }
};

// Answered with the rectangles composed since the last one.
struct LastDamage {
    static constexpr auto type = MessageType::last_damage;
    static constexpr auto fields() { return std::tuple{}; }
};

// ---- server -> client

// The screen's size and looks: the answer to a hello, and again whenever they change.
struct Metrics {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 0;
    std::int32_t bar = 0;  // the shell's task bar and bottom bar; 0 without the shell
    static constexpr auto fields() {
        return std::tuple{field(&Metrics::width), field(&Metrics::height), field(&Metrics::dpi), field(&Metrics::bar)};
    }
};

struct Welcome {
    static constexpr auto type = MessageType::welcome;
    Metrics metrics;
    static constexpr auto fields() { return std::tuple{field(&Welcome::metrics)}; }
};

struct SizeChanged {
    static constexpr auto type = MessageType::size_changed;
    Metrics metrics;
    static constexpr auto fields() { return std::tuple{field(&SizeChanged::metrics)}; }
};

// Input or a notice for a window; serial counts the link's events (handled ones come back
// in report_idle).
struct Event {
    static constexpr auto type = MessageType::event;
    std::uint64_t serial = 0;
    ScreenEventKind kind = ScreenEventKind::stylus_move;
    std::uint64_t window = 0;  // 0 for an input panel event (every window's)
    std::int32_t x = 0;        // stylus and wheel events: screen coordinates
    std::int32_t y = 0;
    std::uint32_t vk = 0;         // keys and hot keys
    std::uint32_t character = 0;  // what a key-down types
    std::int32_t wheel = 0;       // the turn, 120 a notch, positive away from the user
    std::uint32_t hotkey_id = 0;
    std::uint32_t modifiers = 0;  // of a hot key; mod_keyup on its release
    bool input_panel_up = false;
    bool display_on = false;  // of a display power event
    // Stylus events: the window's surface showed under the point, so the screen did not aim
    // at it through a capture or a press alone.
    bool on_window = false;
    static constexpr auto fields() {
        return std::tuple{field(&Event::serial),    field(&Event::kind),           field(&Event::window),
                          field(&Event::x),         field(&Event::y),              field(&Event::vk),
                          field(&Event::character), field(&Event::wheel),          field(&Event::hotkey_id),
                          field(&Event::modifiers), field(&Event::input_panel_up), field(&Event::display_on),
                          field(&Event::on_window)};
    }
    bool valid() const { return character <= 0xFFFF; }
};

// A paint fence, which the client answers with pass_fence on the same link.
struct Fence {
    static constexpr auto type = MessageType::fence;
    std::uint64_t fence = 0;
    static constexpr auto fields() { return std::tuple{field(&Fence::fence)}; }
};

// The answer of a request that asks for a value (a window in 64 bits).
struct Result {
    static constexpr auto type = MessageType::result;
    std::uint64_t value = 0;
    static constexpr auto fields() { return std::tuple{field(&Result::value)}; }
};

// The composed screen: width x height pixels (x8r8g8b8, rows top-down, 4 bytes each).
struct Picture {
    static constexpr auto type = MessageType::picture;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string pixels;
    static constexpr auto fields() {
        return std::tuple{field(&Picture::width), field(&Picture::height), field(&Picture::pixels, max_picture_bytes)};
    }
    bool valid() const;
};

struct ListedWindow {
    std::uint32_t pid = 0;
    std::uint64_t window = 0;
    std::string class_name;
    std::string title;
    ScreenRect rect;
    bool visible = false;
    bool enabled = true;
    bool foreground = false;
    std::uint64_t focus = 0;  // of the foreground window
    static constexpr auto fields() {
        return std::tuple{field(&ListedWindow::pid),        field(&ListedWindow::window),
                          field(&ListedWindow::class_name, max_text_bytes), field(&ListedWindow::title, max_text_bytes),
                          field(&ListedWindow::rect),       field(&ListedWindow::visible),
                          field(&ListedWindow::enabled),    field(&ListedWindow::foreground),
                          field(&ListedWindow::focus)};
    }
};

// The surfaces in z-order, top first.
struct Windows {
    static constexpr auto type = MessageType::windows;
    std::vector<ListedWindow> windows;
    static constexpr auto fields() { return std::tuple{field(&Windows::windows, max_listed_windows)}; }
};

struct Rectangles {
    static constexpr auto type = MessageType::rectangles;
    std::vector<ScreenRect> rects;
    static constexpr auto fields() { return std::tuple{field(&Rectangles::rects, max_composed_rects)}; }
};

// Every message a client may send, and every message the server sends.
using Request = std::variant<Hello, CreateSurface, SetRect, SetVisible, SetZ, SetProperties, DestroySurface, Present,
                             SetForeground, SetCapture, SetFocus, ReportIdle, Sync, RegisterHotkey, UnregisterHotkey,
                             SetShellFlags, SetInputPanel, InputPanelState, HoldCue, SetCursor, SetDisplayPower,
                             QueryState, PassFence, NextInFront, InjectStylus, InjectKey, InjectWheel, Screenshot,
                             ListWindows, WaitIdle, SetSize, LastDamage>;
using Reply = std::variant<Welcome, SizeChanged, Event, Fence, Result, Picture, Windows, Rectangles>;

// The largest payload of a request or a reply of that type; 0 for a type that is none.
std::uint32_t max_request_payload(std::uint32_t type);
std::uint32_t max_reply_payload(std::uint32_t type);
// Nothing for a payload that is not one well-formed message of that type (an unknown type,
// short or extra bytes, a text or list over its cap, a value out of its range).
std::optional<Request> decode_request(std::uint32_t type, std::string_view payload);
std::optional<Reply> decode_reply(std::uint32_t type, std::string_view payload);
std::string encode_request(const Request& request);
MessageType type_of(const Request& request);
// Only requests from control links drive input and read the screen.
bool control_only(MessageType type);

template <class Message>
std::string encode(const Message& message) {
    return wire::encode(message);
}

}  // namespace platform::screen
