#include "skin/controls/edit_impl.h"

#include "skin/controls/edit_native_impl.h"
#include "skin/forms/platform_kind.h"

namespace skinner {

// A Smartphone edits in a native window; the Pocket PC's skinned field does it all itself.
std::unique_ptr<ControlEditImpl> make_edit_impl(ControlEdit& edit) {
    if (is_smartphone()) return std::make_unique<ControlEditNativeImpl>(edit);
    return std::make_unique<ControlEditImpl>();
}

}  // namespace skinner
