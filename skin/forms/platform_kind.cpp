#include "skin/forms/platform_kind.h"

namespace skinner {

namespace {

struct PlatformKind {
    bool smartphone = false;
    bool soft_keys = false;
};

PlatformKind& kind() {
    static PlatformKind answers;
    return answers;
}

}  // namespace

bool is_smartphone() { return kind().smartphone; }

bool has_soft_keys() { return kind().soft_keys; }

void set_platform_kind_for_testing(bool smartphone, bool soft_keys) { kind() = {smartphone, soft_keys}; }

}  // namespace skinner
