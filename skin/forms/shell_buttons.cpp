/*
 * Tells the observer first and the shell second; any state other than TITLE_OK_SHOW hides the
 * button.
 */
#include "skin/forms/shell_buttons.h"

#include "platform/shell_ui.h"
#include "skin/forms/skin_hooks.h"

namespace skinner::shell {

void title_ok_button(HWND window, DWORD state) {
    if (title_ok_observer()) title_ok_observer()(window, state);
    SHDoneButton(window, state == TITLE_OK_SHOW ? SHDB_SHOW : SHDB_HIDE);
}

}  // namespace skinner::shell
