// The automatic controls a skin form declares by kind: each kind makes its control, from the
// form's own node of that name or else from the kind's node, and a kind not known makes none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skin/controls/frame.h"
#include "skin/controls/panel.h"
#include "skin/controls/picture_control.h"
#include "tests/skin/control_kinds_fixture.h"

namespace form_test {
namespace {

// Adds nothing to ControlKindsTest; it only gives these tests their own name.
class AutoControlTest : public ControlKindsTest {};

TEST_F(AutoControlTest, PicturesAndPanelsAreMadeFromTheirOwnNodeOrTheirKind) {
    // picOwn and pnlOwn have their own control nodes in Host, while picByKind and lblTitle have
    // none and fall back to their kind's node. Auto.Unknown has no kind node at all.
    use_kinds_skin(
        form_xml("Host", 200, 200,
                 control_xml("picOwn", 10, 10, 8, 8, picture_xml("Picture", "red")) +
                     control_xml("pnlOwn", 100, 100, 60, 60, string_xml("FormTemplate", "Inner")) +
                     "<auto name=\"picOwn\" kind=\"Auto.Picture\"/><auto name=\"picByKind\" kind=\"Auto.Picture\"/>"
                     "<auto name=\"pnlOwn\" kind=\"Auto.Panel\"/><auto name=\"lblTitle\" kind=\"Auto.Frame\"/>"
                     "<auto name=\"odd\" kind=\"Auto.Unknown\"/>") +
        form_xml("Inner", 60, 60, control_xml("btn", 5, 5, 20, 10)) +
        "<kind name=\"Auto.Picture\">" + picture_xml("Picture", "green") +
        "<point name=\"Position\" x=\"50\" y=\"10\"/><point name=\"Size\" x=\"8\" y=\"8\"/></kind>"
        "<kind name=\"Auto.Frame\"/>");
    EventForm form(properties.get(), u"Host", log);
    auto const& autos = form.get_auto_controls();
    ASSERT_EQ(autos.size(), 4u) << "the unknown kind makes nothing";

    // The autos come back in declaration order: picOwn, picByKind, pnlOwn, lblTitle.
    auto* own_picture = dynamic_cast<skinner::ControlPicture*>(autos[0]);
    auto* kind_picture = dynamic_cast<skinner::ControlPicture*>(autos[1]);
    auto* panel = dynamic_cast<skinner::ControlPanel*>(autos[2]);
    ASSERT_NE(own_picture, nullptr);
    ASSERT_NE(kind_picture, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<skinner::ControlFrame*>(autos[3]), nullptr);

    Surface surface(200, 200);
    surface.paint(*own_picture);
    surface.paint(*kind_picture);
    // 13,13 lies inside picOwn at 10,10, sized 8 by 8, and 53,13 lies inside the kind's picture at
    // 50,10, so each pixel shows which node the picture came from.
    EXPECT_EQ(surface.at(13, 13), red) << "the form's own node";
    EXPECT_EQ(surface.at(53, 13), green) << "the kind's node";
    // The panel keeps the position and FormTemplate of its own pnlOwn node.
    EXPECT_EQ(panel->get_position(), (skinner::Point{100, 100}));
    EXPECT_EQ(panel->get_panel_container()->get_form_name(), u"Inner");
}

}  // namespace
}  // namespace form_test
