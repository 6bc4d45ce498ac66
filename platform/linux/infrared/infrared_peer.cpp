/*
 * Publishes an infrared peer as a folder: a locked name file, one listening Unix socket for each
 * service, and an attribute file that lists each service's class and selector. start builds these
 * in a fixed order (folder, lock, sockets, attribute file, name), and on any failure returns null
 * with a message. A peer created partway through is then destroyed, and its destructor removes
 * what had been made. accept waits on all the listeners at once, and InfraredConnection wraps one
 * accepted socket with a timed receive and a looping send.
 */
#include "platform/infrared_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/linux/infrared/infrared_run_area.h"

namespace platform {
namespace {

using detail::infrared_device_folder;

bool write_whole_file(const std::string& path, const std::string& bytes) {
    // O_NOFOLLOW makes the open fail when the final path is a symbolic link, and O_TRUNC drops any
    // older contents.
    int const descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const count = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        // A zero-byte or failed write ends the loop, and the size check below then reports the
        // file as short.
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    close(descriptor);
    return done == bytes.size();
}

std::string ias_text(const std::vector<InfraredService>& services) {
    std::string text;
    for (auto const& service : services) {
        // One line per service, fields separated by tabs: class name, the selector attribute, then
        // the selector in decimal. No services give an empty text.
        text += service.class_name + "\t" + detail::lsap_attribute + "\t" + std::to_string(service.lsap_selector) + "\n";
    }
    return text;
}

// Must be called right after the failing call, before anything else can change errno.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

InfraredConnection::InfraredConnection(int descriptor) : descriptor_(descriptor) {}

InfraredConnection::~InfraredConnection() { close(); }

InfraredConnection::Status InfraredConnection::receive(void* buffer, std::size_t size, int timeout_ms,
                                                       std::size_t& received) {
    received = 0;
    if (descriptor_ < 0) return Status::failed;
    pollfd entry{descriptor_, POLLIN, 0};
    int ready;
    do {
        // The timeout goes to poll unchanged, so a negative value waits with no limit; an
        // interrupted wait starts again with the full timeout.
        ready = poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return Status::timeout;
    if (ready < 0) return Status::failed;
    ssize_t count;
    do {
        count = ::recv(descriptor_, buffer, size, 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return errno == ECONNRESET ? Status::closed : Status::failed;
    // A zero-byte read means the other side shut down, and a reset is reported the same way.
    if (count == 0) return Status::closed;
    received = static_cast<std::size_t>(count);
    return Status::data;
}

bool InfraredConnection::send_all(const void* buffer, std::size_t size) {
    if (descriptor_ < 0) return false;
    auto const* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        ssize_t const count = ::send(descriptor_, bytes, size, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Safe to call more than once: the descriptor is set to -1, so the destructor's own call does
// nothing.
void InfraredConnection::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

std::unique_ptr<InfraredPeer> InfraredPeer::start(const DeviceId& id, const std::string& name,
                                                  const std::vector<InfraredService>& services,
                                                  std::string& error) {
    std::string const folder = infrared_device_folder(id);
    // Messages name the device's folder, not the way this process reaches it.
    std::string const shown = detail::shown_infrared_device_folder(id);
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "cannot make " + shown + ": " + failure.message();
        return nullptr;
    }
    // The lock comes first: a second peer with the same id stops here, before it touches
    // the running peer's files.
    std::string const name_path = folder + "/" + detail::infrared_name_file;
    int const name_descriptor = open(name_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (name_descriptor < 0) {
        error = errno_text("cannot open " + shown + "/" + detail::infrared_name_file);
        return nullptr;
    }
    // The lock is non-blocking, so a second peer fails at once; the lock lasts as long as this
    // descriptor stays open.
    if (flock(name_descriptor, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "a running peer already uses this device id" : errno_text("cannot lock " + shown + "/" + detail::infrared_name_file);
        ::close(name_descriptor);
        return nullptr;
    }
    // From here on, returning null destroys the peer, and its destructor closes and unlinks
    // whatever has been created so far.
    std::unique_ptr<InfraredPeer> peer(new InfraredPeer(id, folder, name_descriptor));
    for (auto const& service : services) {
        std::string const path = folder + "/" + detail::lsap_service_name(service.lsap_selector);
        int const descriptor = detail::listen_unix_socket(path);
        if (descriptor < 0) {
            error = errno_text("cannot listen on " + shown + "/" + detail::lsap_service_name(service.lsap_selector));
            return nullptr;
        }
        peer->listeners_.push_back({path, descriptor});
    }
    std::string const ias_path = folder + "/" + detail::infrared_ias_file;
    // The text is written to a temporary file and renamed over the real one, so a reader sees
    // either the old file or the new one, never half of it.
    if (!write_whole_file(ias_path + ".new", ias_text(services)) || rename((ias_path + ".new").c_str(), ias_path.c_str()) != 0) {
        error = errno_text("cannot write " + shown + "/" + detail::infrared_ias_file);
        return nullptr;
    }
    // The file is truncated first so a shorter name leaves no old bytes behind; a partial write
    // also counts as a failure.
    if (ftruncate(name_descriptor, 0) != 0 || pwrite(name_descriptor, name.data(), name.size(), 0) != static_cast<ssize_t>(name.size())) {
        error = errno_text("cannot write " + shown + "/" + detail::infrared_name_file);
        return nullptr;
    }
    return peer;
}

InfraredPeer::InfraredPeer(const DeviceId& id, std::string folder, int name_descriptor)
    : id_(id), folder_(std::move(folder)), name_descriptor_(name_descriptor) {}

InfraredPeer::~InfraredPeer() {
    for (auto const& listener : listeners_) {
        ::close(listener.descriptor);
        // The socket file is removed by path, because closing the listener leaves it on disk.
        unlink(listener.path.c_str());
    }
    unlink((folder_ + "/" + detail::infrared_ias_file).c_str());
    unlink((folder_ + "/" + detail::infrared_name_file).c_str());
    // rmdir removes the folder only when it is empty, so files the peer did not make keep it in
    // place.
    rmdir(folder_.c_str());
    ::close(name_descriptor_);
}

std::unique_ptr<InfraredConnection> InfraredPeer::accept(int timeout_ms) {
    if (listeners_.empty()) return nullptr;
    std::vector<pollfd> entries;
    for (auto const& listener : listeners_) entries.push_back({listener.descriptor, POLLIN, 0});
    int ready;
    do {
        ready = poll(entries.data(), entries.size(), timeout_ms);
    } while (ready < 0 && errno == EINTR);
    // Null both on timeout and on a poll error.
    if (ready <= 0) return nullptr;
    for (auto const& entry : entries) {
        if (!(entry.revents & POLLIN)) continue;
        // If accepting fails on one ready listener, the next ready one is tried; only the first
        // connection accepted is returned.
        int const descriptor = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) return std::make_unique<InfraredConnection>(descriptor);
    }
    return nullptr;
}

}  // namespace platform
