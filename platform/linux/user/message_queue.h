// A thread's message queue (inside the Linux back end only). Retrieval asks its sources in
// a fixed order: messages sent by other threads and processes (run, not returned), posted
// messages in strict arrival order, input (stylus and keys, fed by the screen), the quit
// request, paint (made at retrieval from the window tree's update regions, never queued)
// and the thread's due window timers (also made at retrieval). It hangs on the thread's
// ThreadRecord.
//
// The queue's lock may be held while the window tree is asked (a filter, paint); the tree
// never asks a queue (lock order in window_tree.h). Its condition is the thread's one
// waitable: whatever may give the thread something to do (a post, a send, input, an
// invalidation, a kernel object signalled) calls wake().
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/linux/user/input_targets.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace platform::detail {

class MessageQueue;

// A message sent to a window of another thread; its sender waits until it is done.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::shared_ptr<MessageQueue> reply_to;  // the sender's queue, woken on completion
    LRESULT result = 0;
    bool done = false;  // guarded by reply_to's lock
    bool from_other_process = false;
};

// While one lives, the calling thread's sends and posts are made for another process (a
// window link serving a request): their receivers are told so.
class SendingForOtherProcess {
public:
    SendingForOtherProcess();
    ~SendingForOtherProcess();
    SendingForOtherProcess(const SendingForOtherProcess&) = delete;
    SendingForOtherProcess& operator=(const SendingForOtherProcess&) = delete;

private:
    bool outer_;
};

// Which messages a retrieval takes (PeekMessageW and GetMessageW arguments).
struct MessageFilter {
    HWND window;
    UINT first;
    UINT last;
    bool matches_number(UINT message) const;
    bool matches(const MSG& message) const;
};

class MessageQueue {
public:
    using Clock = std::chrono::steady_clock;
    // More input than a person can give before a thread takes it; past it, input is refused.
    static constexpr std::size_t max_pending_input = 10000;

    explicit MessageQueue(DWORD thread_id) : thread_id_(thread_id) {}
    DWORD thread_id() const { return thread_id_; }

    // Any thread. False once the thread has ended.
    bool post(const MSG& message);
    // Stylus and key input for the thread; a mouse move right behind another one for the
    // same window replaces it.
    // from_screen: the screen waits for the thread to be idle again (screen_thread_idle); the
    // thread takes it for a window of another thread by handing it on to that thread.
    // character: what a key-down types, handed to TranslateMessage when the key is taken.
    // False, and nothing kept, when the thread has max_pending_input input messages waiting.
    bool post_input(const MSG& message, bool from_screen = false, char16_t character = 0);
    // A stylus or key event of the screen, aimed at the top-level window in message.hwnd (a
    // stylus point on the screen in message.pt; on_window: the window showed under it): the
    // window that takes it, and the point in that window, are decided when the thread takes
    // it (input_targets.h). As post_input from the screen otherwise.
    bool post_screen_input(const MSG& aimed, bool on_window, char16_t character = 0);
    // Input the thread took and gives back (a tap that was not a hold): it goes in front of
    // whatever came since, in its own order.
    void put_back_input(const std::vector<MSG>& messages);
    // The character the key-down just taken types (once); 0 when it types none.
    char16_t take_typed_character(const MSG& key_down);
    // The window a stylus-down from the screen went to, once taken by the owning thread
    // (null when none since the last call): the caller activates its top-level window.
    HWND take_tapped_window();
    // The screen waits for the thread to be idle again (a paint is pending).
    void expect_screen_idle();
    // Whether the screen waits for the thread again (input or a paint came since it was last
    // found idle).
    bool screen_waits();
    void post_quit(int exit_code);
    bool deliver(std::shared_ptr<SentMessage> message);
    // Marks a message that was sent from this queue's thread as answered.
    void complete(SentMessage& message, LRESULT result);

    // Window timers of this thread (any thread may set them for a window of this thread).
    void set_timer(HWND window, UINT_PTR id, UINT period_ms, TIMERPROC procedure);
    bool kill_timer(HWND window, UINT_PTR id);
    bool has_timer(HWND window, UINT_PTR id);
    // The timer's period, when it exists.
    bool timer_period(HWND window, UINT_PTR id, UINT& period_ms);
    // Drops the window's timers and queued messages (the window is being destroyed).
    void forget_window(HWND window);

