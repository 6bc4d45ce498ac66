// The process's top-level windows on the device's screen, and the screen's events as the
// owning threads' messages.
#include "platform/linux/user/screen_windows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/kernel.h"
#include "platform/linux/display/display_driver.h"
#include "platform/linux/gdi/device_context.h"
#include "platform/linux/screen/screen_client.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/shell_layout.h"
#include "platform/linux/user/input_state.h"
#include "platform/linux/user/input_targets.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/window_tree.h"
#include "platform/messages.h"

using platform::screen::ScreenClient;
using platform::screen::ScreenEvent;
using platform::screen::ScreenEventKind;

namespace platform::detail {
namespace {

constexpr WPARAM stylus_pressed = MK_LBUTTON;
constexpr WPARAM screen_size_setting = 0x3002;
constexpr WPARAM input_panel_setting = 224;  // SPI_SETSIPINFO

LPARAM pack(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(high & 0xFFFF) << 16) | static_cast<DWORD>(low & 0xFFFF));
}

bool is_empty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The screen as this process sees it: its link, what it last told the screen of each
// window, and the state of the stylus and keys between events.
class ScreenWindows {
public:
    static ScreenWindows& instance() {
        // Never destroyed: the link's thread may still deliver while the process exits; the
        // screen drops the process's surfaces when its link closes.
        static auto* const windows = new ScreenWindows;
        return *windows;
    }

    // Links to the screen; a screen that takes no link of this process ends it, saying why.
    void link_or_end() {
        if (client_.connect()) return;
        if (client_.screen_full()) end_without_screen("is full: it serves its most programs and tools already");
        end_if_refused();
        end_without_screen();
    }

    // Ends the process, saying why, when the screen did not answer its link in time or is of
    // another version.
    void end_if_refused() {
        std::string const refusal = client_.refusal_words();
        if (!refusal.empty()) end_without_screen(refusal.c_str());
    }

    ScreenClient& client() { return client_; }

    ScreenSize size() {
        std::lock_guard lock(mutex_);
        // The screen linked now knows best; a link that ended may have been another screen's.
        // A process without windows yet asks a screen that runs (a skin is chosen by its size
        // before the first window), but starts none only to learn a size.
        screen::ScreenMetrics metrics;
        bool const ask = !known_.empty() || screen::screen_server_running();
        if (client_.linked_metrics(metrics) || (ask && (metrics = client_.metrics()).width > 0)) {
            if (metrics.width != size_.width || metrics.height != size_.height || metrics.bar != size_.bar)
                remember_size(metrics);
            return size_;
        }
        auto const mode = display::screen_mode_from_environment();
        int const bar = screen::shell_shown_from_environment() ? screen::shell_bar_height(mode.width) : 0;
        return ScreenSize{mode.width, mode.height, mode.dpi, bar};
    }

    void change_shell_flags(HWND window, std::uint32_t set, std::uint32_t clear) {
        std::lock_guard lock(mutex_);
        auto& flags = shell_flags_[window];
        flags = (flags & ~clear) | set;
        if (known_.count(window)) {
            known_[window].shell_flags = flags;
            client_.set_shell_flags(window, flags);
        }
    }

    void sync(HWND window) {
        auto const facts = window_facts(window);
        if (!facts || facts->destroying) return;
        std::lock_guard lock(mutex_);
        auto known = known_.find(window);
        if (facts->is_child()) {
            if (known != known_.end()) forget(window);
            return;
        }
        bool const shown = is_window_shown(window) && !is_empty(facts->rect);
        if (known == known_.end()) {
            if (shown) create(window, *facts);
            return;
        }
        auto& told = known->second;
        if (!same_rect(told.rect, facts->rect) && !is_empty(facts->rect) && client_.move_surface(window, facts->rect)) {
            told.rect = facts->rect;
        }
        if (told.visible != shown && client_.show_surface(window, shown)) told.visible = shown;
        bool const enabled = (facts->style & WS_DISABLED) == 0;
        auto const title = window_text(window).value_or(u"");
        if ((told.enabled != enabled || told.title != title) &&
            client_.describe_surface(window, enabled, told.class_name, title)) {
            told.enabled = enabled;
            told.title = title;
        }
    }

    void place(HWND window) {
        std::lock_guard lock(mutex_);
        if (!known_.count(window)) return;
        client_.place_surface(window, window_above_on_screen(window));
    }

    void remove(HWND window) {
        std::lock_guard lock(mutex_);
        bool const was_on_screen = known_.count(window) != 0;
        if (was_on_screen) forget(window);
        shell_flags_.erase(window);
        std::lock_guard input_lock(input_mutex_);
        auto const thread = was_on_screen ? window_thread(window) : std::nullopt;
        if (!thread) return;
        // The screen may have aimed input at it already: that input still goes to its thread.
        departed_.push_back({window, *thread});
        if (departed_.size() > departed_kept) departed_.pop_front();
    }

