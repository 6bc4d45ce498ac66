/*
 * Keeps one thread's messages: posted messages, input, messages sent from other threads, timers
 * and a quit request, all under one mutex. Every change bumps a generation counter and wakes the
 * condition variable, so a thread blocked in retrieve, wait_for_reply or wait_for_change sees it.
 * retrieve first serves sent messages, then asks each source in turn for a message matching the
 * filter. Input meant for another thread's window is handed on after the lock is released, and the
 * screen is told when the thread goes idle. When a thread ends, its queue is closed and its
 * windows are dropped.
 */
#include "platform/linux/user/message_queue.h"

#include <algorithm>
#include <utility>

#include "platform/datetime.h"
#include "platform/linux/kernel/thread_registry.h"
#include "platform/linux/user/input_state.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/linux/user/window_tree.h"

namespace platform::detail {

namespace {

// A filter window value that matches only messages with no window (see matches), and that
// take_paint never answers.
HWND const thread_messages_only = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
// Set for a scope by SendingForOtherProcess; post tags the message's lPrivate with it and
// send_to_thread copies it into the SentMessage.
thread_local bool sending_for_other_process = false;
// Timers due within this long after the first one wake the thread together, the first one a
// little late, as the handheld's timers keep to its system tick of 15.6 ms: timers that
// run side by side (a form's lamps, its heartbeat) cost one wake-up, not one each.
constexpr auto timer_slack = std::chrono::milliseconds(10);

}  // namespace

// A range of 0..0 means any number; otherwise both ends count, so first=0x100, last=0x108 takes
// 0x100 through 0x108.
bool MessageFilter::matches_number(UINT message) const {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

// WM_QUIT passes every filter; a window filter also takes messages whose window is_window_within
// it.
bool MessageFilter::matches(const MSG& message) const {
    if (message.message == WM_QUIT) return true;
    if (!matches_number(message.message)) return false;
    if (!window) return true;
    if (window == thread_messages_only) return message.hwnd == nullptr;
    return message.hwnd && is_window_within(message.hwnd, window);
}

// Called with lock_ held. Waiters compare against the generation they saw before waiting, so a
// change made between their check and their wait still wakes them.
void MessageQueue::changed() {
    ++generation_;
    wake_.notify_all();
}

// False once the queue is closed, so a post to an ended thread is refused.
bool MessageQueue::post(const MSG& message) {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    posted_.push_back(message);
    posted_.back().lPrivate = sending_for_other_process ? msg_posted_by_other_process : 0;
    changed();
    return true;
}

bool MessageQueue::post_input(const MSG& message, bool from_screen, char16_t character) {
    return enqueue_input(Input{message, from_screen, character});
}

bool MessageQueue::post_screen_input(const MSG& aimed, bool on_window, char16_t character) {
    return enqueue_input(Input{aimed, true, character, true, on_window});
}

// A move that follows a move to the same window with the same aimed flag replaces it, so only the
// latest point waits and the queue does not grow while the thread is busy. Only a new entry counts
// against max_pending_input; when it is full the input is dropped and false is returned.
// screen_waits_ stays set until retrieve reports the thread idle.
bool MessageQueue::enqueue_input(const Input& input) {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    MSG const& message = input.message;
    if (message.message == WM_MOUSEMOVE && !input_.empty() && input_.back().message.message == WM_MOUSEMOVE &&
        input_.back().message.hwnd == message.hwnd && input_.back().aimed == input.aimed) {
        input_.back() = input;
        input_.back().character = 0;
    } else {
        if (input_.size() >= max_pending_input) return false;
        input_.push_back(input);
    }
    screen_waits_ = screen_waits_ || input.from_screen;
    changed();
    return true;
}

// Pushed to the front in reverse, so [A, B] goes in as B, then A, and comes out A, B ahead of
// newer input. The messages come back as decided, not from the screen.
void MessageQueue::put_back_input(const std::vector<MSG>& messages) {
    std::lock_guard guard(lock_);
    if (closed_ || messages.empty()) return;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) input_.push_front(Input{*it, false, 0});
    changed();
}

// Makes retrieve report the thread idle to the screen once input is empty and no window needs
// paint.
void MessageQueue::expect_screen_idle() {
    std::lock_guard guard(lock_);
    screen_waits_ = true;
}

bool MessageQueue::screen_waits() {
    std::lock_guard guard(lock_);
    return screen_waits_;
}

void MessageQueue::post_quit(int exit_code) {
    std::lock_guard guard(lock_);
    quit_ = true;
    quit_code_ = exit_code;
    changed();
}

bool MessageQueue::deliver(std::shared_ptr<SentMessage> message) {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    sent_.push_back(std::move(message));
    changed();
    return true;
}

void MessageQueue::complete(SentMessage& message, LRESULT result) {
    std::lock_guard guard(lock_);
    message.result = result;
    message.done = true;
    changed();
}

// Setting a window and id that already has a timer restarts it from now with the new period
// instead of adding a second one; a period of 100 first fires 100 ms from now.
void MessageQueue::set_timer(HWND window, UINT_PTR id, UINT period_ms, TIMERPROC procedure) {
    std::lock_guard guard(lock_);
    auto const due = Clock::now() + std::chrono::milliseconds(period_ms);
    for (auto& timer : timers_) {
        if (timer.window == window && timer.id == id) {
            timer = Timer{window, id, period_ms, procedure, due};
            changed();
            return;
        }
    }
    timers_.push_back(Timer{window, id, period_ms, procedure, due});
    changed();
}

// False when the window has no timer of that id.
bool MessageQueue::kill_timer(HWND window, UINT_PTR id) {
    std::lock_guard guard(lock_);
    auto const it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    changed();
    return true;
}

bool MessageQueue::has_timer(HWND window, UINT_PTR id) {
    UINT ignored;
    return timer_period(window, id, ignored);
}

bool MessageQueue::timer_period(HWND window, UINT_PTR id, UINT& period_ms) {
    std::lock_guard guard(lock_);
    for (auto const& timer : timers_) {
        if (timer.window == window && timer.id == id) {
            period_ms = timer.period_ms;
            return true;
        }
    }
    return false;
}

// Drops timers, posted messages and input sent straight to the window, and clears the stylus and
// tap state so no handle to it stays behind.
void MessageQueue::forget_window(HWND window) {
    std::lock_guard guard(lock_);
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
    std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == window; });
    // Input aimed at the window goes where the stylus or the focus is when it is taken.
    std::erase_if(input_, [&](const Input& input) { return !input.aimed && input.message.hwnd == window; });
    stylus_.forget_window(window);
    if (tapped_ == window) tapped_ = nullptr;
    changed();
}

