// What the screen server knows (inside the Linux back end only): the links, the device-wide
// z-order of top-level surfaces, foreground, capture and focus, the composed frame, and where
// input goes. Not thread-safe: the server holds its lock around every call. It never waits:
// messages to links go to the outbox, which only queues them (false when it dropped one,
// as for a client whose queue is full).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/screen/compositor.h"
#include "platform/linux/screen/screen_protocol.h"
#include "platform/linux/screen/shell_chrome.h"

namespace platform::screen {

using LinkId = std::uint64_t;

class ScreenState {
public:
    using Outbox = std::function<bool(LinkId, std::string message)>;

    // With the shell, its bars and input panel are drawn over the windows and take the taps
    // on them.
    ScreenState(const display::ScreenMode& mode, Outbox outbox, bool shell = false);

    void add_link(LinkId link, pid_t pid, Role role);
    // Removes the link's surfaces and repaints where they were.
    void remove_link(LinkId link);
    // Carries out a request of a linked client that needs no reply from the server's
    // threads (screenshot, list and wait are answered by the server); memory comes with
    // create_surface and with a set_rect that changes the size. False when refused.
    bool handle(LinkId link, const Request& request, std::unique_ptr<SurfacePixels> memory);
    // A device-wide hot key for the window (any window of the link's process): false when
    // another window holds the same key and modifiers. The same window and id again
    // replaces its key.
    bool register_hotkey(LinkId link, const RegisterHotkey& request);
    // Stylus and keys from the driver or the control link, to the client they are for.
    void route(const display::InputEvent& event);

    // Display power: off shows a dark screen until the next tap or key, which switches it on
    // and goes to no window (nor does the rest of that tap, nor that key's release).
    void set_display_on(bool on);
    bool display_on() const { return display_on_; }
    // The device-wide cursor: a system cursor id (32512...), 0 for none.
    std::uint32_t cursor() const { return cursor_; }

    void set_mode(const display::ScreenMode& mode);
    const display::ScreenMode& mode() const { return mode_; }

    bool needs_compose() const { return compositor_.has_damage(); }
    std::vector<ScreenRect> compose();
    display::Frame frame() const { return compositor_.frame(); }
    // The area composed since the last call.
    std::vector<ScreenRect> take_composed_area();

    // Nothing to compose, and every client has handled the events sent to it and paints
    // nothing.
    bool idle() const;
    // The server may end: no surface and no control link.
    bool unused() const;

    std::string picture_message() const;
    std::string windows_message() const;
    // The topmost shown, enabled window other than `leaving` that takes the front; 0 for none.
    std::uint64_t next_in_front(std::uint64_t leaving) const;

    std::size_t surface_count() const { return surfaces_.size(); }
    // Whether a program has made a window on the screen since it started, even one gone since.
    bool had_a_surface() const { return had_a_surface_; }
    bool input_panel_up() const { return chrome_.input_panel_up(); }

private:
    struct Surface {
        std::uint64_t window = 0;
        LinkId link = 0;
        ScreenRect rect;
        bool visible = false;
        bool enabled = true;
        std::string class_name;
        std::string title;
        std::uint32_t shell_flags = 0;
        std::unique_ptr<SurfacePixels> memory;
    };
    struct Hotkey {
        LinkId link = 0;
        std::uint64_t window = 0;
        std::uint32_t id = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t vk = 0;
    };
    struct Link {
        pid_t pid = 0;
        Role role = Role::client;
        std::uint64_t sent = 0;
        std::uint64_t handled = 0;
        bool busy = false;
    };

