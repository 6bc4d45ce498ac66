// The file explorer's commands by name: what each does, and whether the menus offer it now.
// Buttons, menu items, hardware keys and the command channel all reach them by name.
#pragma once

#include <string>

namespace screens {

class PanelFileExplorer;

class ExplorerCommands {
public:
    explicit ExplorerCommands(PanelFileExplorer& panel) : panel_(panel) {}

    // Runs the named command; false, with a line in the program's log, for a name that no
    // command has.
    bool run(const std::u16string& name);
    // Whether the menus offer the command now (false for a name that no command has). The
    // commands check what they need themselves, whatever asks for them.
    bool is_enabled(const std::u16string& name) const;

private:
    struct Command;
    static const Command* find(const std::u16string& name);

    PanelFileExplorer& panel_;
};

}  // namespace screens
