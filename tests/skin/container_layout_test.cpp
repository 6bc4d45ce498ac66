// Laying controls out in their container: anchors, z order in painting and hit testing, the
// preferred size of stretching controls, and a form's placement on the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "skin/forms/form_impl.h"
#include "tests/skin/form_fixture.h"

namespace form_test {
namespace {

using skinner::Point;
using skinner::Size;

class ContainerLayoutTest : public FormTest {};

// At 10 and 30 long on the anchored axis, at 20 and 40 long on the other.
std::string anchored(const std::string& name, const std::string& anchor_x, const std::string& anchor_y,
                     bool by_x = true) {
    // With by_x false the axes swap, giving position (20, 10) and size 40 by 30. The y-anchored
    // control therefore sees the same 10 and 30 on its axis that the x-anchored one sees on x.
    return control_xml(name, by_x ? 10 : 20, by_x ? 20 : 10, by_x ? 30 : 40, by_x ? 40 : 30,
                       "<string name=\"AnchorX\" value=\"" + anchor_x + "\"/><string name=\"AnchorY\" value=\"" +
                           anchor_y + "\"/>");
}

TEST_F(ContainerLayoutTest, AnchorsFollowTheContainerAsItGrowsAndShrinks) {
    struct Case {
        const char* anchor;
        int grown_x, grown_width;    // container 150 wide instead of 100, at origin 5
        int shrunk_x, shrunk_width;  // 50 wide
    };
    // Control at x 10, 30 wide, in a design 100 wide.
    std::vector<Case> const cases = {
        {"MIN_SIDE", 15, 30, 15, 30},  {"BOTH_SIDE", 15, 80, 15, -20}, {"MAX_SIDE", 65, 30, -35, 30},
        {"RATIO", 20, 45, 10, 15},     {"CENTER", 27, 30, 2, 30},      {"center", 15, 30, 15, 30},
        {"", 15, 30, 15, 30},
    };
    std::string inside;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // Each case gets two controls, one anchored on x and one on y. The other axis is MIN_SIDE,
        // so it stays put.
        inside += anchored("x" + std::to_string(index), cases[index].anchor, "MIN_SIDE");
        inside += anchored("y" + std::to_string(index), "MIN_SIDE", cases[index].anchor, false);
    }
    use_skin(form_xml("Anchors", 100, 100, inside));
    TestForm form(nullptr, properties.get(), u"Anchors", log);
    std::vector<std::unique_ptr<ProbeControl>> controls;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        controls.push_back(std::make_unique<ProbeControl>(&form, "x" + std::to_string(index), log));
        controls.push_back(std::make_unique<ProbeControl>(&form, "y" + std::to_string(index), log));
    }
    for (std::size_t index = 0; index < cases.size(); ++index) {
        Case const& c = cases[index];
        SCOPED_TRACE(c.anchor);
        // Controls were pushed in pairs, so index 2i is the x control and 2i + 1 the y control.
        ProbeControl& by_x = *controls[2 * index];
        ProbeControl& by_y = *controls[2 * index + 1];
        // Each expectation is worked from the design, not from the previous layout, so the grow,
        // the axis swap and the shrink do not build on one another.
        form.Container::set_rect({5, 0}, {150, 100});
        EXPECT_EQ(by_x.get_position(), (Point{c.grown_x, 20}));
        EXPECT_EQ(by_x.get_rect_size(), (Size{c.grown_width, 40}));
        // Moves the origin to y 5 and grows only the height, so the grown numbers of the x case
        // apply on y.
        form.Container::set_rect({0, 5}, {100, 150});
        EXPECT_EQ(by_y.get_position(), (Point{20, c.grown_x}));
        EXPECT_EQ(by_y.get_rect_size(), (Size{40, c.grown_width}));
        form.Container::set_rect({5, 0}, {50, 100});
        EXPECT_EQ(by_x.get_position(), (Point{c.shrunk_x, 20}));
        EXPECT_EQ(by_x.get_rect_size(), (Size{c.shrunk_width, 40}));
    }
}

TEST_F(ContainerLayoutTest, RatioAndCenterWithoutADesignSizeKeepTheDesignPosition) {
    // The form has no width or height, so there is no design size to scale or centre against.
    use_skin("<form name=\"Bare\">" + anchored("r", "RATIO", "CENTER", false) + "</form>");
    TestForm form(nullptr, properties.get(), u"Bare", log);
    ProbeControl control(&form, "r", log);
    form.Container::set_rect({3, 4}, {200, 200});
    // Both axes keep the design offset from the origin, (3 + 20, 4 + 10) = (23, 14), and the size
    // stays 40 by 30.
    EXPECT_EQ(control.get_position(), (Point{23, 14}));
    EXPECT_EQ(control.get_rect_size(), (Size{40, 30}));
}