    // The link a request came on.
    struct Sender {
        LinkId id;
        Link& link;
    };
    using Memory = std::unique_ptr<SurfacePixels>;
    // What each request does; false when refused. Requests that the server answers itself
    // do nothing here.
    template <class Message>
    bool carry_out(Sender, const Message&, Memory&) {
        return false;
    }
    bool carry_out(Sender sender, const SetInputPanel& request, Memory& memory);
    bool carry_out(Sender sender, const HoldCue& request, Memory& memory);
    bool carry_out(Sender sender, const CreateSurface& request, Memory& memory);
    bool carry_out(Sender sender, const ReportIdle& request, Memory& memory);
    bool carry_out(Sender sender, const InjectStylus& request, Memory& memory);
    bool carry_out(Sender sender, const InjectWheel& request, Memory& memory);
    bool carry_out(Sender sender, const InjectKey& request, Memory& memory);
    bool carry_out(Sender sender, const SetSize& request, Memory& memory);
    bool carry_out(Sender sender, const RegisterHotkey& request, Memory& memory);
    bool carry_out(Sender sender, const UnregisterHotkey& request, Memory& memory);
    bool carry_out(Sender sender, const SetCursor& request, Memory& memory);
    bool carry_out(Sender sender, const SetDisplayPower& request, Memory& memory);
    bool carry_out(Sender sender, const SetForeground& request, Memory& memory);
    bool carry_out(Sender sender, const SetCapture& request, Memory& memory);
    bool carry_out(Sender sender, const SetFocus& request, Memory& memory);
    bool carry_out(Sender sender, const SetRect& request, Memory& memory);
    bool carry_out(Sender sender, const SetVisible& request, Memory& memory);
    bool carry_out(Sender sender, const SetZ& request, Memory& memory);
    bool carry_out(Sender sender, const SetProperties& request, Memory& memory);
    bool carry_out(Sender sender, const SetShellFlags& request, Memory& memory);
    bool carry_out(Sender sender, const DestroySurface& request, Memory& memory);
    bool carry_out(Sender sender, const Present& request, Memory& memory);

    // Surfaces_ is in z-order, top first.
    std::vector<Surface>::iterator find(std::uint64_t window);
    Surface* owned(LinkId link, std::uint64_t window);
    bool create(LinkId link, const CreateSurface& request, std::unique_ptr<SurfacePixels> memory);
    // The surfaces of the process behind the link, over all its links.
    std::size_t surfaces_of_process(LinkId link) const;
    bool set_rect(Surface& surface, const ScreenRect& rect, std::unique_ptr<SurfacePixels> memory);
    void place(std::uint64_t window, std::uint64_t insert_after);
    void raise_above_other_programs(std::uint64_t window);
    void present(const Surface& surface, const std::vector<ScreenRect>& rects);
    void damage(const Surface& surface);
    void forget(std::uint64_t window);
    const Surface* surface_at(int x, int y) const;
    void send_input(const Surface& surface, const display::InputEvent& input);
    // Numbers the event in the link's count and queues it; false when dropped.
    bool send_event(LinkId link, Event event);
    // To every process's link (not the control links).
    void send_to_every_process(const Event& event);
    // True when the key went as a hot key (or is the release of one).
    bool route_hotkey(const display::InputEvent& event);
    // True when the input woke the display or is the rest of what woke it.
    bool taken_by_wake_up(const display::InputEvent& event);
    std::uint32_t modifiers_down(std::uint32_t vk) const;
    void send_size_changed();
    Metrics metrics() const;
    // The shell shows what the foreground window asks of it.
    void refresh_shell();
    void damage_shell();
    void set_input_panel(bool up);
    // A stylus event the shell takes (it went down on the shell).
    bool route_to_shell(const display::InputEvent& event);
    void run_shell_tap(const ShellTap& tap);

    display::ScreenMode mode_;
    Outbox outbox_;
    Compositor compositor_;
    ShellChrome chrome_;
    bool shell_has_stylus_ = false;
    // The link whose held tap the ring shows (0: none); it goes with that link.
    LinkId hold_cue_link_ = 0;
    std::vector<Surface> surfaces_;
    bool had_a_surface_ = false;
    std::map<LinkId, Link> links_;
    std::uint64_t foreground_ = 0;
    std::uint64_t capture_ = 0;
    std::uint64_t focus_ = 0;
    std::uint64_t stylus_owner_ = 0;
    std::vector<ScreenRect> composed_;
    std::vector<Hotkey> hotkeys_;
    // Keys down now (for hot key modifiers), and the hot keys whose release is theirs.
    std::vector<std::uint32_t> keys_down_;
    std::vector<std::uint32_t> hotkeys_down_;
    bool display_on_ = true;
    bool waking_stylus_ = false;
    std::uint32_t waking_key_ = 0;
    std::uint32_t cursor_ = 0;
};

}  // namespace platform::screen
