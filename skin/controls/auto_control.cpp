#include "skin/controls/auto_control.h"

#include "skin/controls/button.h"
#include "skin/controls/container.h"
#include "skin/controls/edit.h"
#include "skin/controls/frame.h"
#include "skin/controls/panel.h"
#include "skin/controls/picture_control.h"
#include "skin/lookup/properties.h"

namespace skinner {

namespace {

// An automatic control reads its own node of the form when the form has one, else the
// node of its kind.
template <class Kind>
Control* make_auto(Container* container, const std::u16string& name, const std::u16string& kind) {
    Properties& properties = container->get_properties();
    std::uint32_t const form = properties.find_form(container->get_form_name());
    if (form != 0 && properties.get_skin().find_control(form, name) != 0) {
        return new Kind(container, name, LOOKUP_BY_NAME);
    }
    return new Kind(container, kind, LOOKUP_BY_KIND);
}

}  // namespace

Control* create_auto_control(const std::u16string& kind, Container* container, const std::u16string& name) {
    if (kind == u"Auto.Button") return make_auto<ControlButton>(container, name, kind);
    if (kind == u"Auto.Edit") return make_auto<ControlEdit>(container, name, kind);
    // The labels of a dialog, which its code never touches.
    if (kind == u"Auto.Frame") return make_auto<ControlFrame>(container, name, kind);
    if (kind == u"Auto.Picture") return make_auto<ControlPicture>(container, name, kind);
    if (kind == u"Auto.Panel") return make_auto<ControlPanel>(container, name, kind);
    return nullptr;
}

}  // namespace skinner
