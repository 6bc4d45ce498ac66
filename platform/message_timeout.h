// Sending to a window with a time-out of the caller's choosing.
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