    void present(HWND top_level, const std::vector<RECT>& damage) {
        {
            std::lock_guard lock(mutex_);
            if (!known_.count(top_level)) return;
        }
        client_.present(top_level, damage);
    }

    // Foreground, capture and focus matter to the screen only for windows on it.
    bool is_on_screen(HWND top_level) {
        std::lock_guard lock(mutex_);
        return known_.count(top_level) != 0;
    }

    bool paint_pending(HWND window) {
        HWND const top = top_level_of(window);
        auto const thread = window_thread(window);
        std::lock_guard lock(input_mutex_);
        if (!thread || !on_screen_.count(top)) return false;
        mark_busy(*thread);
        return true;
    }

    // Input another thread took for a window of this one.
    void hand_on(DWORD thread_id, const MSG& message, char16_t character) {
        std::lock_guard lock(input_mutex_);
        post_input(thread_id, message, Aim{}, character);
    }

    void thread_idle(DWORD thread_id) {
        std::lock_guard lock(input_mutex_);
        // Input that came after the thread was found idle keeps it busy: it finds it next.
        auto const queue = find_queue(thread_id);
        if (queue && queue->screen_waits()) return;
        if (busy_threads_.erase(thread_id) && busy_threads_.empty()) client_.set_busy(false);
    }

private:
    struct Departed {
        HWND window;
        DWORD thread_id;
    };
    // Top-level windows gone from the screen whose input may still come: more than the
    // screen can aim at between its last routing and its hearing of their end.
    static constexpr std::size_t departed_kept = 16;

    ScreenWindows() {
        client_.set_event_handler([this](const ScreenEvent& event) { on_event(event); });
    }

    void create(HWND window, const WindowFacts& facts) {
        screen::SurfaceSettings settings;
        settings.rect = facts.rect;
        settings.visible = true;
        settings.enabled = (facts.style & WS_DISABLED) == 0;
        settings.insert_after = window_above_on_screen(window);
        settings.class_name = facts.window_class ? facts.window_class->name : u"";
        settings.title = window_text(window).value_or(u"");
        if (facts.ex_style & WS_EX_NOACTIVATE) shell_flags_[window] |= screen::shell_no_activate;
        auto const flags = shell_flags_.find(window);
        if (flags != shell_flags_.end()) settings.shell_flags = flags->second;
        link_or_end();
        auto surface = client_.create_surface(window, settings);
        if (!surface) return;
        known_[window] = settings;
        {
            std::lock_guard input_lock(input_mutex_);
            on_screen_.insert(window);
        }
        set_window_surface(window, std::move(surface));
        invalidate_window(window, nullptr, true);
        wake_window_thread(window);
    }

    // A program whose windows the screen does not take would live on unseen, and later
    // starts would hand it their command lines. One line says why; no box does, for the
    // screen that takes none of this program's windows would take no notice's either.
    [[noreturn]] static void end_without_screen(const char* why = "did not take this program's window") {
        std::fprintf(stderr, "sonbrix: the device's screen (%s) %s: ending\n", screen::shown_screen_socket_path().c_str(),
                     why);
        std::fflush(stderr);
        ::_exit(1);
    }

    void forget(HWND window) {
        {
            std::lock_guard input_lock(input_mutex_);
            on_screen_.erase(window);
        }
        set_window_surface(window, nullptr);
        client_.destroy_surface(window);
        known_.erase(window);
    }

    // The process's own window just above this one that is on the screen; HWND_TOP when none.
    HWND window_above_on_screen(HWND window) {
        HWND above = nullptr;
        for (HWND top : top_level_windows()) {
            if (top == window) break;
            if (known_.count(top)) above = top;
        }
        return above;
    }

    void remember_size(const screen::ScreenMetrics& metrics) {
        size_ = ScreenSize{metrics.width, metrics.height, metrics.dpi, metrics.bar};
        gdi::set_screen_metrics({metrics.width, metrics.height, metrics.dpi});
    }

    void on_event(const ScreenEvent& event) {
        switch (event.kind) {
        case ScreenEventKind::stylus_down:
        case ScreenEventKind::stylus_move:
        case ScreenEventKind::stylus_up: on_stylus(event); break;
        case ScreenEventKind::key_down:
        case ScreenEventKind::key_up: on_key(event); break;
        case ScreenEventKind::wheel: on_wheel(event); break;
        case ScreenEventKind::size_changed: on_size_changed(event); break;
        case ScreenEventKind::hotkey:
            PostMessageW(event.window, WM_HOTKEY, static_cast<WPARAM>(event.hotkey_id),
                         pack(static_cast<int>(event.modifiers), static_cast<int>(event.vk)));
            break;
        case ScreenEventKind::ok_button: PostMessageW(event.window, WM_COMMAND, IDOK, 0); break;
        case ScreenEventKind::input_panel:
            for (HWND top : top_level_windows()) PostMessageW(top, WM_SETTINGCHANGE, input_panel_setting, 0);
            break;
        case ScreenEventKind::surface_refused: end_without_screen(); break;
        case ScreenEventKind::display_power: break;
        }
    }

