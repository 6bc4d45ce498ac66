// The process-wide hooks of the skin framework in one object: what the program or a test
// puts in place of the platform's own pictures, shell calls, display driver and the rest.
// The hooks that the lower rooms (gfx/, lookup/) read are kept there; setting the object
// sets them.
#pragma once

#include <functional>
#include <memory>

#include "platform/windows.h"
#include "skin/forms/display_escape.h"
#include "skin/forms/platform_kind.h"
#include "skin/forms/shell_calls.h"
#include "skin/gfx/picture_loader.h"
#include "skin/lookup/properties.h"
#include "skin/lookup/skin_report.h"
#include "skin/lookup/skin_resources.h"
#include "skin/lookup/skin_work_area.h"

namespace skinner {

// An empty hook puts back the default named beside it.
struct SkinHooks {
    // Default: the platform's decoder at the screen's depth.
    std::shared_ptr<const PictureLoader> picture_loader;
    // Default: every form made on the properties reloads (installed by the first form).
    Properties::FormRefresher form_refresher;
    // Default: the whole screen is the work area.
    WorkAreaSource work_area;
    // Default: os::fatal_error. A stop for tests must not return (it throws).
    ReportStop report_stop = nullptr;
    // Default: CachedSkinResources.
    SkinResourcesFactory skin_resources;
    // Each empty call: the shell's own.
    shell::Overrides shell;
    // Sees each call of the shell's title-bar OK button before the shell does.
    std::function<void(HWND, DWORD)> title_ok_observer;
    // Default: the platform's ExtEscape.
    display::Escape display_escape;
    // A Pocket PC without soft keys in the program; tests run the other kinds.
    PlatformKind platform_kind;
};

// Puts every hook in place; returns the ones it replaced.
SkinHooks set_skin_hooks(SkinHooks hooks);
SkinHooks get_skin_hooks();

// The program's hooks, set before it loads a skin: the skin reader measures form variants
// against the form window's work area (without the input panel), not the whole screen.
SkinHooks program_skin_hooks();

// The hooks of this room as its calls read them.
const shell::Overrides& shell_overrides();
const std::function<void(HWND, DWORD)>& title_ok_observer();
const display::Escape& display_escape_override();
const PlatformKind& platform_kind();

}  // namespace skinner