TEST_F(ContainerLayoutTest, EqualZOrdersPaintTheEarlierOnTopAndHitItFirst) {
    // a and b overlap with equal z-orders; c lies under both with a higher z-order.
    use_skin(form_xml("Z", 100, 100,
                      control_xml("a", 0, 0, 50, 50) + control_xml("b", 10, 10, 50, 50) +
                          control_xml("c", 20, 20, 50, 50, "<integer name=\"ZOrder\" value=\"5\"/>")));
    TestForm form(nullptr, properties.get(), u"Z", log);
    ProbeControl a(&form, "a", log, 0xFF0000);
    ProbeControl b(&form, "b", log, 0x00FF00);
    ProbeControl c(&form, "c", log, 0x0000FF);
    // List order is painting order, first painted at the bottom. Among equal z-orders b, made
    // later, comes before a. c's higher z-order puts it last, on top.
    std::vector<skinner::Control*> const order = {&b, &a, &c};
    EXPECT_EQ(form.get_controls(), order) << "the later of equal z-orders is lower";
    // Hit testing takes the topmost control. At (15, 15) a and b both cover the point, and a is
    // later in the list. At (25, 25) c, which is last, wins.
    EXPECT_EQ(form.control_at({15, 15}), &a);
    EXPECT_EQ(form.control_at({25, 25}), &c);
    form.sort_controls();
    EXPECT_EQ(form.get_controls(), order) << "sorting keeps equal z-orders as they were";

    // A z-order of -1 moves c to the front of the list, under both others, so (25, 25) now hits a.
    c.set_z_order(-1);
    EXPECT_EQ(form.get_controls(), (std::vector<skinner::Control*>{&c, &b, &a}));
    EXPECT_EQ(form.control_at({25, 25}), &a);

    log.clear();
    painted();
    // Only paint lines are kept, so the check concerns painting order alone.
    Log paints;
    for (auto const& line : log)
        if (line.ends_with(" paint")) paints.push_back(line);
    EXPECT_EQ(paints, (Log{"c paint", "b paint", "a paint"}));
}

TEST_F(ContainerLayoutTest, StretchingControlsMakeTheFormLargerThanItsDesign) {
    // The trailing 10, 30 is the form's position on the screen, as the placement test's 7, 9
    // shows.
    use_skin(form_xml("Grow", 100, 80,
                      control_xml("wide", 0, 0, 40, 20, "<string name=\"AnchorX\" value=\"BOTH_SIDE\"/>"), 10, 30));
    // A control that asks for more than its design size.
    struct Wide : ProbeControl {
        using ProbeControl::ProbeControl;
        Size get_size() override { return {90, 20}; }
    };
    TestForm form(nullptr, properties.get(), u"Grow", log);
    Wide wide(&form, "wide", log);
    // The control wants 90 where its design gives 40, so the form's minimum width grows by the
    // extra 50: 100 + 50 = 150. Its height stays 80.
    EXPECT_EQ(form.get_min_size(), (Size{150, 80}));
    // After layout the form takes that minimum, and the BOTH_SIDE control gets its full 90.
    form.layout();
    EXPECT_EQ(form.get_size(), (Size{150, 80}));
    EXPECT_EQ(wide.get_rect_size(), (Size{90, 20}));
}

TEST_F(ContainerLayoutTest, PlacementModesPlaceEachAxisAgainstTheWorkAreaOrTheOwner) {
    // The screen is 240 x 320: the work area runs from (0, 26) and is 240 x 268.
    struct Case {
        int mode;
        RECT expected;
    };
    // The owner is at (20, 40), 180 by 150. Each form is 100 by 60 with design place (7, 9). Mode
    // 0 keeps (7, 9). Mode 1 centres on the screen: ((240 - 100) / 2, (320 - 60) / 2) = (70, 130).
    // Mode 2 centres on the owner: (20 + 40, 40 + 45) = (60, 85). Mode 3 fills the work area. Mode
    // 4 sits at its top left, and mode 5 at its bottom right: (240 - 100, 294 - 60) = (140, 234).
    std::vector<Case> const cases = {
        {0, {7, 9, 107, 69}},      {1, {70, 130, 170, 190}}, {2, {60, 85, 160, 145}},
        {3, {0, 26, 240, 294}},    {4, {0, 26, 100, 86}},    {5, {140, 234, 240, 294}},
        {9, {0, 0, 100, 60}},
    };
    std::string forms = form_xml("Owner", 180, 150, "", 20, 40);
    for (auto const& c : cases) {
        std::string const mode = "<integer name=\"StartPosition\" value=\"" + std::to_string(c.mode) + "\"/>";
        forms += form_xml("Mode" + std::to_string(c.mode), 100, 60, mode, 7, 9);
    }
    use_skin(forms);
    TestForm owner(nullptr, properties.get(), u"Owner", log);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mode);
        // The name is built from a single digit, so this holds only for modes 0 to 9.
        TestForm form(&owner, properties.get(), u"Mode" + std::u16string(1, static_cast<char16_t>(u'0' + c.mode)), log);
        RECT rect{};
        GetWindowRect(form.get_window(), &rect);
        if (c.mode == 9) {
            // Another value keeps the window's place: where the form was made.
            EXPECT_EQ(rect.right - rect.left, 100);
            EXPECT_EQ(rect.bottom - rect.top, 60);
            continue;
        }
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
}