// Takes one message at a time and calls the window procedure with the lock released, so the
// procedure may post or send to this queue. The result goes to the sender's queue, which wakes the
// sender.
void MessageQueue::serve_incoming() {
    for (;;) {
        std::shared_ptr<SentMessage> message;
        {
            std::lock_guard guard(lock_);
            if (sent_.empty()) return;
            message = std::move(sent_.front());
            sent_.pop_front();
        }
        LRESULT const result =
            call_window_procedure(message->window, message->message, message->wparam, message->lparam,
                                  message->from_other_process);
        message->reply_to->complete(*message, result);
    }
}

namespace {

// The first match in queue order; a peek leaves it in place.
bool take_first(std::deque<MSG>& messages, MSG& message, const MessageFilter& filter, bool remove) {
    auto const it = std::find_if(messages.begin(), messages.end(), [&](const MSG& m) { return filter.matches(m); });
    if (it == messages.end()) return false;
    message = *it;
    if (remove) messages.erase(it);
    return true;
}

}  // namespace

bool MessageQueue::take_posted(MSG& message, const MessageFilter& filter, bool remove) {
    return take_first(posted_, message, filter, remove);
}

// Input not aimed by the screen keeps the window it was posted to. Stylus messages are aimed by
// StylusTrack, which may turn a press into WM_LBUTTONDBLCLK and returns what taken() records
// later; other input goes to key_window. It is const, so a peek changes no stylus state.
bool MessageQueue::decide(const Input& input, MSG& message, std::optional<StylusAim>& stylus) const {
    message = input.message;
    if (!input.aimed) return true;
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        stylus = stylus_.aim(thread_id_, input.message, input.on_window);
        message = stylus->message;
        break;
    default: message.hwnd = key_window(thread_id_, input.message.hwnd); break;
    }
    return message.hwnd != nullptr;
}

