/*
 * Keeps the screen server's model of one device screen: the links of connected processes, the
 * top-level windows (surfaces) held front to back with the frontmost at index 0, hot keys,
 * capture, focus and foreground, display power and the shell chrome. `handle` takes each decoded
 * request from a link and uses `std::visit` to pick the matching `carry_out` overload, which
 * changes windows and marks damaged areas on the compositor. Input from the device or injected by
 * a link goes through `route`: first the display wake-up filter, then the shell, then hot keys or
 * the capture, stylus owner, foreground or hit-tested window. Events leave through `send_event`,
 * which numbers them per link so that `ReportIdle` answers can be compared in `idle`. `compose`
 * paints layers from back to front and collects the painted area, and `unused` reports when no
 * window and no control link remain.
 */
#include "platform/linux/screen/screen_state.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::screen {
namespace {

// Far more top-level windows than a device shows; each holds a mapping in the server.
constexpr std::size_t max_surfaces = 1024;
// One process's share, so that one that leaks or hoards windows leaves room for the others.
constexpr std::size_t max_surfaces_per_process = 256;

// Half-open test: the right and bottom edges are outside. With a rect of {0,0,10,10}, x = 9 is
// inside and x = 10 is not.
bool contains(const ScreenRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Moves a rect without changing its size; `present` uses it to turn window-relative rects into
// screen coordinates.
ScreenRect offset(const ScreenRect& rect, int dx, int dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Compares width and height only; the positions may differ.
bool same_size(const ScreenRect& a, const ScreenRect& b) {
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// The pixel memory must match the rect's width and height exactly, or a window's drawing and its
// place on screen would disagree.
bool fits(const SurfacePixels& memory, const ScreenRect& rect) {
    return memory.width() == rect.right - rect.left && memory.height() == rect.bottom - rect.top;
}

}  // namespace

// The compositor starts at the mode's size; the chrome gets the shell switch and the same mode.
ScreenState::ScreenState(const display::ScreenMode& mode, Outbox outbox, bool shell)
    : mode_(mode), outbox_(std::move(outbox)), compositor_(mode.width, mode.height), chrome_(shell, mode) {}

// The chrome's bar layout travels with the size and dpi in both `Welcome` and `SizeChanged`.
Metrics ScreenState::metrics() const { return {mode_.width, mode_.height, mode_.dpi, chrome_.layout().bar}; }

// A link id already present is overwritten with zeroed counters. The `Welcome` goes out at once,
// so the process learns the metrics before any event from this state.
void ScreenState::add_link(LinkId link, pid_t pid, Role role) {
    links_[link] = Link{pid, role, 0, 0, false};
    outbox_(link, encode(Welcome{metrics()}));
}

// The link's windows are collected first because `forget` erases from `surfaces_`, which would
// break a loop over it. The shell is refreshed afterwards since the foreground window may have
// been one of them.
void ScreenState::remove_link(LinkId link) {
    links_.erase(link);
    if (hold_cue_link_ == link) {
        chrome_.set_hold_cue(0, 0, 0);
        hold_cue_link_ = 0;
    }
    std::erase_if(hotkeys_, [&](const Hotkey& hotkey) { return hotkey.link == link; });
    std::vector<std::uint64_t> gone;
    for (auto const& surface : surfaces_) {
        if (surface.link == link) gone.push_back(surface.window);
    }
    for (auto window : gone) forget(window);
    refresh_shell();
}

// Linear search by window id; yields `end()` when no surface has that id.
std::vector<ScreenState::Surface>::iterator ScreenState::find(std::uint64_t window) {
    return std::find_if(surfaces_.begin(), surfaces_.end(), [&](auto const& s) { return s.window == window; });
}

// Null unless the window exists and belongs to this link; requests that change a window go through
// this check.
ScreenState::Surface* ScreenState::owned(LinkId link, std::uint64_t window) {
    auto found = find(window);
    return found != surfaces_.end() && found->link == link ? &*found : nullptr;
}

// A request from an unknown link is refused before anything runs. Only the `CreateSurface` and
// `SetRect` overloads move the pixel memory out of `memory`; for the others it is released when
// `handle` returns.
bool ScreenState::handle(LinkId link, const Request& request, std::unique_ptr<SurfacePixels> memory) {
    auto linked = links_.find(link);
    if (linked == links_.end()) return false;
    Sender const sender{link, linked->second};
    bool const done = std::visit([&](const auto& message) { return carry_out(sender, message, memory); }, request);
    // The shell's own requests change no window that it shows.
    if (!std::holds_alternative<SetInputPanel>(request) && !std::holds_alternative<HoldCue>(request)) refresh_shell();
    return done;
}

bool ScreenState::carry_out(Sender, const SetInputPanel& request, Memory&) {
    set_input_panel(request.up);
    return true;
}

// `dots` of 0 clears the cue and its owner, so a later `remove_link` of this link no longer clears
// a cue that another link may have set.
bool ScreenState::carry_out(Sender sender, const HoldCue& request, Memory&) {
    chrome_.set_hold_cue(request.x, request.y, static_cast<int>(request.dots));
    hold_cue_link_ = request.dots > 0 ? sender.id : 0;
    damage_shell();
    return true;
}

bool ScreenState::carry_out(Sender sender, const CreateSurface& request, Memory& memory) {
    return create(sender.id, request, std::move(memory));
}

// `handled` is clamped to `sent`, so a process cannot acknowledge more events than it was sent;
// `idle` compares the two.
bool ScreenState::carry_out(Sender sender, const ReportIdle& request, Memory&) {
    sender.link.handled = std::min(request.handled, sender.link.sent);
    sender.link.busy = request.busy;
    return true;
}

// Injected input takes the same path as device input, wake-up filter and shell included.
bool ScreenState::carry_out(Sender, const InjectStylus& request, Memory&) {
    route({request.kind, request.x, request.y, 0, 0});
    return true;
}

bool ScreenState::carry_out(Sender, const InjectWheel& request, Memory&) {
    display::InputEvent wheel{display::InputKind::wheel, request.x, request.y, 0, 0};
    wheel.wheel = request.turn;
    route(wheel);
    return true;
}

bool ScreenState::carry_out(Sender, const InjectKey& request, Memory&) {
    auto const kind = request.down ? display::InputKind::key_down : display::InputKind::key_up;
    route({kind, 0, 0, request.vk, static_cast<char16_t>(request.character)});
    return true;
}

// A size with no matching screen mode is refused; otherwise every link is told the new size.
bool ScreenState::carry_out(Sender, const SetSize& request, Memory&) {
    display::ScreenMode mode;
    if (!display::screen_mode_of_size(request.width, request.height, mode)) return false;
    set_mode(mode);
    return true;
}

bool ScreenState::carry_out(Sender sender, const RegisterHotkey& request, Memory&) {
    return register_hotkey(sender.id, request);
}

// True only when this link had a hot key with that window and id.
bool ScreenState::carry_out(Sender sender, const UnregisterHotkey& request, Memory&) {
    return std::erase_if(hotkeys_, [&](const Hotkey& hotkey) {
               return hotkey.link == sender.id && hotkey.window == request.window && hotkey.id == request.id;
           }) > 0;
}

bool ScreenState::carry_out(Sender, const SetCursor& request, Memory&) {
    cursor_ = request.cursor;
    return true;
}

bool ScreenState::carry_out(Sender, const SetDisplayPower& request, Memory&) {
    set_display_on(request.on);
    return true;
}

// Any process may bring any window to the front, as on the device.
bool ScreenState::carry_out(Sender, const SetForeground& request, Memory&) {
    // No ownership check here, unlike the requests below; a missing window is refused.
    if (find(request.window) == surfaces_.end()) return false;
    foreground_ = request.window;
    raise_above_other_programs(request.window);
    return true;
}

bool ScreenState::carry_out(Sender sender, const SetCapture& request, Memory&) {
    // Window 0 releases the capture only when the sender owns the captured window; releasing
    // another link's capture does nothing but still answers true.
    if (request.window == 0) {
        if (owned(sender.id, capture_)) capture_ = 0;
        return true;
    }
    if (!owned(sender.id, request.window)) return false;
    capture_ = request.window;
    return true;
}

// Focus also makes the window the foreground; `focus_` is reported for the foreground entry in
// `windows_message`.
bool ScreenState::carry_out(Sender sender, const SetFocus& request, Memory&) {
    if (!owned(sender.id, request.window)) return false;
    foreground_ = request.window;
    focus_ = request.focus;
    return true;
}

bool ScreenState::carry_out(Sender sender, const SetRect& request, Memory& memory) {
    Surface* surface = owned(sender.id, request.window);
    return surface && set_rect(*surface, request.rect, std::move(memory));
}

bool ScreenState::carry_out(Sender sender, const SetVisible& request, Memory&) {
    Surface* surface = owned(sender.id, request.window);
    if (!surface) return false;
    // `damage` skips hidden windows, so visibility is forced on while damaging; this redraws the
    // area both when showing and when hiding.
    if (surface->visible != request.visible) {
        // Where it is shown or was shown until now.
        surface->visible = true;
        damage(*surface);
        surface->visible = request.visible;
    }
    return true;
}

bool ScreenState::carry_out(Sender sender, const SetZ& request, Memory&) {
    if (!owned(sender.id, request.window)) return false;
    place(request.window, request.insert_after);
    return true;
}

bool ScreenState::carry_out(Sender sender, const SetProperties& request, Memory&) {
    Surface* surface = owned(sender.id, request.window);
    if (!surface) return false;
    surface->enabled = request.enabled;
    surface->class_name = request.class_name;
    surface->title = request.title;
    return true;
}

bool ScreenState::carry_out(Sender sender, const SetShellFlags& request, Memory&) {
    Surface* surface = owned(sender.id, request.window);
    if (!surface) return false;
    surface->shell_flags = request.flags;
    return true;
}

bool ScreenState::carry_out(Sender sender, const DestroySurface& request, Memory&) {
    if (!owned(sender.id, request.window)) return false;
    forget(request.window);
    return true;
}

bool ScreenState::carry_out(Sender sender, const Present& request, Memory&) {
    Surface const* surface = owned(sender.id, request.window);
    if (!surface) return false;
    present(*surface, request.rects);
    return true;
}

// Window ids not above `place_bottom` are refused, keeping them apart from the value `place` reads
// as the bottom marker. A duplicate id is refused before the limits are checked.
bool ScreenState::create(LinkId link, const CreateSurface& request, std::unique_ptr<SurfacePixels> memory) {
    if (request.window <= place_bottom || find(request.window) != surfaces_.end()) return false;
    // Only a refusal for the limits is reported to the link with a `surface_refused` event; every
    // other failure is a plain false.
    if (surfaces_.size() >= max_surfaces || surfaces_of_process(link) >= max_surfaces_per_process) {
        Event refused;
        refused.kind = ScreenEventKind::surface_refused;
        refused.window = request.window;
        send_event(link, refused);
        return false;
    }
    // Pixel memory is required and must match the requested rect.
    if (!memory || !fits(*memory, request.rect)) return false;
    Surface surface;
    surface.window = request.window;
    surface.link = link;
    surface.rect = request.rect;
    surface.visible = request.visible;
    surface.enabled = request.enabled;
    surface.class_name = request.class_name;
    surface.title = request.title;
    surface.shell_flags = request.shell_flags;
    surface.memory = std::move(memory);
    // Inserted at the front first so that `place` can find it, move it to the requested position
    // and damage its area.
    surfaces_.insert(surfaces_.begin(), std::move(surface));
    had_a_surface_ = true;
    place(request.window, request.insert_after);
    return true;
}

// Counts by process id across all links, so a process with several links shares one quota. An
// unknown link counts 0.
std::size_t ScreenState::surfaces_of_process(LinkId link) const {
    auto const linked = links_.find(link);
    if (linked == links_.end()) return 0;
    return static_cast<std::size_t>(std::count_if(surfaces_.begin(), surfaces_.end(), [&](const Surface& surface) {
        auto const owner = links_.find(surface.link);
        return owner != links_.end() && owner->second.pid == linked->second.pid;
    }));
}

// New memory must fit the new rect; without new memory only a move is allowed. The old area is
// damaged before the rect changes and the new one after, so both get redrawn.
bool ScreenState::set_rect(Surface& surface, const ScreenRect& rect, std::unique_ptr<SurfacePixels> memory) {
    if (memory && !fits(*memory, rect)) return false;
    if (!memory && !same_size(surface.rect, rect)) return false;
    damage(surface);
    surface.rect = rect;
    if (memory) surface.memory = std::move(memory);
    damage(surface);
    return true;
}

// `place_bottom` puts the window at the back and `place_top` at the front; any other value puts it
// directly behind `insert_after`, or at the front when that window is missing. Example: with
// [A,B,C], `place(C, A)` removes C to give [A,B] and inserts at index 1: [A,C,B].
void ScreenState::place(std::uint64_t window, std::uint64_t insert_after) {
    auto found = find(window);
    if (found == surfaces_.end()) return;
    Surface moving = std::move(*found);
    surfaces_.erase(found);
    std::size_t index = 0;
    if (insert_after == place_bottom) {
        index = surfaces_.size();
    } else if (insert_after != place_top) {
        auto after = find(insert_after);
        index = after == surfaces_.end() ? 0 : static_cast<std::size_t>(after - surfaces_.begin()) + 1;
    }
    surfaces_.insert(surfaces_.begin() + static_cast<std::ptrdiff_t>(index), std::move(moving));
    damage(surfaces_[index]);
}

// The window comes above every other program's windows; its own program's windows keep their
// order (a dialog stays above its form).
void ScreenState::raise_above_other_programs(std::uint64_t window) {
    // The window is moved directly in front of the frontmost window of another link, which leaves
    // its own link's windows already in front of it still ahead. Example: [A1, X, A2] with A1 and
    // A2 on one link: raising A2 gives [A1, A2, X].
    auto const found = find(window);
    if (found == surfaces_.end()) return;
    LinkId const link = found->link;
    auto const other = std::find_if(surfaces_.begin(), found, [link](const Surface& s) { return s.link != link; });
    if (other == found) return;
    Surface moving = std::move(*found);
    surfaces_.erase(found);
    auto const at = surfaces_.insert(std::find_if(surfaces_.begin(), surfaces_.end(),
                                                  [link](const Surface& s) { return s.link != link; }),
                                     std::move(moving));
    damage(*at);
}

// Rects are relative to the window and are clipped to it; an empty list redraws the whole window.
// Example: window {100,50,120,70} and rect {10,10,40,40} give {110,60,140,90}, clipped to
// {110,60,120,70}.
void ScreenState::present(const Surface& surface, const std::vector<ScreenRect>& rects) {
    if (!surface.visible) return;
    if (rects.empty()) damage(surface);
    for (auto const& rect : rects) {
        ScreenRect on_screen = offset(rect, surface.rect.left, surface.rect.top);
        on_screen.left = std::max(on_screen.left, surface.rect.left);
        on_screen.top = std::max(on_screen.top, surface.rect.top);
        on_screen.right = std::min(on_screen.right, surface.rect.right);
        on_screen.bottom = std::min(on_screen.bottom, surface.rect.bottom);
        if (on_screen.left < on_screen.right && on_screen.top < on_screen.bottom) compositor_.damage(on_screen);
    }
}

// A hidden window adds no damage.
void ScreenState::damage(const Surface& surface) {
    if (surface.visible) compositor_.damage(surface.rect);
}

// Damage comes before the erase, so the area it covered is redrawn. Hot keys bound to the window
// are dropped for every link, and any foreground, capture, focus or stylus owner pointing at it is
// reset to 0.
void ScreenState::forget(std::uint64_t window) {
    auto found = find(window);
    if (found == surfaces_.end()) return;
    damage(*found);
    surfaces_.erase(found);
    std::erase_if(hotkeys_, [&](const Hotkey& hotkey) { return hotkey.window == window; });
    for (auto* held : {&foreground_, &capture_, &focus_, &stylus_owner_}) {
        if (*held == window) *held = 0;
    }
}

// The first window from the front, other than `leaving`, that is visible, enabled and not flagged
// `shell_no_activate`; 0 when none qualifies.
std::uint64_t ScreenState::next_in_front(std::uint64_t leaving) const {
    for (auto const& surface : surfaces_) {
        if (surface.window != leaving && surface.visible && surface.enabled &&
            (surface.shell_flags & shell_no_activate) == 0)
            return surface.window;
    }
    return 0;
}

// Front to back, so the topmost visible window under the point wins; whether it is enabled is left
// to the caller.
const ScreenState::Surface* ScreenState::surface_at(int x, int y) const {
    for (auto const& surface : surfaces_) {
        if (surface.visible && contains(surface.rect, x, y)) return &surface;
    }
    return nullptr;
}

// A repeated state does nothing. Turning on damages the whole screen so the full frame is painted
// again, and every client process is told of the change.
void ScreenState::set_display_on(bool on) {
    if (on == display_on_) return;
    display_on_ = on;
    waking_stylus_ = false;
    waking_key_ = 0;
    if (on) compositor_.damage_all();
    Event power;
    power.kind = ScreenEventKind::display_power;
    power.display_on = on;
    send_to_every_process(power);
}

// While the display is off, every event is swallowed and a stylus or key press turns it on. After
// waking, the rest of that stroke, or that key's repeats and release, are swallowed too, so no
// window sees the tail of a gesture whose start it never got.
bool ScreenState::taken_by_wake_up(const display::InputEvent& event) {
    using display::InputKind;
    if (!display_on_) {
        if (event.kind == InputKind::stylus_down) {
            set_display_on(true);
            waking_stylus_ = true;
        } else if (event.kind == InputKind::key_down) {
            set_display_on(true);
            waking_key_ = event.vk;
        }
        // A move or release that began before the display went off wakes nothing.
        return true;
    }
    if (waking_stylus_ && (event.kind == InputKind::stylus_move || event.kind == InputKind::stylus_up)) {
        if (event.kind == InputKind::stylus_up) waking_stylus_ = false;
        return true;
    }
    if (waking_key_ != 0 && event.vk == waking_key_ && (event.kind == InputKind::key_down || event.kind == InputKind::key_up)) {
        if (event.kind == InputKind::key_up) waking_key_ = 0;
        return true;
    }
    return false;
}

void ScreenState::route(const display::InputEvent& event) {
    using display::InputKind;
    // Size switching and quit pass the wake-up filter untouched.
    if (event.kind != InputKind::next_size && event.kind != InputKind::quit && taken_by_wake_up(event)) return;
    if (route_to_shell(event)) return;
    Surface const* target = nullptr;
    switch (event.kind) {
    // The capture overrides the hit test. A disabled target receives nothing and does not become
    // the stylus owner, so its later moves and release go nowhere.
    case InputKind::stylus_down: {
        auto held = find(capture_);
        target = held != surfaces_.end() ? &*held : surface_at(event.x, event.y);
        if (target && !target->enabled) target = nullptr;
        stylus_owner_ = target ? target->window : 0;
        break;
    }
    case InputKind::stylus_move:
    case InputKind::stylus_up: {
        // Moves and the release follow the capture, else the window the press went to, even after
        // the pointer leaves it; the release ends that ownership.
        auto held = find(capture_ ? capture_ : stylus_owner_);
        if (held != surfaces_.end()) target = &*held;
        if (event.kind == InputKind::stylus_up) stylus_owner_ = 0;
        break;
    }
    case InputKind::key_down:
    case InputKind::key_up: {
        // Hot keys are checked before the foreground window; a key taken as a hot key reaches no
        // window.
        if (route_hotkey(event)) return;
        auto held = find(foreground_);
        if (held != surfaces_.end() && held->enabled) target = &*held;
        break;
    }
    case InputKind::wheel: {
        // To the window holding the stylus, else the one under the pointer; not through the shell.
        auto held = find(capture_);
        if (held != surfaces_.end()) target = &*held;
        else if (!chrome_.covers(event.x, event.y)) target = surface_at(event.x, event.y);
        if (target && !target->enabled) target = nullptr;
        break;
    }
    case InputKind::next_size:
        set_mode(display::next_screen_mode(mode_));
        return;
    default:
        return;
    }
    if (target) send_input(*target, event);
}

// The input kind is carried over into the event kind by its value. `on_window` is false when the
// window is hidden or the point lies outside it, as when a captured stroke leaves the window.
void ScreenState::send_input(const Surface& surface, const display::InputEvent& input) {
    Event event;
    event.kind = static_cast<ScreenEventKind>(input.kind);
    event.window = surface.window;
    event.x = input.x;
    event.y = input.y;
    event.vk = input.vk;
    event.character = input.character;
    event.wheel = input.wheel;
    event.on_window = surface.visible && contains(surface.rect, input.x, input.y);
    send_event(surface.link, event);
}

// Only client links get broadcast events; control links are skipped.
void ScreenState::send_to_every_process(const Event& event) {
    for (auto const& [id, link] : links_) {
        if (link.role == Role::client) send_event(id, event);
    }
}

// The serial is one past the last accepted event; with `sent` at 4 the event carries 5, and `sent`
// becomes 5 only if the outbox takes it.
bool ScreenState::send_event(LinkId id, Event event) {
    auto link = links_.find(id);
    if (link == links_.end()) return false;
    event.serial = link->second.sent + 1;
    // A dropped event is not waited for.
    if (!outbox_(id, encode(event))) return false;
    link->second.sent = event.serial;
    return true;
}

// Another slot with the same key and modifiers, the key-up flag ignored, is a conflict and is
// refused. Registering the same link, window and id again replaces the old entry.
bool ScreenState::register_hotkey(LinkId link, const RegisterHotkey& request) {
    if (links_.find(link) == links_.end()) return false;
    auto const same_slot = [&](const Hotkey& hotkey) {
        return hotkey.link == link && hotkey.window == request.window && hotkey.id == request.id;
    };
    std::uint32_t const combination = request.modifiers & ~mod_keyup;
    for (auto const& held : hotkeys_) {
        if (!same_slot(held) && held.vk == request.vk && (held.modifiers & ~mod_keyup) == combination) return false;
    }
    std::erase_if(hotkeys_, same_slot);
    hotkeys_.push_back({link, request.window, request.id, request.modifiers, request.vk});
    return true;
}

std::uint32_t ScreenState::modifiers_down(std::uint32_t vk) const {
    // The hardware buttons count as keys with the Windows key held, as on the device.
    std::uint32_t modifiers = vk >= 0xC1 && vk <= 0xC6 ? mod_win : 0;
    // Both the generic and the left and right key codes of each modifier count.
    for (auto key : keys_down_) {
        if (key == 0x10 || key == 0xA0 || key == 0xA1) modifiers |= mod_shift;
        if (key == 0x11 || key == 0xA2 || key == 0xA3) modifiers |= mod_control;
        if (key == 0x12 || key == 0xA4 || key == 0xA5) modifiers |= mod_alt;
        if (key == 0x5B || key == 0x5C) modifiers |= mod_win;
    }
    return modifiers;
}

// `keys_down_` tracks pressed keys for `modifiers_down`. A press matching a hot key's key and
// modifiers sends a hot key event and records the key in `hotkeys_down_`, so its release is
// swallowed too; the release is sent on only when the hot key asked for key up. A release matches
// on the key alone. True means the key is taken.
bool ScreenState::route_hotkey(const display::InputEvent& event) {
    bool const down = event.kind == display::InputKind::key_down;
    auto const pressed = std::find(keys_down_.begin(), keys_down_.end(), event.vk);
    if (down && pressed == keys_down_.end()) keys_down_.push_back(event.vk);
    if (!down && pressed != keys_down_.end()) keys_down_.erase(pressed);
    auto const releasing = std::find(hotkeys_down_.begin(), hotkeys_down_.end(), event.vk);
    if (!down) {
        if (releasing == hotkeys_down_.end()) return false;
        hotkeys_down_.erase(releasing);
    }
    std::uint32_t const modifiers = modifiers_down(event.vk);
    for (auto const& hotkey : hotkeys_) {
        if (hotkey.vk != event.vk) continue;
        if (down && (hotkey.modifiers & ~mod_keyup) != modifiers) continue;
        if (down && releasing == hotkeys_down_.end()) hotkeys_down_.push_back(event.vk);
        if (down || (hotkey.modifiers & mod_keyup) != 0) {
            Event pressed;
            pressed.kind = ScreenEventKind::hotkey;
            pressed.window = hotkey.window;
            pressed.hotkey_id = hotkey.id;
            pressed.modifiers = (hotkey.modifiers & ~mod_keyup) | (down ? 0 : mod_keyup);
            pressed.vk = event.vk;
            send_event(hotkey.link, pressed);
        }
        return true;
    }
    // The release of a hot key whose registration went meanwhile is still not a key.
    return !down;
}

// While a window holds the capture, the shell gets no press. Once the shell takes a press, it
// keeps the whole stroke up to the release, which runs the tap.
bool ScreenState::route_to_shell(const display::InputEvent& event) {
    using display::InputKind;
    switch (event.kind) {
    case InputKind::stylus_down:
        // A window holding the capture (an open menu) gets every tap, as on the device.
        shell_has_stylus_ = find(capture_) == surfaces_.end() && chrome_.press(event.x, event.y);
        damage_shell();
        return shell_has_stylus_;
    case InputKind::stylus_move:
        return shell_has_stylus_;
    case InputKind::stylus_up: {
        if (!shell_has_stylus_) return false;
        shell_has_stylus_ = false;
        auto const tap = chrome_.release(event.x, event.y);
        damage_shell();
        run_shell_tap(tap);
        return true;
    }
    default:
        return false;
    }
}

void ScreenState::run_shell_tap(const ShellTap& tap) {
    using display::InputKind;
    switch (tap.action) {
    case ShellTap::Action::ok: {
        // OK goes to the foreground window's link; with no foreground window the tap is dropped.
        auto front = find(foreground_);
        if (front == surfaces_.end()) return;
        Event ok;
        ok.kind = ScreenEventKind::ok_button;
        ok.window = front->window;
        send_event(front->link, ok);
        return;
    }
    case ShellTap::Action::toggle_input_panel:
        set_input_panel(!chrome_.input_panel_up());
        return;
    case ShellTap::Action::key:
        // Typed as the keyboard types: down and up, to whoever would get a real key.
        route({InputKind::key_down, 0, 0, tap.key.vk, tap.key.character});
        route({InputKind::key_up, 0, 0, tap.key.vk, 0});
        return;
    case ShellTap::Action::none:
        return;
    }
}

// Nothing happens when the chrome is not shown or the panel is already in that state; otherwise
// every client process is told.
void ScreenState::set_input_panel(bool up) {
    if (!chrome_.shown() || chrome_.input_panel_up() == up) return;
    chrome_.set_input_panel(up);
    damage_shell();
    Event panel;
    panel.kind = ScreenEventKind::input_panel;
    panel.input_panel_up = up;
    send_to_every_process(panel);
}

// Without a foreground window the chrome gets a default front: no title and no flags set.
void ScreenState::refresh_shell() {
    ShellFront front;
    auto found = find(foreground_);
    if (found != surfaces_.end()) {
        front.title = found->title;
        front.ok_button = (found->shell_flags & shell_ok_button) != 0;
        front.hide_task_bar = (found->shell_flags & shell_hide_task_bar) != 0;
        front.hide_input_panel_button = (found->shell_flags & shell_hide_input_panel_button) != 0;
    }
    chrome_.set_front(front);
    damage_shell();
}

// Moves the chrome's pending damage into the compositor.
void ScreenState::damage_shell() {
    for (auto const& rect : chrome_.take_damage()) compositor_.damage(rect);
}

// Pending chrome damage is taken and dropped, and any shell stroke in progress ends. Every link,
// control links included, gets the new size.
void ScreenState::set_mode(const display::ScreenMode& mode) {
    mode_ = mode;
    compositor_.resize(mode.width, mode.height);
    chrome_.set_mode(mode);
    chrome_.take_damage();
    shell_has_stylus_ = false;
    send_size_changed();
}

void ScreenState::send_size_changed() {
    for (auto const& [id, link] : links_) outbox_(id, encode(SizeChanged{metrics()}));
}

// Layers go back to front: chrome below, then windows from the back of the list to the front, then
// chrome above. The painted rects also pile up in `composed_` until `take_composed_area` empties
// it.
std::vector<ScreenRect> ScreenState::compose() {
    std::vector<Layer> layers = chrome_.layers_below();
    for (auto surface = surfaces_.rbegin(); surface != surfaces_.rend(); ++surface) {
        if (surface->visible) layers.push_back({surface->memory.get(), surface->rect});
    }
    auto rects = compositor_.compose(layers, chrome_.layers_above());
    composed_.insert(composed_.end(), rects.begin(), rects.end());
    return rects;
}

std::vector<ScreenRect> ScreenState::take_composed_area() { return std::exchange(composed_, {}); }

// Idle only when no damage waits and every link has acknowledged all events it was sent and does
// not report itself busy.
bool ScreenState::idle() const {
    if (compositor_.has_damage()) return false;
    return std::all_of(links_.begin(), links_.end(),
                       [](auto const& entry) { return entry.second.handled >= entry.second.sent && !entry.second.busy; });
}

// Unused once no window remains and no control link is connected; client links without windows do
// not count.
bool ScreenState::unused() const {
    return surfaces_.empty() &&
           std::none_of(links_.begin(), links_.end(), [](auto const& entry) { return entry.second.role == Role::control; });
}

// Rows are copied at four bytes per pixel, packed without the frame's stride; when the display is
// off the picture stays all zero.
std::string ScreenState::picture_message() const {
    auto const frame = compositor_.frame();
    Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    std::size_t const row_bytes = static_cast<std::size_t>(frame.width) * 4;
    // What the device shows with its display off is dark.
    picture.pixels.assign(row_bytes * static_cast<std::size_t>(frame.height), '\0');
    for (int y = 0; display_on_ && y < frame.height; ++y) {
        std::memcpy(picture.pixels.data() + row_bytes * static_cast<std::size_t>(y),
                    frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride, row_bytes);
    }
    return encode(picture);
}

// Listed front to back; a window whose link is gone reports process id 0, and only the foreground
// entry carries the focus.
std::string ScreenState::windows_message() const {
    Windows list;
    for (auto const& surface : surfaces_) {
        auto link = links_.find(surface.link);
        bool const foreground = surface.window == foreground_;
        list.windows.push_back({link != links_.end() ? static_cast<std::uint32_t>(link->second.pid) : 0, surface.window,
                                surface.class_name, surface.title, surface.rect, surface.visible, surface.enabled,
                                foreground, foreground ? focus_ : 0});
    }
    return encode(list);
}

}  // namespace platform::screen