TEST_F(ContainerLayoutTest, PlacementSixLeavesTheWindowAsThePlatformMadeIt) {
    // StartPositionX sets the horizontal mode alone. Value 6 is expected to leave the form at the
    // size the platform gives a new window.
    use_skin(form_xml("Keep", 100, 60, "<integer name=\"StartPositionX\" value=\"6\"/>", 7, 9));
    TestForm form(nullptr, properties.get(), u"Keep", log);
    // A plain window of the form class, made with default size, shows what the platform gives, for
    // the form to be compared against.
    HWND const plain = CreateWindowExW(0, skinner::form_class_name().c_str(), u"", WS_SYSMENU, CW_USEDEFAULT, 0,
                                       CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    RECT made{}, rect{};
    GetWindowRect(plain, &made);
    GetWindowRect(form.get_window(), &rect);
    DestroyWindow(plain);
    EXPECT_EQ(rect.bottom - rect.top, made.bottom - made.top);
    EXPECT_EQ(rect.right - rect.left, made.right - made.left);
    // That size must also differ from the 100 design width, or the two checks above would prove
    // nothing.
    EXPECT_NE(rect.right - rect.left, 100);
}

TEST_F(ContainerLayoutTest, FullScreenGivesTheWholeScreenToFormsThatFillTheWorkArea) {
    use_skin(form_xml("Fill", 100, 60, "<integer name=\"StartPosition\" value=\"3\"/>"));
    TestForm form(nullptr, properties.get(), u"Fill", log);
    auto const window_rect = [&] {
        RECT rect{};
        GetWindowRect(form.get_window(), &rect);
        return std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom};
    };
    EXPECT_EQ(window_rect(), (std::vector<LONG>{0, 26, 240, 294}));
    // Full screen moves a mode-3 form from the 268-high work area to the whole 240 by 320 screen.
    // Switching it off puts the form back.
    skinner::set_full_screen(true);
    EXPECT_EQ(window_rect(), (std::vector<LONG>{0, 0, 240, 320}));
    skinner::set_full_screen(false);
    EXPECT_EQ(window_rect(), (std::vector<LONG>{0, 26, 240, 294}));
}

}  // namespace
}  // namespace form_test

namespace form_test {
namespace {

class ControlBaseTest : public FormTest {};

TEST_F(ControlBaseTest, RectanglesHitInsideOnlyAndAControlWithoutSkinKeepsItsDefaults) {
    use_skin(form_xml("Base", 100, 100,
                      control_xml("box", 10, 10, 20, 20) + "<control name=\"empty\"/>" +
                          "<control name=\"none\"><integer name=\"Visible\" value=\"0\"/></control>"));
    TestForm form(nullptr, properties.get(), u"Base", log);
    // box covers x and y from 10 up to but not including 30. empty's record has no rectangle.
    ProbeControl box(&form, "box", log), empty(&form, "empty", log), none(&form, "none", log, 0, skinner::LOOKUP_NONE);
    struct Case {
        Point point;
        bool hit;
    };
    // Left and top edges hit, right and bottom edges do not: (29, 29) hits, while (30, 15) and
    // (15, 30) miss, as does (9, 15) just left of the box.
    for (Case const c : {Case{{10, 10}, true}, Case{{29, 29}, true}, Case{{30, 15}, false}, Case{{15, 30}, false},
                         Case{{9, 15}, false}}) {
        EXPECT_EQ(box.hit_test(c.point), c.hit) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(empty.get_rect_size(), (Size{0, 0}));
    EXPECT_FALSE(empty.hit_test({0, 0}));
    EXPECT_TRUE(none.get_own_visible()) << "lookup mode 2 reads nothing";
}

TEST_F(ControlBaseTest, DeactivatingTheContainerMidPressSendsThreeUpsAndHidingMovesTheFocus) {
    use_skin(form_xml("Base", 100, 100, control_xml("a", 0, 0, 20, 20) + control_xml("b", 30, 0, 20, 20)));
    TestForm form(nullptr, properties.get(), u"Base", log);
    ProbeControl a(&form, "a", log), b(&form, "b", log);
    // Pressing inside a at (5, 5) makes a capture the stylus.
    form.on_stylus_down({5, 5}, 0);
    ASSERT_EQ(form.get_capturing(), &a);
    log.clear();
    // Losing activation during a press ends it with one up per button and drops the capture.
    form.set_active(false);
    Log ups;
    for (auto const& line : log)
        if (line.find("up") != std::string::npos) ups.push_back(line);
    EXPECT_EQ(ups, (Log{"a up 5,5 0", "a middle-up 5,5 0", "a context-up 5,5 0"}));
    EXPECT_EQ(form.get_capturing(), nullptr);
    form.set_active(true);
    ASSERT_EQ(form.get_focused(), &a);
    // Hiding the focused control passes the focus on to b.
    a.set_visible(false);
    EXPECT_EQ(form.get_focused(), &b);
}

}  // namespace
}  // namespace form_test