// Deciding costs window-tree lookups, so input is first checked by number alone. An aimed press is
// also let through when the filter takes WM_LBUTTONDBLCLK, because decide may turn it into one.
bool MessageQueue::take_input(MSG& message, const MessageFilter& filter, bool remove) {
    // A press of the screen may be taken as a double tap.
    auto const may_match = [&](const Input& input) {
        UINT const number = input.message.message;
        return filter.matches_number(number) ||
               (input.aimed && number == WM_LBUTTONDOWN && filter.matches_number(WM_LBUTTONDBLCLK));
    };
    for (auto it = input_.begin(); it != input_.end();) {
        if (!may_match(*it)) {
            ++it;
            continue;
        }
        MSG decided{};
        std::optional<StylusAim> stylus;
        bool const goes_somewhere = decide(*it, decided, stylus);
        // A peek leaves input that goes to no window in place; removing it still records it, so a
        // dropped press also drops its moves and release.
        if (!goes_somewhere && remove) {
            // Taken all the same, by no window: a release still ends the press.
            if (stylus) stylus_.taken(*stylus);
            it = input_.erase(it);
            continue;
        }
        // The screen's input for a window of another thread goes to it in the order it came.
        auto const window_thread_id = it->from_screen && goes_somewhere ? window_thread(decided.hwnd) : std::nullopt;
        bool const for_other_thread = window_thread_id && *window_thread_id != thread_id_;
        if (for_other_thread && remove) {
            if (stylus) stylus_.taken(*stylus);
            // Kept in handed_on_ until hand_on_input sends it on without this queue's lock.
            handed_on_.push_back({*window_thread_id, Input{decided, it->from_screen, it->character}});
            it = input_.erase(it);
            continue;
        }
        // Input the filter does not take stays for a later retrieval with another filter.
        if (!goes_somewhere || for_other_thread || !filter.matches(decided)) {
            ++it;
            continue;
        }
        message = decided;
        if (!remove) return true;
        if (stylus) stylus_.taken(*stylus);
        // tapped_ is what take_tapped_window returns next; typed_ remembers the key press and its
        // character for take_typed_character.
        bool const stylus_down = message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK;
        if (it->from_screen && stylus_down) tapped_ = message.hwnd;
        if (message.message == WM_KEYDOWN) typed_ = Input{message, it->from_screen, it->character};
        input_.erase(it);
        return true;
    }
    return false;
}

// The list is emptied under the lock, then the guard is unlocked and stays unlocked, so callers
// must either return or take the lock again.
void MessageQueue::hand_on_input(std::unique_lock<std::mutex>& guard) {
    if (handed_on_.empty()) return;
    auto const handed = std::exchange(handed_on_, {});
    guard.unlock();
    for (auto const& [thread_id, input] : handed) {
        hand_screen_input(thread_id, input.message, input.character);
    }
}

// Gives the character only for the same window, wParam and lParam as the last WM_KEYDOWN taken,
// and only once.
char16_t MessageQueue::take_typed_character(const MSG& key_down) {
    std::lock_guard guard(lock_);
    MSG const& taken = typed_.message;
    if (!typed_.character || taken.hwnd != key_down.hwnd || taken.wParam != key_down.wParam ||
        taken.lParam != key_down.lParam)
        return 0;
    return std::exchange(typed_, Input{}).character;
}

HWND MessageQueue::take_tapped_window() {
    std::lock_guard guard(lock_);
    return std::exchange(tapped_, nullptr);
}

// Taken whatever the filter; a peek leaves the quit request standing.
bool MessageQueue::take_quit(MSG& message, const MessageFilter&, bool remove) {
    if (!quit_) return false;
    message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quit_code_), 0, 0, {}};
    if (remove) quit_ = false;
    return true;
}

// Nothing is removed: WM_PAINT comes again while window_needing_paint still names a window.
bool MessageQueue::take_paint(MSG& message, const MessageFilter& filter, bool) {
    if (!filter.matches_number(WM_PAINT) || filter.window == thread_messages_only) return false;
    HWND const window = window_needing_paint(thread_id_, filter.window);
    if (!window) return false;
    message = MSG{window, WM_PAINT, 0, 0, 0, {}};
    return true;
}

