// The "EDIT" class: a one-line text field in its parent's client area. It keeps its text as
// the window text, a selection (anchor and caret), a read-only flag and an input mode; it
// types the characters it is sent, deletes with Backspace and Delete, moves the caret with
// the arrows, Home and End (Shift extends), takes the focus on a tap, scrolls sideways to
// keep the caret in view, and tells its parent of every change of its text with
// WM_COMMAND (EN_CHANGE in the high word of wParam, its id in the low word, lParam itself).
#pragma once

#include "platform/windows.h"

namespace native {

constexpr LPCWSTR edit_class_name = u"EDIT";

constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;

// wParam start, lParam end (-1: the end of the text); a start of -1 only removes the selection.
constexpr UINT EM_GETSEL = 0x00B0;  // start and end into the DWORDs at wParam and lParam; MAKELONG(start, end)
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SETREADONLY = 0x00CF;  // wParam non-zero: read-only
// The input mode (the handheld's EIM_ values: 2 numbers, 3 text); kept and read back.
constexpr UINT EM_GETINPUTMODE = 0x00DD;
constexpr UINT EM_SETINPUTMODE = 0x00DE;
constexpr WORD EN_CHANGE = 0x0300;

LRESULT edit_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void register_edit_class();

}  // namespace native
