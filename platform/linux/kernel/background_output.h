// Where a process started to run on in the background (the screen server, a device program
// another one starts) writes its standard output and error (inside the Linux back end only).
// A caller that reads its starter's output through a pipe, as `out=$(tool)` or `tool | cat`
// do, waits until every process holding the pipe has closed it: a background process that
// kept it would hold the caller for as long as it runs. So it keeps its starter's output
// only where nothing waits for its end (a terminal, a file, /dev/null), and otherwise writes
// to the device's log, run/background.log, or nowhere when that cannot be opened.
#pragma once

namespace platform::detail {

// What a background process takes as its standard output and error, decided in the starter
// before the process is started.
class BackgroundOutput {
public:
    BackgroundOutput();
    ~BackgroundOutput();
    BackgroundOutput(const BackgroundOutput&) = delete;
    BackgroundOutput& operator=(const BackgroundOutput&) = delete;

    // The descriptor to put at standard output (1) or error (2) of the started process, or
    // -1 where it keeps its starter's.
    int replacement(int standard) const;

private:
    int output_ = -1;
    int error_ = -1;
    int log_ = -1;
};

// Whether a caller may be waiting for the end of what the descriptor leads to: a pipe or a
// socket.
bool caller_waits_on(int descriptor);

}  // namespace platform::detail