// Picks the most overdue matching timer. On removal it is set again from now, not from when it was
// due, so missed periods do not pile up: with a period of 100, due at 100 and taken at 130, it is
// next due at 230. lParam carries the timer procedure.
bool MessageQueue::take_timer(MSG& message, const MessageFilter& filter, bool remove) {
    if (!filter.matches_number(WM_TIMER)) return false;
    auto const now = Clock::now();
    Timer* earliest = nullptr;
    for (auto& timer : timers_) {
        if (timer.due > now) continue;
        MSG const candidate{timer.window, WM_TIMER, timer.id, 0, 0, {}};
        if (!filter.matches(candidate)) continue;
        if (!earliest || timer.due < earliest->due) earliest = &timer;
    }
    if (!earliest) return false;
    message = MSG{earliest->window, WM_TIMER, earliest->id,
                  reinterpret_cast<LPARAM>(earliest->procedure), 0, {}};
    if (remove) earliest->due = now + std::chrono::milliseconds(earliest->period_ms);
    return true;
}

// time_point::max() means no matching timer, and retrieve then waits with no deadline.
MessageQueue::Clock::time_point MessageQueue::next_timer_due(const MessageFilter& filter) const {
    auto next = Clock::time_point::max();
    if (!filter.matches_number(WM_TIMER)) return next;
    for (auto const& timer : timers_) {
        MSG const candidate{timer.window, WM_TIMER, timer.id, 0, 0, {}};
        if (filter.matches(candidate)) next = std::min(next, timer.due);
    }
    return next;
}

// Moves the wake-up to the latest matching timer due within timer_slack of the first. With timers
// due at 100 and 108 it wakes at 108 and both are due; one due at 112 is past 110 and waits.
MessageQueue::Clock::time_point MessageQueue::next_timer_wake(const MessageFilter& filter) const {
    auto const next = next_timer_due(filter);
    if (next == Clock::time_point::max()) return next;
    auto wake = next;
    for (auto const& timer : timers_) {
        MSG const candidate{timer.window, WM_TIMER, timer.id, 0, 0, {}};
        if (timer.due > wake && timer.due <= next + timer_slack && filter.matches(candidate)) wake = timer.due;
    }
    return wake;
}

// Sent messages come before everything else; if one came in after serve_incoming released the
// lock, the loop serves it first. The message time is the tick count when it is taken. The wait
// waits for a change in the generation or for the next timer wake.
bool MessageQueue::retrieve(MSG& message, const MessageFilter& filter, bool remove, bool wait) {
    for (;;) {
        serve_incoming();
        std::unique_lock guard(lock_);
        if (!sent_.empty()) continue;
        for (Source const source : sources_) {
            if ((this->*source)(message, filter, remove)) {
                message.time = GetTickCount();
                hand_on_input(guard);
                return true;
            }
        }
        if (!handed_on_.empty()) {
            hand_on_input(guard);
            continue;
        }
        // A retrieval that takes only some messages (a peek for a character) leaves the screen
        // waiting while input or a paint it asked for is still there.
        if (screen_waits_ && input_.empty() && !window_needing_paint(thread_id_, nullptr)) {
            screen_waits_ = false;
            guard.unlock();
            screen_thread_idle(thread_id_);
            continue;
        }
        // A peek returns here, after any idle report.
        if (!wait) return false;
        std::uint64_t const seen = generation_;
        auto const woken = [&] { return generation_ != seen; };
        auto const next_due = next_timer_wake(filter);
        if (next_due == Clock::time_point::max()) wake_.wait(guard, woken);
        else wake_.wait_until(guard, next_due, woken);
    }
}

// Keeps serving messages sent to this thread while it waits, so two threads sending to each other
// at once both get replies. complete() on this queue sets done and wakes it.
void MessageQueue::wait_for_reply(SentMessage& message) {
    for (;;) {
        serve_incoming();
        std::unique_lock guard(lock_);
        if (message.done) return;
        if (!sent_.empty()) continue;
        wake_.wait(guard, [&] { return message.done || !sent_.empty(); });
    }
}

