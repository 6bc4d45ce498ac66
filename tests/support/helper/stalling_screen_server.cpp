// The helper's "stalling-screen" mode: the serving side of testing_support::StallingScreen.
// It takes links on the listener it was handed, reads each link's hello and then answers it
// as told, never with the answer the hello asks for.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t hello_bytes = 16;
constexpr std::uint32_t picture_type = 103;
// 60 << 20 is 62,914,560 bytes, the size the long picture header announces.
constexpr std::uint32_t long_picture_bytes = 60u << 20;
constexpr std::uint32_t result_type = 105;
// A result that answers no hello: neither a full screen nor another version.
constexpr std::uint64_t unasked_result = 7;

struct Link {
    int fd = -1;
    // Counts every byte received on the link, not just the hello's.
    std::size_t hello_read = 0;
    bool answered = false;
};

// Eight bytes, type then size, each little-endian: type 103 with size 1 gives 67 00 00 00 01 00 00
// 00.
std::string header_of(std::uint32_t type, std::uint32_t size) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(type >> (8 * i));
        bytes[4 + i] = static_cast<char>(size >> (8 * i));
    }
    return bytes;
}

// A result header announcing 8 bytes, then unasked_result as a little-endian 64-bit value: 16
// bytes in all.
std::string result_message() {
    std::string bytes = header_of(result_type, 8);
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(unasked_result >> (8 * i));
    return bytes;
}

// MSG_NOSIGNAL keeps a link the peer has closed from raising SIGPIPE, and MSG_DONTWAIT keeps a
// full one from blocking the loop.
void send_bytes(int fd, const std::string& bytes) {
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

struct Answer {
    bool long_header = false;     // the header of a long picture once the hello has come
    std::string repeated;         // then these bytes at every step
    std::chrono::milliseconds step{0};
};

// "nothing" keeps the default Answer, so links are read but never sent a byte; an unknown name
// gives false, which the server turns into exit code 2.
bool answer_named(const std::string& name, Answer& answer) {
    using std::chrono::milliseconds;
    if (name == "nothing") return true;
    if (name == "long-header") answer = {true, "", milliseconds(0)};
    else if (name == "trickle") answer = {true, std::string(1, '\0'), milliseconds(20000)};
    else if (name == "chatter") answer = {true, std::string(1, '\0'), milliseconds(10)};
    else if (name == "results") answer = {false, result_message(), milliseconds(50)};
    else return false;
    return true;
}

}  // namespace

int serve_stalling_screen(int listener, const std::string& answer_name) {
    Answer answer;
    if (!answer_named(answer_name, answer)) return 2;
    // False only for "nothing".
    bool const answers = answer.long_header || !answer.repeated.empty();
    std::vector<Link> links;
    auto next_step = std::chrono::steady_clock::now() + answer.step;
    for (;;) {
        std::vector<pollfd> waiting{{listener, POLLIN, 0}};
        for (Link const& link : links) waiting.push_back({link.fd, POLLIN, 0});
        // Waits without end unless repeated bytes are due; then only until the next step, never
        // below 0.
        int wait_ms = -1;
        if (!answer.repeated.empty()) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(next_step -
                                                                                    std::chrono::steady_clock::now());
            wait_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        int const found = ::poll(waiting.data(), waiting.size(), wait_ms);
        if (found < 0 && errno != EINTR) return 2;
        // Each step sends the repeated bytes once to every answered link, so "trickle" gives one
        // zero byte every 20 s.
        if (!answer.repeated.empty() && std::chrono::steady_clock::now() >= next_step) {
            for (Link const& link : links)
                if (link.answered) send_bytes(link.fd, answer.repeated);
            next_step = std::chrono::steady_clock::now() + answer.step;
        }
        if (found <= 0) continue;
        // waiting[i] is links[i - 1]: waiting was built from links in order, and links changes
        // only after this loop.
        for (std::size_t i = 1; i < waiting.size(); ++i) {
            Link& link = links[i - 1];
            if (waiting[i].revents == 0) continue;
            char bytes[256];
            ssize_t const n = ::recv(link.fd, bytes, sizeof bytes, MSG_DONTWAIT);
            // A link the peer closed or that failed is closed and marked -1 here, and dropped by
            // erase_if below.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(link.fd);
                link.fd = -1;
                continue;
            }
            if (n > 0) link.hello_read += static_cast<std::size_t>(n);
            // Answered once, after 16 bytes; "results" sends nothing now and leaves its result to
            // the steps.
            if (!link.answered && link.hello_read >= hello_bytes && answers) {
                if (answer.long_header) send_bytes(link.fd, header_of(picture_type, long_picture_bytes));
                link.answered = true;
            }
        }
        std::erase_if(links, [](Link const& link) { return link.fd < 0; });
        // Accepted after the sweep, a new link enters waiting only on the next round.
        if (waiting[0].revents & POLLIN) {
            int const fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) links.push_back({fd, 0, false});
        }
    }
}
