// Which handheld the skin framework serves: a Pocket PC (the device this program is built
// for) or a Smartphone, and whether the device has two soft keys under the screen. Both are
// false in the program; tests turn them on to run the Smartphone and soft-key paths.
#pragma once

namespace skinner {

bool is_smartphone();
// The finer variant test: a device with two soft keys (a Smartphone, or a Pocket PC in
// soft-key mode); it decides the kind of the form's menu bar.
bool has_soft_keys();

// The answers of both; tests set them through SkinHooks (the program never does).
struct PlatformKind {
    bool smartphone = false;
    bool soft_keys = false;
};

}  // namespace skinner
