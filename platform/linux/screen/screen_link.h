// The screen link's transport (inside the Linux back end only): a Unix stream socket in the
// device's run folder, whole messages written at once, a memfd passed beside a message.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/linux/screen/screen_protocol.h"
#include "platform/linux/screen/shared_pixels.h"

namespace platform::screen {

// <device>/run/screen/socket and the lock its server holds while it lives, as this process
// reaches them (through the device folder it holds open).
std::string screen_socket_path();
std::string screen_lock_path();
// The socket's path as a user knows it, under the device folder's own name, for messages.
std::string shown_screen_socket_path();

// A server that has left a link of ours untaken or unanswered for stopped_server_limit while
// its process is stopped, or for silent_server_limit whatever it does, does not answer: the
// caller is told so rather than held. A busy one that is starting on a loaded machine is
// waited for.
constexpr auto stopped_server_limit = std::chrono::seconds(5);
constexpr auto silent_server_limit = std::chrono::seconds(30);
// Whether a server (its process, 0 when unknown) that has kept a link waiting so long does
// not answer.
bool server_silent_after(std::chrono::steady_clock::duration waited, int server_process);
// Whether the process is stopped (by a signal, or by a tracer).
bool process_stopped(int pid);
// The device's screen server now: the process of this user that holds its lock; 0 when none
// does or it cannot be told.
int screen_server_process();

// Why no link to the screen came: its server takes no link (its queue of links stayed full
// past the limits above), and that server's process (0 when unknown).
struct NoScreenLink {
    bool silent = false;
    int server_process = 0;
};

// A socket to the device's screen server, starting the server when none runs; empty when
// none answers within twenty seconds, or once the one that runs has taken no link for the
// limits above (why tells it).
UniqueFd open_screen_socket(NoScreenLink* why = nullptr);
// A socket to the device's screen server when one runs now; starts none.
UniqueFd open_running_screen_socket(NoScreenLink* why = nullptr);
// Whether the device's screen server runs now (it listens on its socket); starts none and
// waits for nothing.
bool screen_server_running();

// Milliseconds a message may take to arrive once its first byte has come.
constexpr int message_timeout_ms = 2000;

// Writes the whole message, with pass_fd (when >= 0) beside its first byte.
bool send_message(int socket, const std::string& message, int pass_fd = -1);

enum class ReadResult { message, closed, refused };

// Reads one message. Before its first byte it waits as long as it takes when
// wait_for_start, else only the socket's receive time-out; after that, message_timeout_ms
// without progress ends the link (closed). A size over cap is refused before anything is
// allocated: cap_of gives the largest payload of each type (0 for a type that the reader
// takes none of). A passed descriptor goes to passed; more than one are closed and refused.
using PayloadCap = std::uint32_t (*)(std::uint32_t type);
ReadResult read_message(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed, PayloadCap cap_of,
                        bool wait_for_start);

// The user id of the peer (SO_PEERCRED) and its process, false when unknown.
bool peer_credentials(int socket, unsigned& uid, int& pid);
void set_receive_timeout(int socket, int timeout_ms);
void set_send_timeout(int socket, int timeout_ms);

}  // namespace platform::screen