    // Aimed at the top-level window the screen chose; the thread decides which of its windows
    // takes it, and where in it the point lies, when it takes it (input_targets.h).
    void on_stylus(const ScreenEvent& event) {
        std::lock_guard lock(input_mutex_);
        auto const thread = thread_of(event.window);
        if (!thread) return;
        bool const up = event.kind == ScreenEventKind::stylus_up;
        if (event.kind != ScreenEventKind::stylus_move) stylus_down_ = !up;
        MSG message{};
        message.hwnd = event.window;
        message.message = up ? WM_LBUTTONUP : event.kind == ScreenEventKind::stylus_move ? WM_MOUSEMOVE : WM_LBUTTONDOWN;
        message.wParam = up ? 0 : stylus_pressed;
        message.lParam = pack(event.point.x, event.point.y);
        message.pt = event.point;
        post_input(*thread, message, Aim{true, event.on_window});
    }

    // To the window holding the capture, else the one under the pointer.
    void on_wheel(const ScreenEvent& event) {
        auto const thread = window_thread(event.window);
        if (!thread) return;
        std::lock_guard lock(input_mutex_);
        HWND target = live(input_state().capture(*thread));
        if (!target) target = window_under(event.window, event.point);
        if (!target || is_disabled(target)) return;
        WPARAM held = stylus_down_ ? stylus_pressed : 0;
        if (keys_down_.count(static_cast<std::uint32_t>(VK_SHIFT))) held |= MK_SHIFT;
        if (keys_down_.count(static_cast<std::uint32_t>(VK_CONTROL))) held |= MK_CONTROL;
        MSG message{};
        message.hwnd = target;
        message.message = WM_MOUSEWHEEL;
        message.wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(event.wheel)) << 16) | held;
        message.lParam = pack(event.point.x, event.point.y);
        message.pt = event.point;
        post_input(*thread, message, Aim{});
    }

    // Aimed at the top-level window the screen chose; it goes to the thread's focus window
    // as the thread takes it (input_targets.h).
    void on_key(const ScreenEvent& event) {
        std::lock_guard lock(input_mutex_);
        auto const thread = thread_of(event.window);
        if (!thread) return;
        bool const down = event.kind == ScreenEventKind::key_down;
        bool const was_down = keys_down_.count(event.vk) != 0;
        if (down) keys_down_.insert(event.vk);
        else keys_down_.erase(event.vk);
        MSG message{};
        message.hwnd = event.window;
        message.message = down ? WM_KEYDOWN : WM_KEYUP;
        message.wParam = event.vk;
        message.lParam = static_cast<LPARAM>(1u | (was_down ? 1u << 30 : 0u) | (down ? 0u : 1u << 31));
        post_input(*thread, message, Aim{true, false}, down ? event.character : u'\0');
    }

    void on_size_changed(const ScreenEvent& event) {
        {
            std::lock_guard lock(mutex_);
            remember_size(event.metrics);
        }
        // Posted, not sent: a window thread waiting for the screen must not wait for this one.
        for (HWND top : top_level_windows()) PostMessageW(top, WM_SETTINGCHANGE, screen_size_setting, 0);
    }

    // With input_mutex_ held: the thread of a window the screen aimed at, while the window
    // is there or lately gone.
    std::optional<DWORD> thread_of(HWND window) {
        if (auto const thread = window_thread(window)) return thread;
        for (auto const& gone : departed_) {
            if (gone.window == window) return gone.thread_id;
        }
        return std::nullopt;
    }

    struct Aim {
        bool aimed = false;      // the window is decided when the thread takes the input
        bool on_window = false;  // the aimed window showed under the stylus
    };

    // With input_mutex_ held. Input a thread has left waiting past any person's pace is
    // refused whole, and said, rather than kept without its character or order.
    void post_input(DWORD thread, MSG message, Aim aim, char16_t character = 0) {
        auto const queue = find_queue(thread);
        if (!queue) return;
        message.time = GetTickCount();
        mark_busy(thread);
        bool const kept = aim.aimed ? queue->post_screen_input(message, aim.on_window, character)
                                    : queue->post_input(message, true, character);
        if (!kept)
            std::fprintf(stderr, "screen: input refused, thread %lu has %zu input messages waiting\n",
                         static_cast<unsigned long>(thread), MessageQueue::max_pending_input);
    }

    // With input_mutex_ held.
    void mark_busy(DWORD thread_id) {
        if (busy_threads_.empty()) client_.set_busy(true);
        busy_threads_.insert(thread_id);
    }

    static HWND live(HWND window) { return window && window_facts(window) ? window : nullptr; }

    ScreenClient client_;
    // Guards what the process told the screen of its windows.
    std::mutex mutex_;
    std::map<HWND, screen::SurfaceSettings> known_;
    // What windows ask of the shell, kept from before they are on the screen.
    std::map<HWND, std::uint32_t> shell_flags_;
    ScreenSize size_;
    // Guards the input state below; taken on the link's thread.
    std::mutex input_mutex_;
    bool stylus_down_ = false;
    std::deque<Departed> departed_;
    std::set<std::uint32_t> keys_down_;
    std::set<DWORD> busy_threads_;
    std::set<HWND> on_screen_;
};

}  // namespace

