// A process's link to the device's screen (inside the Linux back end only), for the window
// layer: a surface per top-level window in shared memory that the process draws into with
// a device context (gdi::create_surface_dc) and presents, the surface's place in the
// device-wide z-order, foreground and capture, and the stylus and key events for the
// process's windows, at screen coordinates.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/gdi/surface.h"
#include "platform/linux/screen/screen_protocol.h"
#include "platform/windows.h"

namespace platform::screen {

struct ScreenMetrics {
    int width = 0;
    int height = 0;
    int dpi = 0;  // LOGPIXELSX and LOGPIXELSY
    int bar = 0;  // the shell's task bar and bottom bar; 0 when the screen shows no shell
};

struct ScreenEvent {
    ScreenEventKind kind = ScreenEventKind::stylus_move;
    HWND window = nullptr;  // the top-level window the event is for
    POINT point{};          // screen coordinates of stylus events
    bool on_window = false; // of a stylus event: the window showed under the point
    std::uint32_t vk = 0;   // the device's virtual key (hardware buttons 0xC1-0xC6)
    char16_t character = 0; // what a key-down types, if anything
    ScreenMetrics metrics;  // after a size change
    int hotkey_id = 0;       // of a hot key
    std::uint32_t modifiers = 0;  // of a hot key; MOD_KEYUP (0x1000) on a release
    bool input_panel_up = false;  // of an input panel event
    int wheel = 0;                // of a wheel event: the turn, 120 a notch, positive away from the user
};

struct SurfaceSettings {
    RECT rect{};
    bool visible = false;
    bool enabled = true;
    // HWND_TOP (null), HWND_BOTTOM (1) or the window to go just below.
    HWND insert_after = nullptr;
    std::u16string class_name;
    std::u16string title;
    std::uint32_t shell_flags = 0;  // shell_ok_button, shell_hide_task_bar, ...
};

class ScreenClient {
public:
    using EventHandler = std::function<void(const ScreenEvent&)>;

    ScreenClient();
    ~ScreenClient();  // the surfaces go from the screen
    ScreenClient(const ScreenClient&) = delete;
    ScreenClient& operator=(const ScreenClient&) = delete;

    // Links to the device's screen, starting its server when none runs; calls below link
    // on demand too. False when the screen cannot be reached.
    bool connect();
    // Whether the last try to link was refused because the screen serves its most links
    // already; such a try gives up at once.
    bool screen_full();
    // Why the screen serves no link of this process, in the words that follow "the screen of
    // <device>": its server does not answer (stopped, hung), or it is of another version; empty
    // when neither. Until this process has been linked, later tries fail at once while that
    // server lives.
    std::string refusal_words();
    ScreenMetrics metrics();
    // The metrics of the link there is now, without linking; false when there is none.
    bool linked_metrics(ScreenMetrics& metrics);

    // The surface of a top-level window: pixels the screen shows at rect once presented.
    // Null when refused (no screen, a size over 4096 a side).
    // Whoever still holds it after destroy_surface (a paint under way) keeps pixels the
    // screen no longer shows.
    std::shared_ptr<gdi::PixelSurface> create_surface(HWND window, const SurfaceSettings& settings);
    gdi::PixelSurface* surface(HWND window);
    // A new size keeps the pixels of the overlap and gives new memory: device contexts on
    // the surface must be retargeted (gdi::retarget_surface_dc).
    bool move_surface(HWND window, const RECT& rect);
    bool show_surface(HWND window, bool visible);
    bool place_surface(HWND window, HWND insert_after);
    bool describe_surface(HWND window, bool enabled, const std::u16string& class_name, const std::u16string& title);
    bool destroy_surface(HWND window);
    // What the window asks of the shell while it is in front (shell_* flags).
    bool set_shell_flags(HWND window, std::uint32_t flags);
    // Shows what was drawn in these rectangles (surface coordinates; all when empty).
    bool present(HWND window, const std::vector<RECT>& damage = {});

    bool set_foreground(HWND window);
    // The window the screen brings in front when `leaving` leaves the front (null for none);
    // false when the screen did not answer.
    bool next_in_front(HWND leaving, HWND& next);
    // Stylus events go to this window even outside it; null releases.
    bool set_capture(HWND window);
    bool set_focus(HWND top_level, HWND focus);

