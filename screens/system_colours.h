// The system colours of the native windows (date and time pickers, their calendar, popup
// menus, message boxes, edits) matched to the program's skins, set once at start.
#pragma once

namespace screens {

// The skins' dark scheme: a slate ground, light text and the teal accent.
void match_system_colours_to_skins();

}  // namespace screens
