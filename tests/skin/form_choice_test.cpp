/*
 * Tests how the skin picks the form for a request among a form and its variants. The picture
 * covers the work area and the screen for full-screen forms, requests that are prefixes of names,
 * device lists, ties between equal sizes, variants without a size, the skin's scale, cached
 * choices and the program's own work area. Each test builds a skin from form records, loads it for
 * a screen size, and reads the name chosen.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/forms/form.h"
#include "skin/forms/form_impl.h"
#include "skin/lookup/properties.h"
#include "tests/skin/form_fixture.h"
#include "tests/skin/skin_fixture.h"

namespace {

using skin_test::CaughtReports;
using skin_test::FixedWorkArea;
using skinner::Size;

std::string form(const std::string& name, const std::string& properties, const std::string& extra = "") {
    // Every form holds a control named "btn", which the caching test looks up.
    return "<form name=\"" + name + "\"" + extra + ">" + properties + "<control name=\"btn\"/></form>";
}

std::string size(int width, int height) {
    return "<point name=\"Size\" x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height) + "\"/>";
}

// The name of the form chosen for the request, "" when none is.
std::string chosen(skinner::PropertiesImpl& skin, const std::u16string& request) {
    std::uint32_t node = skin.select_form(request);
    // select_form gives 0 when no form fits, and that shows as "".
    return node == 0 ? "" : skin_test::narrow(skin.get_image().name(node));
}

// Main is 240 by 268 and its variant MainLarge is 480 by 536.
const std::string variants = form("Main", size(240, 268)) + form("MainLarge", size(480, 536), " variant-of=\"Main\"");

// MainLarge needs both its width and its height to fit. One pixel short in either leaves Main, and
// a work area narrower than Main leaves nothing.
TEST(FormChoiceTest, TheWidestThenTallestVariantThatFitsTheWorkArea) {
    struct Case {
        Size work_area;
        const char* form;
    };
    Case const cases[] = {
        {{480, 536}, "MainLarge"}, {{240, 268}, "Main"},       {{479, 536}, "Main"},
        {{480, 535}, "Main"},      {{1000, 1000}, "MainLarge"}, {{239, 268}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.work_area.width) + "x" + std::to_string(c.work_area.height));
        FixedWorkArea area(c.work_area);
        auto skin = skin_test::load(skin_test::compile(variants), {480, 640});
        EXPECT_EQ(chosen(*skin, u"Main"), c.form);
    }
}

// "Ma" and "MainL" pick among every form beginning with them. A request longer than any name
// matches none.
TEST(FormChoiceTest, AShorterRequestChoosesAmongEveryFormThatBeginsWithIt) {
    FixedWorkArea area({480, 536});
    auto skin = skin_test::load(skin_test::compile(variants + form("Other", size(10, 10))), {480, 640});
    EXPECT_EQ(chosen(*skin, u"Ma"), "MainLarge");
    EXPECT_EQ(chosen(*skin, u"MainL"), "MainLarge");
    EXPECT_EQ(chosen(*skin, u"MainLargeX"), "");
    EXPECT_EQ(chosen(*skin, u"Other"), "Other");
}

// Settings is 300 high, taller than the 268-high work area, but as a full-screen form it is
// measured against the 320-high screen. Dialog, the same size without that flag, fits nowhere.
TEST(FormChoiceTest, FullscreenVariantsAreMeasuredAgainstTheScreen) {
    FixedWorkArea area({240, 268});
    std::string body = form("Settings", size(240, 300) + "<integer name=\"Fullscreen\" value=\"1\"/>") +
                       form("Dialog", size(240, 300));
    auto skin = skin_test::load(skin_test::compile(body), {240, 320});
    EXPECT_EQ(chosen(*skin, u"Settings"), "Settings");
    EXPECT_EQ(chosen(*skin, u"Dialog"), "");
}

// MainPhone fits the work area but is never chosen, since its Devices record names another device.
TEST(FormChoiceTest, VariantsForAnotherDeviceAreListedButNeverChosen) {
    FixedWorkArea area({480, 536});
    std::string body = form("Main", size(240, 268)) +
                       form("MainPhone", size(480, 536) + "<string name=\"Devices\" value=\"S\"/>",
                            " variant-of=\"Main\"") +
                       form("Zeta", "");
    auto skin = skin_test::load(skin_test::compile(body), {480, 640});
    EXPECT_EQ(chosen(*skin, u"Main"), "Main");
    // Sorted Main, MainPhone, Zeta: MainPhone is the root, so it is visited first.
    EXPECT_EQ(skin_test::narrow(skin->get_list_text()),
              "+MainPhone Size=480 536 Devices=S\n"
              "+Main Size=240 268 Devices= good_for_device\n"
              "-Zeta\n");
}

TEST(FormChoiceTest, OfEqualSizesTheOneVisitedLaterWins) {
    FixedWorkArea area({480, 536});
    // Sorted Main, MainA, MainB: pre-order visits MainA, Main, MainB.
    std::string body = form("Main", size(240, 268)) + form("MainA", size(240, 268), " variant-of=\"Main\"") +
                       form("MainB", size(240, 268), " variant-of=\"Main\"");
    auto skin = skin_test::load(skin_test::compile(body), {480, 640});
    // A request for MainA still matches only forms beginning with "MainA".
    EXPECT_EQ(chosen(*skin, u"Main"), "MainB");
    EXPECT_EQ(chosen(*skin, u"MainA"), "MainA");
}

// In 240 by 268, MainSmall with its size fits and is taken over the unsized Main. In 50 by 50 it
// does not fit, so Main is chosen.
TEST(FormChoiceTest, AVariantWithoutSizeIsChosenOnlyWhenNoSizedOneFits) {
    std::string body = form("Main", "") + form("MainSmall", size(100, 100), " variant-of=\"Main\"");
    {
        FixedWorkArea area({240, 268});
        auto skin = skin_test::load(skin_test::compile(body), {240, 320});
        EXPECT_EQ(chosen(*skin, u"Main"), "MainSmall");
    }
    {
        FixedWorkArea area({50, 50});
        auto skin = skin_test::load(skin_test::compile(body), {240, 320});
        EXPECT_EQ(chosen(*skin, u"Main"), "Main");
    }
}

TEST(FormChoiceTest, SizesAreComparedAtTheSkinsScale) {
    // A 240 x 320 skin on a 480 x 640 screen has scale 2: Main measures 480 x 536.
    FixedWorkArea area({480, 600});
    std::string body = "<screens><screen width=\"240\" height=\"320\"/></screens>" + variants;
    auto skin = skin_test::load(skin_test::compile(body), {480, 640});
    ASSERT_EQ(skin->get_scale(), 2);
    EXPECT_EQ(chosen(*skin, u"Main"), "Main");
    EXPECT_EQ(skin_test::narrow(skin->get_list_text()).substr(0, 27), "+MainLarge Size=960 1072 De");
}

TEST(FormChoiceTest, EachChangeOfFormMakesANewChoiceAndAFailedChoiceIsTriedAgain) {
    CaughtReports reports;
    FixedWorkArea area({240, 268});
    skinner::Properties properties(skin_test::load(skin_test::compile(form("First", "") + form("Second", "") + form("Big", size(999, 999)))));
    skinner::PropertiesImpl& skin = properties.get_skin();
    // Counts the comparisons the skin makes while finding btn in the named form.
    auto compares_of = [&](const std::u16string& form_name) {
        std::uint32_t before = skin.compare_counter;
        properties.find_node(form_name, u"btn");
        return skin.compare_counter - before;
    };
    std::uint32_t first = compares_of(u"First");
    EXPECT_GT(first, 0u);
    EXPECT_EQ(compares_of(u"First"), 0u);  // form and control cached
    EXPECT_GT(compares_of(u"Second"), 0u);
    // Coming back from Second costs as many comparisons as the first choice did, so a change of
    // form discards the cached choice.
    EXPECT_EQ(compares_of(u"First"), first);
    std::uint32_t before = skin.compare_counter;
    // Big at 999 by 999 cannot fit the 240 by 268 work area, so the lookup is reported and every
    // later attempt compares again at the same cost.
    skin_test::report_of([&] { properties.find_form(u"Big"); });
    std::uint32_t failed = skin.compare_counter - before;
    EXPECT_GT(failed, 0u);
    skin_test::report_of([&] { properties.find_form(u"Big"); });
    EXPECT_EQ(skin.compare_counter - before, 2 * failed);
}

}  // namespace

// The program's work area: what the form window tells, on the device's 240 x 320 screen
// with its two bars.
class ProgramWorkAreaTest : public form_test::FormTest {
protected:
    // Puts full screen back so that later tests start without it.
    void TearDown() override { skinner::set_full_screen(false); }
};

TEST_F(ProgramWorkAreaTest, AVariantTallerThanTheWorkAreaIsLeftForTheOneThatFits) {
    ASSERT_TRUE(screen.connected());
    std::string const body = form("Main", size(240, 268)) + form("MainTall", size(240, 300), " variant-of=\"Main\"");
    // With the default hooks the 300-high MainTall fits the 320-high screen.
    EXPECT_EQ(chosen(*skin_test::load(skin_test::compile(body), {240, 320}), u"Main"), "MainTall")
        << "without the form window's work area, the whole screen";
    // From here the skin takes the work area from the program's hooks, where the two bars leave
    // too little height for MainTall.
    hooks.change([](skinner::SkinHooks& set) { set.work_area = skinner::program_skin_hooks().work_area; });
    EXPECT_EQ(chosen(*skin_test::load(skin_test::compile(body), {240, 320}), u"Main"), "Main");
    skinner::set_full_screen(true);
    EXPECT_EQ(chosen(*skin_test::load(skin_test::compile(body), {240, 320}), u"Main"), "MainTall")
        << "full screen: the bars give their room back";
}
