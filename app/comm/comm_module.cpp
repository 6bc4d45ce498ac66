#include "app/comm/comm_module.h"

#include "app/comm/comm_channel.h"
#include "app/comm/comm_exchange.h"
#include "app/comm/comm_identifiers.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/message_timeout.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "platform/windows.h"

namespace {

// A started program is given this long to set up its end of the channel; the wait ends as
// soon as its window is up, or when the program ends.
constexpr DWORD peer_start_limit_ms = 15000;
constexpr DWORD peer_start_poll_ms = 100;

std::u16string text_or_empty(const char16_t* text) { return text ? text : u""; }

// The folder that the program was installed to; empty when the registry does not say.
std::u16string installation_folder(const std::u16string& registry_name) {
    HKEY key = nullptr;
    std::u16string const key_path = u"Software\\Apps\\" + registry_name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, 0, &key) != ERROR_SUCCESS) return {};
    // 258 characters and a terminator are read; the unit after them stays 0, so that a
    // value stored without its terminator still ends inside the buffer.
    WCHAR folder[260] = {};
    DWORD size = 518;
    DWORD type = 0;
    LONG const result = RegQueryValueExW(key, u"InstlDir", nullptr, &type, reinterpret_cast<LPBYTE>(folder), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::u16string(folder) : std::u16string();
}

struct PeerSearch {
    const std::u16string* module_id;
    HWND own_window;
    std::int32_t command_id;
    std::uint32_t exchange;
    DWORD answer_wait_ms;  // 0: as long as SendMessageW waits
    bool answered;
    // A peer did not answer within the send time-out: it is still at work on the command.
    bool busy;
};

bool is_other_channel_window(HWND window, const std::u16string& module_id, HWND own_window) {
    WCHAR class_name[255];
    return window != own_window && GetClassNameW(window, class_name, 255) &&
           platform::equal_ignore_case(class_name, module_id);
}

struct PeerLookout {
    const std::u16string* module_id;
    HWND own_window;
    bool found;
};

BOOL find_other_channel_window(HWND window, LPARAM parameter) {
    auto& lookout = *reinterpret_cast<PeerLookout*>(parameter);
    lookout.found = is_other_channel_window(window, *lookout.module_id, lookout.own_window);
    return lookout.found ? FALSE : TRUE;
}

BOOL find_peer_window(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<PeerSearch*>(parameter);
    if (!is_other_channel_window(window, *search.module_id, search.own_window)) return TRUE;
    SetLastError(ERROR_SUCCESS);
    auto const command = static_cast<WPARAM>(search.command_id);
    auto const exchange = static_cast<LPARAM>(search.exchange);
    ULONG_PTR handled = 0;
    if (search.answer_wait_ms == 0) {
        handled = static_cast<ULONG_PTR>(SendMessageW(window, comm_identifiers::command_message, command, exchange));
    } else if (!SendMessageTimeoutW(window, comm_identifiers::command_message, command, exchange, SMTO_ABORTIFHUNG,
                                    search.answer_wait_ms, &handled)) {
        handled = 0;
    }
    if (handled == 0) {
        if (GetLastError() != ERROR_TIMEOUT) return TRUE;
        search.busy = true;
        return FALSE;
    }
    search.answered = true;
    return FALSE;
}

}  // namespace

CCommModule::CCommModule(const char16_t* module_id, const char16_t* registry_name, const char16_t* executable_name,
                         std::uint8_t show_flag)
    : module_id_(text_or_empty(module_id)), registry_name_(text_or_empty(registry_name)),
      executable_name_(text_or_empty(executable_name)), show_flag_(show_flag) {}

std::uint32_t CCommModule::send(std::int32_t) { return 0; }

std::uint32_t CCommModule::send_to_running(std::int32_t) { return 0; }

std::uint32_t CCommModule::poll_running(std::int32_t, DWORD) { return 0; }

bool CCommModule::start_peer() {
    if (registry_name_.empty() || executable_name_.empty()) return false;
    std::u16string const folder = installation_folder(registry_name_);
    if (folder.empty()) return false;
    std::u16string const program = folder + u"\\" + executable_name_;
    std::u16string command_line = show_flag_ == 0 ? u"-hide" : u"";
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                        &started)) {
        return false;
    }
    CloseHandle(started.hThread);
    wait_for_started_peer(started.hProcess);
    CloseHandle(started.hProcess);
    return true;
}

void CCommModule::wait_for_started_peer(HANDLE process) {
    DWORD const started_at = GetTickCount();
    while (!has_peer_window()) {
        if (WaitForSingleObject(process, peer_start_poll_ms) == WAIT_OBJECT_0) return;
        if (GetTickCount() - started_at >= peer_start_limit_ms) return;
    }
}

bool CCommModule::has_peer_window() const { return false; }

CWindowCommModule::CWindowCommModule(const char16_t* module_id, const char16_t* registry_name,
                                     const char16_t* executable_name, std::uint8_t show_flag, HINSTANCE instance)
    : CCommModule(module_id, registry_name, executable_name, show_flag), instance_(instance) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = comm_window_proc;
    window_class.hInstance = instance_;
    window_class.lpszClassName = get_module_id().c_str();
    RegisterClassW(&window_class);  // a second endpoint in this process finds it registered
    window_ = CreateWindowExW(0, get_module_id().c_str(), nullptr, WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                              instance_, nullptr);
}

CWindowCommModule::~CWindowCommModule() {
    if (window_) DestroyWindow(window_);
}

CWindowCommModule::Answer CWindowCommModule::send_to_peers(std::int32_t command_id, std::uint32_t exchange,
                                                           DWORD answer_wait_ms) {
    PeerSearch search{&get_module_id(), window_, command_id, exchange, answer_wait_ms, false, false};
    EnumWindows(find_peer_window, reinterpret_cast<LPARAM>(&search));
    if (search.answered) return Answer::answered;
    // A process that did not tell its windows in time may be a stopped or hung peer: a
    // program that runs all the same.
    bool const unanswered_search = !search.busy && GetLastError() == ERROR_TIMEOUT;
    return search.busy || unanswered_search ? Answer::busy : Answer::none;
}

bool CWindowCommModule::has_peer_window() const {
    PeerLookout lookout{&get_module_id(), window_, false};
    EnumWindows(find_other_channel_window, reinterpret_cast<LPARAM>(&lookout));
    return lookout.found;
}

std::uint32_t CWindowCommModule::send(std::int32_t command_id) { return send(command_id, true); }

std::uint32_t CWindowCommModule::send_to_running(std::int32_t command_id) { return send(command_id, false); }

std::uint32_t CWindowCommModule::poll_running(std::int32_t command_id, DWORD answer_wait_ms) {
    return send(command_id, false, answer_wait_ms);
}

std::uint32_t CWindowCommModule::send(std::int32_t command_id, bool start_when_missing, DWORD answer_wait_ms) {
    CommExchange& exchanges = CommExchange::instance();
    std::uint32_t const exchange = exchanges.begin();
    Answer answer = send_to_peers(command_id, exchange, answer_wait_ms);
    // A busy program is running: starting another one would not help.
    if (answer == Answer::none && start_when_missing) {
        start_peer();
        answer = send_to_peers(command_id, exchange, answer_wait_ms);
    }
    // Answered or given up: a handler still at work can no longer touch the stack.
    exchanges.end(exchange);
    return answer == Answer::answered ? 1 : 0;
}
