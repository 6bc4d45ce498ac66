// The skin of the program's dialog-like forms (settings, errors, the explorer's commands),
// made on first use for the screen size of that moment and kept for the whole run.
#pragma once

#include <string>

namespace skinner {
class Properties;
}

skinner::Properties& get_settings_skin();
// The language the skin takes: at once when it is made, else when it is first used.
void set_settings_skin_language(const std::u16string& language_path);
