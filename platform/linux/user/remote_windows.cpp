#include "platform/linux/user/remote_windows.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/user/activation.h"
#include "platform/linux/user/dead_links.h"
#include "platform/linux/user/message_box_hooks.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/notice_program.h"
#include "platform/linux/user/window_link_socket.h"
#include "platform/linux/user/window_links.h"
#include "platform/linux/user/window_tree.h"
#include "platform/testing.h"
#include "platform/unicode.h"

namespace platform::detail {
namespace {

pid_t process_of(HWND window) { return static_cast<pid_t>(reinterpret_cast<std::uintptr_t>(window) >> 32); }

std::string canonical_device() {
    std::error_code ignored;
    auto const folder = std::filesystem::weakly_canonical(platform::device_folder(), ignored);
    return folder.empty() ? platform::device_folder() : folder.string();
}

// ---- Serving other processes ----

struct Announcements {
    std::mutex lock;
    std::set<std::string> devices;
    bool unreachable = false;
};

Announcements& announcements() {
    static auto* const instance = new Announcements;  // lives to the process end
    return *instance;
}

bool announced_on(const std::string& device) {
    auto& a = announcements();
    std::lock_guard guard(a.lock);
    return a.devices.count(device) != 0;
}

// False for a window that is gone or being destroyed.
bool put_window(LinkWriter& writer, HWND window) {
    auto const facts = window_facts(window);
    auto const text = window_text(window);
    if (!facts || !text || facts->destroying) return false;
    writer.put(reinterpret_cast<std::uint64_t>(facts->handle));
    writer.put(reinterpret_cast<std::uint64_t>(facts->parent));
    writer.put(static_cast<std::uint32_t>(facts->style));
    writer.put_text(facts->window_class->name);
    writer.put_text(*text);
    return true;
}

bool get_window(LinkReader& reader, RemoteWindowInfo& info) {
    std::uint64_t handle, parent;
    std::uint32_t style;
    if (!reader.get(handle) || !reader.get(parent) || !reader.get(style) || !reader.get_text(info.class_name) ||
        !reader.get_text(info.text)) {
        return false;
    }
    info.handle = reinterpret_cast<HWND>(handle);
    info.parent = reinterpret_cast<HWND>(parent);
    info.style = style;
    return true;
}

std::string list_reply() {
    LinkWriter writer;
    for (HWND window : top_level_windows()) put_window(writer, window);
    return std::move(writer.bytes);
}

bool query_reply(HWND window, std::string& payload) {
    LinkWriter writer;
    if (!put_window(writer, window)) return false;
    payload = std::move(writer.bytes);
    return true;
}

bool is_postable(HWND window) {
    auto const thread = window_thread(window);
    return thread && find_queue(*thread) != nullptr;
}

// Runs a sent message with its by-value arguments rebuilt in this process's memory.
LRESULT serve_send(const LinkRequest& request, std::string& answer) {
    SendingForOtherProcess const for_other_process;
    HWND const window = reinterpret_cast<HWND>(request.window);
    UINT const message = request.message;
    auto const wparam = static_cast<WPARAM>(request.wparam);
    if (message == WM_COPYDATA) {
        LinkReader reader(request.payload);
        ULONG_PTR data_word = 0;
        reader.get(data_word);
        std::string data(reader.rest());
        COPYDATASTRUCT copy{data_word, static_cast<DWORD>(data.size()), data.empty() ? nullptr : data.data()};
        return SendMessageW(window, WM_COPYDATA, wparam, reinterpret_cast<LPARAM>(&copy));
    }
    if (message == WM_SETTEXT) {
        std::u16string text(request.payload.size() / sizeof(char16_t), u'\0');
        std::memcpy(text.data(), request.payload.data(), text.size() * sizeof(char16_t));
        return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (message == WM_GETTEXT) {
        std::u16string buffer(wparam + 1, u'\0');
        LRESULT const length = SendMessageW(window, WM_GETTEXT, wparam, reinterpret_cast<LPARAM>(buffer.data()));
        auto const kept = std::clamp<LRESULT>(length, 0, static_cast<LRESULT>(wparam));
        answer.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(kept) * sizeof(char16_t));
        return length;
    }
    return SendMessageW(window, message, wparam, static_cast<LPARAM>(request.lparam));
}

void answer_request(const LinkRequest& request, LinkReply& reply, std::function<void()>& after_reply) {
    if (!announced_on(request.device)) return;
    HWND const window = reinterpret_cast<HWND>(request.window);
    switch (request.operation) {
    case LinkOperation::list:
        reply.payload = list_reply();
        reply.ok = true;
        break;
    case LinkOperation::query: reply.ok = query_reply(window, reply.payload); break;
    case LinkOperation::post:
        // Queued only once the answer is out: a queued message may end this process (a
        // quit request) before an answer written afterwards gets out.
        reply.ok = is_postable(window);
        if (reply.ok) {
            UINT const message = request.message;
            auto const wparam = static_cast<WPARAM>(request.wparam);
            auto const lparam = static_cast<LPARAM>(request.lparam);
            after_reply = [=] {
                SendingForOtherProcess const for_other_process;
                PostMessageW(window, message, wparam, lparam);
            };
        }
        break;
    case LinkOperation::send:
        reply.ok = IsWindow(window) != FALSE;
        if (reply.ok) reply.result = serve_send(request, reply.payload);
        break;
    case LinkOperation::activate: {
        HWND const top = is_local_window(window) ? top_level_of(window) : nullptr;
        HWND const other = reinterpret_cast<HWND>(request.lparam);
        reply.ok = top != nullptr;
        if (reply.ok && request.wparam != WA_INACTIVE) activate_local(top, other);
        if (reply.ok && request.wparam == WA_INACTIVE) deactivate_local(top, other);
        break;
    }
    }
}

// ---- Asking other processes ----

// How long a sender waits for another process's answer: a hung peer must not hang the
// sender's process for good.
std::atomic<DWORD> send_timeout_ms{default_send_timeout_ms};

LinkRequest request_for(LinkOperation operation, HWND window = nullptr, UINT message = 0, WPARAM wparam = 0,
                        LPARAM lparam = 0) {
    LinkRequest request;
    request.operation = operation;
    request.message = message;
    request.window = reinterpret_cast<std::uint64_t>(window);
    request.wparam = wparam;
    request.lparam = lparam;
    request.device = canonical_device();
    return request;
}

bool is_remote_window(HWND window) { return window && !is_local_window(window) && process_of(window) > 0; }

// The payload that carries a sent message's by-value argument; false when it cannot cross.
bool pack_send(UINT message, WPARAM wparam, LPARAM lparam, std::string& payload) {
    if (message == WM_COPYDATA) {
        if (!lparam) return false;
        auto const* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (copy->cbData > max_link_payload_size - sizeof(ULONG_PTR)) return false;
        LinkWriter writer;
        writer.put(copy->dwData);
        if (copy->cbData) writer.bytes.append(static_cast<const char*>(copy->lpData), copy->cbData);
        payload = std::move(writer.bytes);
        return true;
    }
    if (message == WM_SETTEXT) {
        std::u16string_view const text = lparam ? reinterpret_cast<const char16_t*>(lparam) : u"";
        if (text.size() > max_link_text_length) return false;
        payload.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
        return true;
    }
    if (message == WM_GETTEXT) return wparam <= max_link_text_length && (lparam || wparam == 0);
    return !carries_addresses(message, lparam);
}

// Asks the peer and waits up to the time-out. The exchange runs beside the calling
// thread, which keeps serving its own windows meanwhile: the other process may send to them
// before it answers. False when the calling thread has no queue.
bool exchange_serving(pid_t pid, LinkRequest request, DWORD timeout_ms, LinkAnswer& answer) {
    auto const own = current_queue();
    if (!own) return false;
    auto const done = std::make_shared<SentMessage>(SentMessage{nullptr, 0, 0, 0, own});
    std::thread exchange([&] {
        answer = ask_peer(pid, std::move(request), timeout_ms);
        own->complete(*done, 0);
    });
    own->wait_for_reply(*done);
    exchange.join();
    return true;
}

// WM_GETTEXT: the text that came back goes into the caller's buffer.
LRESULT unpack_text(const std::string& payload, WPARAM capacity, LPARAM buffer) {
    if (capacity == 0 || !buffer) return 0;
    auto const length = std::min<std::size_t>(payload.size() / sizeof(char16_t), capacity - 1);
    auto* const into = reinterpret_cast<char16_t*>(buffer);
    std::memcpy(into, payload.data(), length * sizeof(char16_t));
    into[length] = u'\0';
    return static_cast<LRESULT>(length);
}

}  // namespace

namespace {

// A process that cannot be reached would run on unseen: later starts would find no program
// and start another, and the start screen would wait for it. It ends at once, and says why;
// its box on the screen is the notice program's, so that whoever waits for this process
// (the start screen's item that started it) does not wait for the user's answer. Without a
// screen that runs, or without the notice program, the box is this process's own when it can
// show one (it has the native controls), and it ends once the box is answered.
[[noreturn]] void end_unreachable(const std::string& why) {
    std::fprintf(stderr,
                 "sonbrix: process %d ends: its window link cannot be made (%s), so the device's other programs "
                 "could not reach it\n",
                 static_cast<int>(getpid()), why.c_str());
    std::fflush(stderr);
    std::u16string const text = utf8_to_utf16("This program ends: the device's other programs could not reach it. Its "
                                              "window link cannot be made (" + why + ").");
    std::u16string const caption = u"Sonbrix";
    if (!platform::screen::screen_server_running() || !start_notice(caption, text))
        show_box_on_screen(text.c_str(), caption.c_str());
    ::_exit(1);
}

// The notice program shows its box all the same, out of reach, and starts no other notice.
void say_the_notice_is_unlinked(const std::string& why) {
    std::fprintf(stderr,
                 "sonbrix: process %d: its window link cannot be made (%s); its notice is shown all the same, out of "
                 "the device's other programs' reach\n",
                 static_cast<int>(getpid()), why.c_str());
    std::fflush(stderr);
}

}  // namespace

void announce_windows() {
    std::string const device = canonical_device();
    std::optional<std::string> failure;
    {
        auto& a = announcements();
        std::lock_guard guard(a.lock);
        // Once its link could not be made, the process's windows are not announced: those
        // of a process ending for want of it (its own box), and the notice program's.
        if (a.devices.count(device) || a.unreachable) return;
        failure = start_link_server(answer_request);
        if (!failure) {
            a.devices.insert(device);
            return;
        }
        a.unreachable = true;
    }
    if (!is_notice_program()) end_unreachable(*failure);
    say_the_notice_is_unlinked(*failure);
}

namespace {

// The answers of every process, asked all at once: the slowest costs the time-out once,
// however many are stopped or hung.
std::vector<LinkAnswer> ask_every_peer(const std::vector<pid_t>& pids, const LinkRequest& request, DWORD timeout_ms) {
    std::vector<LinkAnswer> answers(pids.size());
    if (pids.size() == 1) {
        answers[0] = ask_peer(pids[0], request, timeout_ms);
        return answers;
    }
    std::vector<std::thread> askers;
    askers.reserve(pids.size());
    for (std::size_t i = 0; i < pids.size(); ++i)
        askers.emplace_back([&, i] { answers[i] = ask_peer(pids[i], request, timeout_ms); });
    for (auto& asker : askers) asker.join();
    return answers;
}

}  // namespace

RemoteWindowList remote_top_level_window_list() {
    RemoteWindowList list;
    auto const existing = existing_link_folder();
    if (!existing) return list;
    std::string const& folder = *existing;
    FolderOfLinks const found = read_folder_of_links(folder);
    std::vector<pid_t> pids;
    for (auto const& link : found.links) pids.push_back(link.pid);
    std::vector<LinkAnswer> const answers = ask_every_peer(pids, request_for(LinkOperation::list), link_timeout_ms());
    sweep_leftovers(folder, found);
    for (std::size_t i = 0; i < pids.size(); ++i) {
        LinkAnswer const& answer = answers[i];
        if (answer.timed_out) {  // stopped or hung: taken as gone for this list
            list.complete = false;
            continue;
        }
        if (!answer.reached || !answer.reply.ok) {
            // A link closed without an answer may be one that a busy process turned away.
            bool const dead = answer.gone || answer.reached;
            if (dead) remove_dead_link(folder, found.links[i]);
            continue;
        }
        LinkReader reader(answer.reply.payload);
        RemoteWindowInfo info;
        while (get_window(reader, info)) {
            if (process_of(info.handle) == pids[i]) list.windows.push_back(info);
        }
    }
    return list;
}

std::vector<RemoteWindowInfo> remote_top_level_window_infos() { return remote_top_level_window_list().windows; }

std::vector<HWND> remote_top_level_windows() {
    std::vector<HWND> result;
    for (auto const& info : remote_top_level_window_infos()) result.push_back(info.handle);
    return result;
}

std::optional<RemoteWindowInfo> query_remote_window(HWND window) {
    if (!is_remote_window(window)) return std::nullopt;
    LinkAnswer const answer = ask_peer(process_of(window), request_for(LinkOperation::query, window), link_timeout_ms());
    if (!answer.reached || !answer.reply.ok) return std::nullopt;
    LinkReader reader(answer.reply.payload);
    RemoteWindowInfo info;
    if (!get_window(reader, info) || info.handle != window) return std::nullopt;
    return info;
}

bool post_remote(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!is_remote_window(window) || carries_addresses(message, lparam)) return false;
    LinkAnswer const answer = ask_peer(process_of(window),
                                       request_for(LinkOperation::post, window, message, wparam, lparam),
                                       link_timeout_ms());
    return answer.reached && answer.reply.ok;
}

