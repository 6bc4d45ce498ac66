// Sending to a window, and looking at other processes' windows, with a time-out of the
// caller's choosing.
#pragma once

#include "platform/types.h"

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// As SendMessageW (platform/messages.h), but a window of another process that has not
// answered after timeout_ms is given up: FALSE with the last error ERROR_TIMEOUT. Otherwise
// TRUE with the answer in *result (when not null). A window of this process is waited for
// as SendMessageW waits. Every wait gives up after the time-out, whatever the flags.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            ULONG_PTR* result);

namespace platform {

// While one lives, the calling thread waits at most timeout_ms for each of the device's
// other processes when it looks at their windows (FindWindowW, EnumWindows, the class,
// text and state of one of them) or posts to one, instead of the usual 5 s: for a caller
// that must not stall behind a stopped or hung program and may as well look again later. A
// process that has not answered by then is taken as gone for that call. They nest; the
// shortest time-out holds.
class ShortWindowSearch {
public:
    explicit ShortWindowSearch(DWORD timeout_ms);
    ~ShortWindowSearch();
    ShortWindowSearch(const ShortWindowSearch&) = delete;
    ShortWindowSearch& operator=(const ShortWindowSearch&) = delete;

private:
    DWORD outer_;
};

}  // namespace platform
