// The shell's title-bar OK button, shown for a window while a skinned OK button stands for
// it. A test's observer (in SkinHooks) sees each call before the shell does.
#pragma once

#include "platform/windows.h"

namespace skinner::shell {

constexpr DWORD TITLE_OK_SHOW = 1;
constexpr DWORD TITLE_OK_HIDE = 2;

void title_ok_button(HWND window, DWORD state);

}  // namespace skinner::shell