// A quit request counts as a posted message.
bool MessageQueue::has_waiting(DWORD wake_mask) {
    std::lock_guard guard(lock_);
    if ((wake_mask & QS_SENDMESSAGE) && !sent_.empty()) return true;
    if ((wake_mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_HOTKEY)) && (!posted_.empty() || quit_)) return true;
    if ((wake_mask & QS_INPUT) && !input_.empty()) return true;
    if ((wake_mask & QS_PAINT) && window_needing_paint(thread_id_, nullptr)) return true;
    if (wake_mask & QS_TIMER) {
        auto const now = Clock::now();
        for (auto const& timer : timers_) {
            if (timer.due <= now) return true;
        }
    }
    return false;
}

std::uint64_t MessageQueue::generation() {
    std::lock_guard guard(lock_);
    return generation_;
}

// Returns on any change after seen, or at until.
void MessageQueue::wait_for_change(std::uint64_t seen, Clock::time_point until) {
    std::unique_lock guard(lock_);
    wake_.wait_until(guard, until, [&] { return generation_ != seen; });
}

void MessageQueue::wake() {
    std::lock_guard guard(lock_);
    changed();
}

// After this, post and deliver return false. Pending senders get 0 outside the lock, because
// complete() locks the sender's queue, which may be this one.
void MessageQueue::close() {
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        unanswered.swap(sent_);
        posted_.clear();
        input_.clear();
        timers_.clear();
        changed();
    }
    for (auto& message : unanswered) message->reply_to->complete(*message, 0);
}

namespace {

// The user layer's part of a thread's end: its queue closes (pending senders get 0), its
// windows vanish without messages and its input state is dropped.
void end_of_thread(ThreadRecord& record) {
    // Taken out under the record's lock, so find_queue no longer returns it. Its windows leave the
    // screen, and the screen is told the thread is idle so it does not wait on it. Only then are
    // the windows forgotten and the queue closed.
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard guard(record.lock);
        queue = std::move(record.queue);
    }
    input_state().forget_thread(record.id);
    if (queue) {
        for (HWND top : top_level_windows()) {
            if (window_thread(top) == record.id) remove_screen_window(top);
        }
        screen_thread_idle(record.id);
        forget_windows_of_thread(record.id);
        queue->close();
    }
}

}  // namespace

// Registers the thread-end hook once, the first time any thread asks for its queue.
void watch_thread_ends() {
    static std::once_flag once;
    std::call_once(once, [] { on_thread_end(end_of_thread); });
}

// Made when the thread first asks for it; null for a thread with no record.
std::shared_ptr<MessageQueue> current_queue() {
    watch_thread_ends();
    auto const record = current_thread_record();
    if (!record) return nullptr;
    std::lock_guard guard(record->lock);
    if (!record->queue) record->queue = std::make_shared<MessageQueue>(record->id);
    return record->queue;
}

std::shared_ptr<MessageQueue> find_queue(DWORD thread_id) {
    auto const record = find_thread_record(thread_id);
    if (!record) return nullptr;
    std::lock_guard guard(record->lock);
    return record->queue;
}

// When the screen still has a paint pending for the window, the queue will report the thread idle
// again once it has caught up.
void wake_window_thread(HWND window) {
    if (auto const thread = window_thread(window)) {
        if (auto const queue = find_queue(*thread)) {
            if (screen_paint_pending(window)) queue->expect_screen_idle();
            queue->wake();
        }
    }
}

// Keeps the outer value and puts it back, so nested scopes restore correctly.
SendingForOtherProcess::SendingForOtherProcess() : outer_(std::exchange(sending_for_other_process, true)) {}
SendingForOtherProcess::~SendingForOtherProcess() { sending_for_other_process = outer_; }

// 0 when the caller has no queue or the target is closed; a target that closes before answering
// also gives 0.
LRESULT send_to_thread(const std::shared_ptr<MessageQueue>& target, HWND window, UINT message,
                       WPARAM wparam, LPARAM lparam) {
    auto const own = current_queue();
    if (!own) return 0;
    auto const sent = std::make_shared<SentMessage>(SentMessage{window, message, wparam, lparam, own});
    sent->from_other_process = sending_for_other_process;
    if (!target->deliver(sent)) return 0;
    own->wait_for_reply(*sent);
    return sent->result;
}

}  // namespace platform::detail
