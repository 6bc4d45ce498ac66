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
// Whether the process runs (stopped or not), not ended.
bool process_lives(int pid);
// The device's screen server now: the process of this user that holds its lock; 0 when none
// does or it cannot be told.
int screen_server_process();

// Why no link to the screen came: its server takes no link (its queue of links stayed full
// past the limits above), and that server's process (0 when unknown); or the one that
// listens runs as another user.
struct NoScreenLink {
    bool silent = false;
    int server_process = 0;
    bool other_user = false;
};

// How long a whole answer may take, from when it was asked until its last byte: `limit`, and
// only stopped_server_limit while the peer's process is stopped. A peer that sends a long
// answer a byte at a time is held to it as one that sends nothing.
struct AnswerDeadline {
    std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
    int server_process = 0;
    std::chrono::steady_clock::duration limit = silent_server_limit;
    bool passed() const;
};

// What a screen said to a hello: its welcome (the metrics), that it is full, that it is of
// another version (the one it named), that it closed the link having read the hello without a
// word (an older version, or one that is ending), that it did not answer in time (silent), or
// anything else (failed: the link broke, a garbled answer).
struct HelloAnswer {
    enum class Kind { welcome, full, other_version, closed_unheard, silent, failed };
    Kind kind = Kind::failed;
    Metrics metrics;
    std::uint32_t server_version = 0;
};
// Sends the hello of that role and reads the answer, the whole of it by the deadline.
HelloAnswer greet(int socket, Role role, const AnswerDeadline& deadline);

// Why a screen serves none of this build's links, in the words that the tools and programs
// say after "the screen of <device>" (or its socket).
std::string silent_screen_words(int server_process);
std::string other_version_words(std::uint32_t server_version, int server_process);
constexpr const char* other_user_words = "is served by another user: refused";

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

enum class ReadResult { message, closed, refused, timed_out };

// Reads one message. Before its first byte it waits as long as it takes when
// wait_for_start, else only the socket's receive time-out; after that, message_timeout_ms
// without progress ends the link (closed). A size over cap is refused before anything is
// allocated: cap_of gives the largest payload of each type (0 for a type that the reader
// takes none of). A passed descriptor goes to passed; more than one are closed and refused.
using PayloadCap = std::uint32_t (*)(std::uint32_t type);
ReadResult read_message(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed, PayloadCap cap_of,
                        bool wait_for_start);
// Reads one message, the whole of it by the deadline (timed_out after it), whatever the
// socket's receive time-out.
ReadResult read_message_by(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed,
                           PayloadCap cap_of, const AnswerDeadline& deadline);

// The user id of the peer (SO_PEERCRED) and its process, false when unknown.
bool peer_credentials(int socket, unsigned& uid, int& pid);
void set_receive_timeout(int socket, int timeout_ms);
void set_send_timeout(int socket, int timeout_ms);

}  // namespace platform::screen
