/*
 * Keeps the shared run folder where infrared peers register, and turns it into device lists, IAS
 * answers and stream connections. A device folder's eight hex digits map to and from its four-byte
 * id. A folder counts as a running peer only while another process holds an exclusive lock on its
 * name file, which read_name_of_running_peer tests without blocking. list_infrared_devices and
 * query_infrared_ias read the name and ias files. connect_infrared_service turns a service name
 * into an LSAP selector, directly or through IAS, then connects to the socket file of that name,
 * and socket paths too long for a Unix address are reached through a descriptor of their folder.
 */
#include "platform/linux/infrared/infrared_run_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/device.h"
#include "platform/linux/kernel/owned_folders.h"

namespace platform::detail {
namespace {

constexpr char lsap_prefix[] = "LSAP-SEL";

// Accepts exactly eight lowercase hex digits, two per id byte in order: "01ab00ff" gives {0x01,
// 0xab, 0x00, 0xff}. Uppercase digits, other lengths, "." and ".." all give nullopt, so only names
// in the form infrared_device_folder_name writes are taken.
std::optional<InfraredDeviceId> parse_device_folder_name(const std::string& name) {
    if (name.size() != 8) return std::nullopt;
    InfraredDeviceId id{};
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned value = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            char const c = name[i * 2 + j];
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        id[i] = static_cast<std::uint8_t>(value);
    }
    return id;
}

// The name file's bytes when a running peer holds it; nullopt for a left-over folder.
std::optional<std::string> read_name_of_running_peer(const std::string& folder) {
    // A missing or unopenable name file means no peer here: nullopt.
    int const descriptor = open((folder + "/" + infrared_name_file).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::string> name;
    // A shared lock is refused only while someone holds an exclusive one. When it is granted, no
    // peer holds the file, so the lock is released at once and the folder counts as left over.
    // EWOULDBLOCK means a running peer, whose whole file is read. Any other failure also gives
    // nullopt.
    if (flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        flock(descriptor, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        std::string bytes;
        char buffer[256];
        ssize_t count;
        while ((count = read(descriptor, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(count));
        name = bytes;
    }
    close(descriptor);
    return name;
}

// Tested anew on each call, so a peer that has ended since an earlier look is no longer found.
bool is_running_peer(const InfraredDeviceId& id) {
    return read_name_of_running_peer(infrared_device_folder(id)).has_value();
}

// The selector of an "LSAP-SEL<digits>" name.
std::optional<int> parse_lsap_service_name(const std::string& name) {
    std::size_t const prefix = sizeof lsap_prefix - 1;
    // The prefix must be followed by one to three characters, each a digit: "LSAP-SEL12" gives 12,
    // while "LSAP-SEL" alone or "LSAP-SEL1234" gives nullopt, so a selector stays within 0 to 999.
    if (name.size() <= prefix || name.size() > prefix + 3 || name.compare(0, prefix, lsap_prefix) != 0) return std::nullopt;
    int selector = 0;
    for (std::size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        selector = selector * 10 + (name[i] - '0');
    }
    return selector;
}

// Runs the call with a socket address for the path. A path too long for the address is
// reached through the descriptor of its folder.
int with_unix_address(const std::string& path, const std::function<int(const sockaddr_un&)>& call) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path fits together with its terminating zero.
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        return call(address);
    }
    // Otherwise the folder is opened by path only and named as /proc/self/fd/<descriptor> followed
    // by the last part of the path, which stays short when the folder part is what made the path
    // long. A path without a slash has no folder to open.
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int const folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    std::string const short_path = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    int result = -1;
    if (short_path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, short_path.c_str(), short_path.size() + 1);
        result = call(address);
    } else {
        errno = ENAMETOOLONG;
    }
    // errno is kept across the close, so the caller sees the call's own error.
    int const saved = errno;
    close(folder);
    errno = saved;
    return result;
}

// How long one wait in a connect lasts while the listener's queue is full, between looks at
// the limit and at whether the wait is to stop.
constexpr int queue_look_ms = 100;

// Splits milliseconds into seconds and microseconds: 100 gives 0 s and 100000 µs, and 0 gives a
// zero time-out, which means no time-out.
void set_send_timeout(int descriptor, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

std::string infrared_run_folder() { return owned_device_subfolder("run") + "/irda"; }

namespace {

std::string infrared_device_folder_name(const InfraredDeviceId& id) {
    char name[9];
    // Lowercase, two digits per byte, nine bytes with the terminating zero: the form
    // parse_device_folder_name reads back.
    std::snprintf(name, sizeof name, "%02x%02x%02x%02x", id[0], id[1], id[2], id[3]);
    return name;
}

}  // namespace

std::string infrared_device_folder(const InfraredDeviceId& id) {
    return infrared_run_folder() + "/" + infrared_device_folder_name(id);
}

// Built from platform::device_folder() rather than owned_device_subfolder, so it shows the folder
// under the device folder's own name.
std::string shown_infrared_device_folder(const InfraredDeviceId& id) {
    return platform::device_folder() + "/run/irda/" + infrared_device_folder_name(id);
}

// lsap_service_name(3) gives "LSAP-SEL3", which parse_lsap_service_name reads back for selectors 0
// to 999.
std::string lsap_service_name(int selector) { return lsap_prefix + std::to_string(selector); }

std::vector<InfraredDeviceEntry> list_infrared_devices() {
    std::vector<InfraredDeviceEntry> devices;
    std::string const folder = infrared_run_folder();
    DIR* const dir = opendir(folder.c_str());
    // No run folder means no peers: an empty list, not an error.
    if (!dir) return devices;
    while (dirent const* entry = readdir(dir)) {
        auto const id = parse_device_folder_name(entry->d_name);
        if (!id) continue;
        // Folders whose name is not an id, and left-over folders, are skipped.
        if (auto name = read_name_of_running_peer(folder + "/" + entry->d_name)) devices.push_back({*id, *name});
    }
    closedir(dir);
    // std::array compares byte by byte, so ids sort in the same order as their lowercase hex
    // folder names.
    std::sort(devices.begin(), devices.end(), [](auto const& a, auto const& b) { return a.id < b.id; });
    return devices;
}

IasResult query_infrared_ias(const InfraredDeviceId& id, const std::string& class_name,
                             const std::string& attribute, long& value) {
    // A left-over folder answers nothing: no_device is returned before its ias file is read.
    if (!is_running_peer(id)) return IasResult::no_device;
    // An ias file that cannot be opened reads as empty, which gives no_class.
    std::ifstream in(infrared_device_folder(id) + "/" + infrared_ias_file);
    bool class_seen = false;
    std::string line;
    while (std::getline(in, line)) {
        std::size_t const first = line.find('\t');
        std::size_t const second = first == std::string::npos ? first : line.find('\t', first + 1);
        // Lines without two tabs are skipped.
        if (second == std::string::npos) continue;
        // The text before the first tab must equal the whole class name, so "IrDA" does not match
        // a line of class "IrDA:IrCOMM".
        if (line.compare(0, first, class_name) != 0 || first != class_name.size()) continue;
        // Set for a class line even when its attribute differs; this is what tells no_attribute
        // apart from no_class.
        class_seen = true;
        if (line.substr(first + 1, second - first - 1) != attribute) continue;
        std::istringstream number(line.substr(second + 1));
        // The first matching line whose third field starts with a decimal number gives the result:
        // "IrDA:IrCOMM\tIrDA:TinyTP:LsapSel\t3" gives 3. A line whose value does not parse is
        // passed over and the search goes on.
        if (number >> value) return IasResult::found;
    }
    return class_seen ? IasResult::no_attribute : IasResult::no_class;
}

int connect_infrared_service(const InfraredDeviceId& id, const std::string& service_name,
                             const WaitStopped& stopped) {
    // A name in LSAP-SEL form names its selector directly. Any other name is looked up as an IAS
    // class with the LsapSel attribute.
    std::optional<int> selector = parse_lsap_service_name(service_name);
    if (!selector) {
        long value = 0;
        if (query_infrared_ias(id, service_name, lsap_attribute, value) == IasResult::found) {
            selector = static_cast<int>(value);
        }
    }
    // Checked even when the selector came straight from the name, so a left-over folder's socket
    // file is never tried.
    if (!selector || !is_running_peer(id)) {
        errno = ECONNREFUSED;
        return -1;
    }
    int const descriptor = connect_unix_socket(infrared_device_folder(id) + "/" + lsap_service_name(*selector),
                                                 infrared_connect_limit_ms, stopped);
    // A missing socket file for the selector means no such service is listening.
    if (descriptor < 0 && errno == ENOENT) errno = ECONNREFUSED;
    return descriptor;
}

int connect_unix_socket(const std::string& path, int limit_ms, const WaitStopped& stopped) {
    int const descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    // A connect to a listener whose queue is full waits as long as the send time-out, then
    // says EAGAIN: it is tried again in short waits until the limit, or until stopped.
    set_send_timeout(descriptor, queue_look_ms);
    // The limit counts from before the first attempt, so repeated attempts end after roughly
    // limit_ms plus one short wait at most.
    auto const limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    int const result = with_unix_address(path, [&](const sockaddr_un& address) {
        for (;;) {
            if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
            // Other errors, such as ECONNREFUSED for a socket file with no listener, end the
            // attempts at once.
            if (errno != EINTR && errno != EAGAIN) return -1;
            // stopped is asked only after a failed attempt, so a listener that takes the link in
            // time wins over a stop.
            if (stopped && stopped()) {
                errno = EINTR;
                return -1;
            }
            if (std::chrono::steady_clock::now() >= limit) {
                errno = ETIMEDOUT;
                return -1;
            }
        }
    });
    if (result != 0) {
        int const saved = errno;
        close(descriptor);
        errno = saved;
        return -1;
    }
    // Clears the short send time-out, so the connected socket does not keep it.
    set_send_timeout(descriptor, 0);
    return descriptor;
}

int listen_unix_socket(const std::string& path) {
    int const descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    // A socket file left by an earlier listener would make bind fail, so it is removed first; a
    // failed removal is left for bind to report.
    unlink(path.c_str());
    int const result = with_unix_address(path, [descriptor](const sockaddr_un& address) {
        return ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    });
    // Up to eight pending links are queued; further connects wait in connect_unix_socket until the
    // queue has room.
    if (result != 0 || ::listen(descriptor, 8) != 0) {
        int const saved = errno;
        close(descriptor);
        errno = saved;
        return -1;
    }
    return descriptor;
}

}  // namespace platform::detail