    // The owning thread only. Runs incoming sent messages first; false when nothing
    // matched and wait is false.
    bool retrieve(MSG& message, const MessageFilter& filter, bool remove, bool wait);
    // Waits until the message this thread sent is answered, running incoming sends.
    void wait_for_reply(SentMessage& message);

    // For waits on the queue and on something else at once (MsgWaitForMultipleObjects):
    // whether messages of the wake mask's kinds wait, and a wait until the queue changes
    // (or wake() is called) after `seen` was read from generation(), or until `until`.
    bool has_waiting(DWORD wake_mask);
    std::uint64_t generation();
    void wait_for_change(std::uint64_t seen, Clock::time_point until);
    void wake();

    // The thread ends: pending senders get 0, later posts fail.
    void close();

private:
    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT period_ms;
        TIMERPROC procedure;
        Clock::time_point due;
    };

    void serve_incoming();
    void changed();  // with lock_ held
    // The sources, asked in this order with lock_ held.
    using Source = bool (MessageQueue::*)(MSG& message, const MessageFilter& filter, bool remove);
    bool take_posted(MSG& message, const MessageFilter& filter, bool remove);
    bool take_input(MSG& message, const MessageFilter& filter, bool remove);
    bool take_quit(MSG& message, const MessageFilter& filter, bool remove);
    bool take_paint(MSG& message, const MessageFilter& filter, bool remove);
    bool take_timer(MSG& message, const MessageFilter& filter, bool remove);
    static constexpr Source sources_[] = {&MessageQueue::take_posted, &MessageQueue::take_input,
                                          &MessageQueue::take_quit, &MessageQueue::take_paint,
                                          &MessageQueue::take_timer};
    Clock::time_point next_timer_due(const MessageFilter& filter) const;
    // When a wait for the next timer ends: once the timers due soon after it are due too.
    Clock::time_point next_timer_wake(const MessageFilter& filter) const;

    DWORD const thread_id_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::uint64_t generation_ = 0;
    std::deque<MSG> posted_;
    struct Input {
        MSG message;
        bool from_screen;
        char16_t character = 0;
        bool aimed = false;  // its window is decided when it is taken
        bool on_window = false;  // aimed at a window that showed under the stylus
    };
    struct HandedOn {
        DWORD thread_id;
        Input input;
    };
    // The input as the thread takes it now: its window and point decided when it was aimed
    // only; false when no window takes it.
    bool decide(const Input& input, MSG& message, std::optional<StylusAim>& stylus) const;
    bool enqueue_input(const Input& input);
    // Input taken for windows of other threads goes to them, outside lock_ (held by guard).
    void hand_on_input(std::unique_lock<std::mutex>& guard);
    std::deque<Input> input_;
    std::vector<HandedOn> handed_on_;
    StylusTrack stylus_;
    Input typed_{};  // the key-down last taken, while its character waits for TranslateMessage
    HWND tapped_ = nullptr;  // a window the stylus went down on, taken but not yet activated
    std::deque<std::shared_ptr<SentMessage>> sent_;
    std::vector<Timer> timers_;
    bool quit_ = false;
    int quit_code_ = 0;
    bool closed_ = false;
    bool screen_waits_ = false;
};

// Makes the user layer clean up after every thread that ends (see on_thread_end); called
// before the layer keeps anything for a thread.
void watch_thread_ends();
// The calling thread's queue, made at its first use.
std::shared_ptr<MessageQueue> current_queue();
// The queue of a running thread; null when it has none (yet).
std::shared_ptr<MessageQueue> find_queue(DWORD thread_id);
// Wakes the queue of the window's thread (it may have something to paint).
void wake_window_thread(HWND window);
// Sends to a window of another thread of this process and waits for the answer.
LRESULT send_to_thread(const std::shared_ptr<MessageQueue>& target, HWND window, UINT message,
                       WPARAM wparam, LPARAM lparam);

}  // namespace platform::detail
