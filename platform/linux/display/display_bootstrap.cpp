/*
 * Picks the display driver for the screen server. The name comes from SONBRIX_DISPLAY, or follows
 * from whether a desktop is present, and is looked up in a constant table of driver entries. A
 * named driver that is not in the table, or that fails to start, is replaced by headless at zoom
 * 1, with one line on stderr.
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/display/display_driver.h"

namespace platform::display {

extern const DisplayBootstrap sdl_bootstrap;
extern const DisplayBootstrap headless_bootstrap;

namespace {

// Addresses, so that the table is constant-initialised and usable whatever the order in
// which the files' dynamic initialisers run.
const DisplayBootstrap* const bootstrap[] = {&sdl_bootstrap, &headless_bootstrap};

bool has_variable(const char* name) {
    char const* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A non-empty SONBRIX_DISPLAY wins even when no driver has that name.
std::string_view chosen_driver() {
    char const* named = std::getenv("SONBRIX_DISPLAY");
    if (named != nullptr && *named != '\0') return named;
    return has_variable("DISPLAY") || has_variable("WAYLAND_DISPLAY") ? "sdl" : "headless";
}

int zoom_from_environment() {
    char const* text = std::getenv("SONBRIX_DISPLAY_ZOOM");
    // A value that is not a number reads as 0, and like anything outside 1 to 4 (for example "6")
    // it gives 1.
    int const zoom = text ? std::atoi(text) : 1;
    return zoom >= 1 && zoom <= 4 ? zoom : 1;
}

}  // namespace

std::span<const DisplayBootstrap* const> display_bootstraps() { return bootstrap; }

std::unique_ptr<DisplayDriver> open_display(const ScreenMode& mode) {
    std::string_view const wanted = chosen_driver();
    // This message stays only when no entry matches; a matching entry clears it so that its create
    // can say why it failed.
    std::string error = "no display driver is named \"" + std::string(wanted) + "\"";
    for (auto const* entry : bootstrap) {
        if (wanted != entry->name) continue;
        error.clear();
        if (auto driver = entry->create(mode, zoom_from_environment(), error)) return driver;
        // A matching driver that fails does not lead to other entries being tried; control goes
        // straight to the fallback.
        break;
    }
    std::fprintf(stderr, "sonbrix: display %.*s unavailable (%s); using headless\n",
                 static_cast<int>(wanted.size()), wanted.data(), error.c_str());
    // The fallback ignores the requested zoom.
    return headless_bootstrap.create(mode, 1, error);
}

}  // namespace platform::display
