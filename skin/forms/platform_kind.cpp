/*
 * Each answer reads the current hooks' PlatformKind afresh on every call.
 */
#include "skin/forms/platform_kind.h"

#include "skin/forms/skin_hooks.h"

namespace skinner {

bool is_smartphone() { return platform_kind().smartphone; }

bool has_soft_keys() { return platform_kind().soft_keys; }

}  // namespace skinner
