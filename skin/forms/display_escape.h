// The display driver's escapes as the display power manager calls them: the platform's
// ExtEscape, which tests can replace through SkinHooks.
#pragma once

#include <functional>

#include "platform/windows.h"

namespace skinner::display {

using Escape = std::function<int(HDC dc, int escape, int input_size, const char* input, int output_size, char* output)>;

int ext_escape(HDC dc, int escape, int input_size, const char* input, int output_size, char* output);

}  // namespace skinner::display