LRESULT send_remote(HWND window, UINT message, WPARAM wparam, LPARAM lparam, std::optional<DWORD> timeout_ms) {
    if (!is_remote_window(window)) return 0;
    LinkRequest request = request_for(LinkOperation::send, window, message, wparam, lparam);
    if (!pack_send(message, wparam, lparam, request.payload)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (carries_addresses(message, lparam)) request.lparam = 0;
    LinkAnswer answer;
    if (!exchange_serving(process_of(window), std::move(request), timeout_ms.value_or(send_timeout_ms.load()), answer)) {
        return 0;
    }
    LRESULT result = answer.reached && answer.reply.ok ? static_cast<LRESULT>(answer.reply.result) : 0;
    if (message == WM_GETTEXT && answer.reached) result = unpack_text(answer.reply.payload, wparam, lparam);
    if (answer.timed_out) SetLastError(ERROR_TIMEOUT);
    return result;
}

bool change_remote_activation(HWND window, bool active, HWND other) {
    if (!is_remote_window(window)) return false;
    LinkRequest request = request_for(LinkOperation::activate, window, 0, active ? WA_ACTIVE : WA_INACTIVE,
                                      reinterpret_cast<LPARAM>(other));
    LinkAnswer answer;
    // A hung peer costs an activation change at most the link time-out, as a post.
    return exchange_serving(process_of(window), std::move(request), link_timeout_ms(), answer) && answer.reached &&
           answer.reply.ok;
}

}  // namespace platform::detail

void platform::set_send_message_timeout(DWORD timeout_ms) { platform::detail::send_timeout_ms = timeout_ms; }
