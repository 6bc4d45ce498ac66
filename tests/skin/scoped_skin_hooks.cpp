/*
 * Saves the skin hooks current at construction and puts them back on destruction. In between, each
 * change is applied to a copy of the current hooks, and that copy is stored back.
 */
#include "tests/skin/scoped_skin_hooks.h"

#include <utility>

namespace skin_test {

ScopedSkinHooks::ScopedSkinHooks() : found_(skinner::get_skin_hooks()) {}

ScopedSkinHooks::ScopedSkinHooks(const Change& change) : ScopedSkinHooks() { this->change(change); }

ScopedSkinHooks::~ScopedSkinHooks() { skinner::set_skin_hooks(std::move(found_)); }

// Reads the current hooks rather than found_, so each change builds on the earlier ones instead of
// replacing them.
void ScopedSkinHooks::change(const Change& change) {
    skinner::SkinHooks hooks = skinner::get_skin_hooks();
    change(hooks);
    skinner::set_skin_hooks(std::move(hooks));
}

}  // namespace skin_test
