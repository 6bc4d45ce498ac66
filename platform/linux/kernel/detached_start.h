// Starting a program detached from the calling process (inside the Linux back end only): the
// platform's own programs (the screen server, the wake-up agent) and the programs the
// wake-up agent starts at their times.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace platform::detail {

// An environment for a new process: ours without the named variables, plus the given ones.
class Environment {
public:
    Environment(std::initializer_list<const char*> drop, std::initializer_list<std::string> add);
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// Whether the started program writes to our standard error (a line of the screen server
// when its display falls back; the device's log where ours is a pipe or a socket, see
// background_output.h) or to nowhere.
enum class ErrorOutput { kept, dropped };

// Runs the program detached (a new session, no child of ours left behind), with the
// environment given; returns once the intermediate child has been collected. Standard input
// and output are /dev/null and no other descriptor of ours is passed on.
void start_detached(const std::string& program, std::vector<std::string> arguments, Environment& environment,
                    ErrorOutput error_output);

}  // namespace platform::detail
