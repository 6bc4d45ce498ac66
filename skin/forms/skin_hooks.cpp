/*
 * Keeps this room's hooks in one static FormHooks and swaps whole sets of hooks in and out.
 * set_skin_hooks hands each hook to its owner, the lower rooms through their setters and this room
 * by exchange, and gathers the replaced ones into the returned object. The accessors at the end
 * return references into the static, so their callers see later swaps.
 */
#include "skin/forms/skin_hooks.h"

#include <utility>

#include "skin/forms/form_impl.h"
#include "skin/gfx/picture.h"

namespace skinner {
namespace {

// The hooks of this room; the lower rooms keep their own.
struct FormHooks {
    shell::Overrides shell;
    std::function<void(HWND, DWORD)> title_ok_observer;
    display::Escape display_escape;
    PlatformKind platform_kind;
};

FormHooks& form_hooks() {
    // Made on first use, so it exists before any hook is read.
    static FormHooks hooks;
    return hooks;
}

}  // namespace

SkinHooks set_skin_hooks(SkinHooks hooks) {
    FormHooks& own = form_hooks();
    SkinHooks previous;
    previous.picture_loader = set_picture_loader(std::move(hooks.picture_loader));
    previous.form_refresher = Properties::set_form_refresher(std::move(hooks.form_refresher));
    previous.work_area = set_work_area_source(std::move(hooks.work_area));
    previous.report_stop = set_report_stop(hooks.report_stop);
    previous.skin_resources = set_skin_resources_factory(std::move(hooks.skin_resources));
    previous.shell = std::exchange(own.shell, std::move(hooks.shell));
    previous.title_ok_observer = std::exchange(own.title_ok_observer, std::move(hooks.title_ok_observer));
    previous.display_escape = std::exchange(own.display_escape, std::move(hooks.display_escape));
    previous.platform_kind = std::exchange(own.platform_kind, hooks.platform_kind);
    return previous;
}

SkinHooks get_skin_hooks() {
    // Reads by swapping: setting an empty object puts the defaults in and returns the current
    // hooks, which the next line puts back.
    SkinHooks current = set_skin_hooks({});
    set_skin_hooks(current);
    return current;
}

SkinHooks program_skin_hooks() {
    SkinHooks hooks;
    // The Size argument is ignored; the answer is the work area without the input panel.
    hooks.work_area = [](Size) {
        Point origin;
        Size size;
        get_work_area(false, origin, size);
        return size;
    };
    return hooks;
}

const shell::Overrides& shell_overrides() { return form_hooks().shell; }
const std::function<void(HWND, DWORD)>& title_ok_observer() { return form_hooks().title_ok_observer; }
const display::Escape& display_escape_override() { return form_hooks().display_escape; }
const PlatformKind& platform_kind() { return form_hooks().platform_kind; }

}  // namespace skinner
