/*
 * Sends a display escape to the override installed through SkinHooks when one is set, and
 * otherwise to the platform's ExtEscape with the same arguments.
 */
#include "skin/forms/display_escape.h"

#include "platform/gdi.h"
#include "skin/forms/skin_hooks.h"

namespace skinner::display {

int ext_escape(HDC dc, int escape, int input_size, const char* input, int output_size, char* output) {
    if (display_escape_override()) return display_escape_override()(dc, escape, input_size, input, output_size, output);
    return ExtEscape(dc, escape, input_size, input, output_size, output);
}

}  // namespace skinner::display
