// TrackPopupMenuEx: the menu's font and scale for the screen, the tracker, and the answer.
#include "native/drawing_kit.h"
#include "native/menu_tracker.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace {

// Scaled by control_font with the screen scale, so the menu text keeps its size in device units at
// any density.
constexpr int font_height_96_dpi = 12;

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (!native::menu_items(menu)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int const scale = native::screen_scale();
    HFONT const font = native::control_font(font_height_96_dpi, scale, false);
    UINT_PTR chosen = 0;
    {
        // The tracker lives in its own scope so that it is gone before the font it draws with is
        // deleted.
        native::MenuTracker tracker(owner, font, scale);
        chosen = tracker.track(menu, flags, x, y);
    }
    if (font) DeleteObject(font);
    // With TPM_RETURNCMD the chosen id (0 for none) is the answer and no message is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && owner) PostMessageW(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}