    // RegisterHotKey for the device: the key with exactly these modifiers (MOD_ALT 1,
    // MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8, plus MOD_KEYUP 0x1000 for releases too) comes as
    // a hot key event for the window instead of a key, whichever window is in front. The
    // hardware buttons (0xC1-0xC6) come with MOD_WIN. False when another window holds it.
    bool register_hotkey(HWND window, int id, std::uint32_t modifiers, std::uint32_t vk);
    bool unregister_hotkey(HWND window, int id);

    // Raises or lowers the input panel; up is its state after (false when the screen did not
    // answer). Every process hears of a change before this returns.
    bool set_input_panel(bool raise, bool& up);
    bool input_panel_up(bool& up);
    // The ring of a held tap around the point (screen coordinates): dots of 8, 0 takes it away.
    bool show_hold_cue(POINT point, int dots);
    // The device-wide cursor (a system cursor id, 0 for none), sent only while the process is
    // linked (a cursor alone starts no screen); a new link gets it again.
    void set_cursor(std::uint32_t cursor);
    // Display power: off darkens the screen until the next tap or key.
    bool set_display_power(bool on);
    // query_display_power (1 on, 0 off) or query_cursor; false when the screen cannot be
    // reached.
    bool query(std::uint32_t what, std::uint32_t& value);
    // As query_display_power, asked of the screen once a link: its display power events
    // keep the answer after that, so that a form checking it every second costs no round trip.
    bool display_power(std::uint32_t& on);

    // Returns once the screen has carried out every call made before (false after five
    // seconds, or when called from the event handler).
    bool sync();

    // Called on the link's own thread for every event; it may call this client. After it
    // returns the screen counts the event as handled, unless the process is busy.
    void set_event_handler(EventHandler handler);
    // While busy (paint pending, messages not yet handled), the screen's wait for idle
    // waits for this process. The screen is told at its wait's fence, not at every change.
    void set_busy(bool busy);

private:
    struct Link;
    class Surface;
    bool connect_locked();
    // The screen does not answer (no version), or is of that version (0: an older one that
    // names none).
    void refuse(int server_process, std::optional<std::uint32_t> server_version = std::nullopt);
    bool refusal_stands() const;
    // Sends on the link, linking again once when it broke.
    bool send(const std::string& message, int pass_fd = -1);
    template <class Message>
    bool send_request(const Message& message) {
        return send_encoded(encode(message));
    }
    bool send_encoded(const std::string& message);
    // Sends a request that the screen answers with a value, and waits for the answer.
    bool ask(const std::string& request, std::uint32_t& value);
    bool ask(const std::string& request, std::uint64_t& value, bool display_power_query = false);
    Surface* find(HWND window);
    void read_events(Link& link);
    void deliver(Link& link, std::uint64_t serial, const ScreenEvent& event);
    // Reports the busy state and the last event handled on the link; with events_mutex_ held.
    void tell_idle_state(Link& link);

    // Guards the link and the surfaces; never held by the link's thread.
    std::mutex mutex_;
    std::unique_ptr<Link> link_;
    // Links that broke; their threads are joined at the end.
    std::vector<std::unique_ptr<Link>> retired_;
    std::vector<std::shared_ptr<Surface>> surfaces_;
    std::uint32_t cursor_ = 0;
    bool full_ = false;
    struct Refusal {
        std::string device;
        int server_process = 0;
        bool server_version_told = false;
        std::uint32_t server_version = 0;
    };
    std::optional<Refusal> refusal_;
    bool ever_linked_ = false;
    // Guards the handler and the busy state, which the link's thread reads.
    std::mutex events_mutex_;
    EventHandler handler_;
    bool busy_ = false;
    std::uint64_t last_serial_ = 0;
    // What the screen was last told, and the link the reports go on (the newest).
    bool told_busy_ = false;
    std::uint64_t told_serial_ = 0;
    Link* events_link_ = nullptr;
    std::condition_variable synced_;
    std::uint64_t syncs_sent_ = 0;
    std::uint64_t syncs_answered_ = 0;
    std::map<std::uint64_t, std::uint64_t> results_;
    std::thread::id link_thread_;
    // The display power as the link last told it, and the ask whose answer tells it; both are
    // taken in the order the link brings answers and events.
    std::optional<std::uint32_t> display_power_;
    std::uint64_t display_power_ask_ = 0;
};

}  // namespace platform::screen
