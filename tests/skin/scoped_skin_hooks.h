// The skin framework's hooks as a test changes them: every test and fixture sets them here.
#pragma once

#include <functional>

#include "skin/forms/skin_hooks.h"

namespace skin_test {

// While it lives, the hooks are the ones it found, with the changes made through it; then
// the ones it found come back. Nested ones restore in turn.
class ScopedSkinHooks {
public:
    using Change = std::function<void(skinner::SkinHooks&)>;

    ScopedSkinHooks();
    explicit ScopedSkinHooks(const Change& change);
    ~ScopedSkinHooks();
    ScopedSkinHooks(const ScopedSkinHooks&) = delete;
    ScopedSkinHooks& operator=(const ScopedSkinHooks&) = delete;

    // Changes the hooks now in place.
    void change(const Change& change);

private:
    skinner::SkinHooks found_;
};

}  // namespace skin_test
