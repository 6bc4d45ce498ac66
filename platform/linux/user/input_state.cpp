/*
 * Keeps each thread's active, focus and capture windows and its key table behind one mutex, and
 * keeps the device's foreground window as a decimal number in a file shared by the device's
 * processes. A thread gets an entry the first time it is written through exchange or note_taken,
 * both of which call watch_thread_ends first, and it loses the entry through forget_thread or
 * reset. Reads for a thread without an entry give null or 0. The foreground file is written beside
 * and renamed over, it is read through a held folder descriptor, and the window it names counts
 * only while it still exists.
 */
#include "platform/linux/user/input_state.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/device.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/linux/kernel/run_folder.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/window_tree.h"

namespace platform::detail {

// Readers use find, so asking never creates an entry.
HWND InputState::active(DWORD thread_id) {
    std::lock_guard guard(lock_);
    auto const it = threads_.find(thread_id);
    return it == threads_.end() ? nullptr : it->second.active;
}

HWND InputState::focus(DWORD thread_id) {
    std::lock_guard guard(lock_);
    auto const it = threads_.find(thread_id);
    return it == threads_.end() ? nullptr : it->second.focus;
}

HWND InputState::capture(DWORD thread_id) {
    std::lock_guard guard(lock_);
    auto const it = threads_.find(thread_id);
    return it == threads_.end() ? nullptr : it->second.capture;
}

HWND InputState::exchange(DWORD thread_id, HWND ThreadInput::*slot, HWND window) {
    watch_thread_ends();
    std::lock_guard guard(lock_);
    // operator[] creates the thread's entry, and std::exchange hands back the window that held the
    // slot before.
    return std::exchange(threads_[thread_id].*slot, window);
}

HWND InputState::exchange_active(DWORD thread_id, HWND window) { return exchange(thread_id, &ThreadInput::active, window); }
HWND InputState::exchange_focus(DWORD thread_id, HWND window) { return exchange(thread_id, &ThreadInput::focus, window); }
HWND InputState::exchange_capture(DWORD thread_id, HWND window) {
    return exchange(thread_id, &ThreadInput::capture, window);
}

// The comparison and the clearing happen under one lock, so a window that another caller set in
// between is not cleared.
bool InputState::clear_active_if(DWORD thread_id, HWND window) {
    std::lock_guard guard(lock_);
    auto const it = threads_.find(thread_id);
    if (it == threads_.end() || it->second.active != window) return false;
    it->second.active = nullptr;
    return true;
}

void InputState::note_taken(DWORD thread_id, const MSG& message) {
    int key = 0;
    bool down = false;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: key = static_cast<int>(message.wParam & 0xFF), down = true; break;
    case WM_KEYUP:
    case WM_SYSKEYUP: key = static_cast<int>(message.wParam & 0xFF); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: key = VK_LBUTTON, down = true; break;
    case WM_LBUTTONUP: key = VK_LBUTTON; break;
    default: return;
    }
    watch_thread_ends();
    std::lock_guard guard(lock_);
    BYTE& state = threads_[thread_id].keys[static_cast<std::size_t>(key)];
    // Bit 0x01 toggles only on a fresh press: from 0x00 a down gives 0x81, a repeated down keeps
    // 0x81, and the up gives 0x01.
    if (down && !(state & 0x80)) state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

SHORT InputState::key_state(DWORD thread_id, int virtual_key) {
    if (virtual_key < 0 || virtual_key > 0xFF) return 0;
    std::lock_guard guard(lock_);
    auto const it = threads_.find(thread_id);
    if (it == threads_.end()) return 0;
    BYTE const state = it->second.keys[static_cast<std::size_t>(virtual_key)];
    // Example: 0x81 becomes 0x8001, with the high bit for down and the low bit for toggled.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

void InputState::forget_window(HWND window) {
    std::lock_guard guard(lock_);
    for (auto& [thread, input] : threads_) {
        // Clears the window from every thread's slots, not only its own thread's.
        for (HWND* slot : {&input.active, &input.focus, &input.capture}) {
            if (*slot == window) *slot = nullptr;
        }
    }
}

void InputState::forget_thread(DWORD thread_id) {
    std::lock_guard guard(lock_);
    threads_.erase(thread_id);
}

void InputState::reset() {
    std::lock_guard guard(lock_);
    threads_.clear();
}

InputState& input_state() {
    static auto* const instance = new InputState;  // lives to the process end
    return *instance;
}

// ---- The device's foreground window ----

namespace {

std::string foreground_file() { return run_subfolder("input") + "/foreground"; }

// The process id is taken from the upper 32 bits of the handle value.
pid_t process_of(HWND window) { return static_cast<pid_t>(reinterpret_cast<std::uintptr_t>(window) >> 32); }

bool still_there(HWND window) {
    if (is_local_window(window)) {
        auto const facts = window_facts(window);
        return facts && !facts->destroying;
    }
    pid_t const pid = process_of(window);
    // EPERM means the process exists but signalling it is not allowed, so it counts as still
    // there.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The folder of the foreground file, held open for the device and user it was opened for:
// a form at rest asks whether it is in front every second, and a read from the folder held
// costs no walk of the whole path.
class ForegroundFolder {
public:
    int open_file(int flags) {
        std::lock_guard guard(lock_);
        std::string const device = platform::device_folder();
        uid_t const user = ::geteuid();
        // The held descriptor is reopened when the device folder or the effective user has
        // changed, since it would still point at the old folder.
        if (folder_ < 0 || device != device_ || user != user_) {
            if (folder_ >= 0) ::close(folder_);
            folder_ = ::open(run_subfolder("input").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            device_ = device;
            user_ = user;
        }
        // O_NOFOLLOW makes opening fail when the foreground file is a symbolic link.
        return folder_ < 0 ? -1 : ::openat(folder_, "foreground", flags | O_NOFOLLOW | O_CLOEXEC);
    }

private:
    std::mutex lock_;
    int folder_ = -1;
    std::string device_;
    uid_t user_ = 0;
};

// A plain read, no stream.
HWND read_foreground() {
    static auto* const folder = new ForegroundFolder;  // lives to the process end
    int const fd = folder->open_file(O_RDONLY);
    if (fd < 0) return nullptr;
    char text[32];
    // One byte is kept for the terminator; a 64-bit value needs at most 20 digits plus a newline.
    ssize_t const got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return nullptr;
    text[got] = '\0';
    char* end = nullptr;
    errno = 0;
    unsigned long long const value = std::strtoull(text, &end, 10);
    // Rejects an empty number, an overflow, or anything after the digits other than a newline.
    if (end == text || errno != 0 || (*end != '\n' && *end != '\0')) return nullptr;
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

}  // namespace

HWND device_foreground() {
    HWND const window = read_foreground();
    // A foreground window that has gone, or one whose process has ended, reads as null.
    return window && still_there(window) ? window : nullptr;
}

void set_device_foreground(HWND window) {
    std::string const file = foreground_file();
    if (!window) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return;
    }
    // Written beside and renamed over, so that a reader never sees half a number.
    std::string const partial = file + "." + std::to_string(getpid()) + "." + std::to_string(gettid());
    std::string const text = std::to_string(reinterpret_cast<std::uintptr_t>(window)) + "\n";
    int const fd = create_new_file(partial, 0600);
    if (fd < 0) return;
    bool const written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // On any failure the partial file is removed, and the previous foreground stays.
    if (!written || std::rename(partial.c_str(), file.c_str()) != 0) ::unlink(partial.c_str());
}

void clear_device_foreground_if(HWND window) {
    // Removes the file only when this window is the one it names.
    if (window && read_foreground() == window) set_device_foreground(nullptr);
}

}  // namespace platform::detail