ScreenSize screen_size() { return ScreenWindows::instance().size(); }

RECT work_area() {
    auto const size = screen_size();
    auto const area = screen::shell_layout(size.width, size.height, size.dpi, size.bar > 0).work_area;
    return RECT{area.left, area.top, area.right, area.bottom};
}

void change_shell_flags(HWND top_level, std::uint32_t set, std::uint32_t clear) {
    ScreenWindows::instance().change_shell_flags(top_level, set, clear);
}

bool raise_input_panel(bool raise) {
    bool up = false;
    return ScreenWindows::instance().client().set_input_panel(raise, up) && up == raise;
}

bool input_panel_is_up() {
    bool up = false;
    return ScreenWindows::instance().client().input_panel_up(up) && up;
}

void show_hold_cue(POINT point, int dots) { ScreenWindows::instance().client().show_hold_cue(point, dots); }

void sync_screen_window(HWND window) { ScreenWindows::instance().sync(window); }
void place_screen_window(HWND window) { ScreenWindows::instance().place(window); }
void remove_screen_window(HWND window) { ScreenWindows::instance().remove(window); }

void present_screen_window(HWND top_level, const std::vector<RECT>& damage) {
    ScreenWindows::instance().present(top_level, damage);
}

// The foreground and focus changes are done when the call returns: a key that another
// process gives the screen afterwards goes to the new window, not to the one before it.
void screen_foreground_changed(HWND top_level) {
    auto& windows = ScreenWindows::instance();
    if (windows.is_on_screen(top_level) && windows.client().set_foreground(top_level)) windows.client().sync();
}

bool screen_window_known(HWND top_level) { return ScreenWindows::instance().is_on_screen(top_level); }

HWND screen_next_in_front(HWND leaving) {
    auto& windows = ScreenWindows::instance();
    HWND next = nullptr;
    if (!windows.client().next_in_front(leaving, next)) return nullptr;
    return next;
}

void screen_capture_changed(HWND previous, HWND window) {
    auto& windows = ScreenWindows::instance();
    HWND const top = top_level_of(window ? window : previous);
    if (windows.is_on_screen(top)) windows.client().set_capture(window ? top : nullptr);
}

void screen_focus_changed(HWND top_level, HWND focus) {
    auto& windows = ScreenWindows::instance();
    if (windows.is_on_screen(top_level) && windows.client().set_focus(top_level, focus)) windows.client().sync();
}

bool register_screen_hotkey(HWND window, int id, UINT modifiers, UINT vk) {
    return ScreenWindows::instance().client().register_hotkey(window, id, modifiers, vk);
}

bool unregister_screen_hotkey(HWND window, int id) {
    // Done when the call returns, as RegisterHotKey is: the key's next press is a key again.
    auto& client = ScreenWindows::instance().client();
    return client.unregister_hotkey(window, id) && client.sync();
}

bool screen_reachable() { return ScreenWindows::instance().client().connect(); }

void screen_cursor_changed(std::uint32_t cursor) { ScreenWindows::instance().client().set_cursor(cursor); }

bool set_screen_display_power(bool on) { return ScreenWindows::instance().client().set_display_power(on); }

bool screen_display_power(bool& on) {
    std::uint32_t value = 0;
    if (!ScreenWindows::instance().client().display_power(value)) return false;
    on = value == 1;
    return true;
}

bool screen_paint_pending(HWND window) { return ScreenWindows::instance().paint_pending(window); }
bool sync_screen() { return ScreenWindows::instance().client().sync(); }

void screen_thread_idle(DWORD thread_id) { ScreenWindows::instance().thread_idle(thread_id); }

void hand_screen_input(DWORD thread_id, const MSG& message, char16_t character) {
    ScreenWindows::instance().hand_on(thread_id, message, character);
}

}  // namespace platform::detail

void platform::end_unless_screen_answers() {
    if (!platform::screen::screen_server_running()) return;
    auto& windows = platform::detail::ScreenWindows::instance();
    if (!windows.client().connect()) windows.end_if_refused();
}
