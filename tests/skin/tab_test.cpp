// The tab control on a test form: one page shown at a time, switched by the header, by
// commands and by keys; the header's layout and scroll buttons; pages that go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "skin/menus/menu_manager.h"
#include "skin/controls/tab.h"
#include "tests/skin/combo_fixture.h"

namespace form_test {
namespace {

using skinner::ControlTab;
using skinner::ControlTabElement;
using skinner::Point;
using skinner::Size;

// Makes the record of a page at (0, 20), 240 x 180, under a 20-high header, with a background in
// the given colour and the page text. The tab places its pages itself: the orientation test
// expects y 0 for BOTTOM.
std::string page_xml(const std::string& name, const std::string& text, const std::string& colour) {
    return control_xml(name, 0, 20, 240, 180, picture_xml("Background", colour) + string_xml("Text", text));
}

class TabTest : public ComboFixture {
public:
    // The tab fills a 240 x 200 form; its pages carry the texts given.
    ControlTab& make(const std::vector<std::string>& texts, const std::string& orientation = "") {
        // Pages go first, then the tab, then the form, because each was built on the next.
        // TearDown keeps the same order.
        pages.clear();
        tab.reset();
        form.reset();
        // Colours repeat every four pages by i % 4, so a fifth page would be red again.
        const char* const colours[] = {"red", "blue", "yellow", "green"};
        std::string page_records;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            page_records += page_xml("page" + std::to_string(i), texts[i], colours[i % 4]);
        }
        // The tab lives on form "Tabs". The page records go on a separate form "Pages", named
        // page0, page1 and so on, which are the names the elements below are built with.
        use_kinds_skin(combo_skin("Tabs", 240, 200, control_xml("tab", 0, 0, 240, 200, tab_records(orientation))) +
                       form_xml("Pages", 240, 200, page_records));
        form = std::make_unique<ComboForm>(properties.get(), u"Tabs", log);
        // The form gets focus so that keys reach it. The first test expects the tab to be its
        // focused control.
        form->set_has_focus(true);
        tab = std::make_unique<ControlTab>(form.get(), u"tab");
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string const name = "page" + std::to_string(i);
            // Widens each char of the ASCII name into a u16string.
            pages.push_back(std::make_unique<ControlTabElement>(tab.get(), std::u16string(name.begin(), name.end())));
        }
        log.clear();
        return *tab;
    }

    void TearDown() override {
        pages.clear();
        tab.reset();
        form.reset();
    }

    // The indices of the pages whose own visibility is on.
    std::vector<int> shown() const {
        std::vector<int> result;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i] && pages[i]->get_own_visible()) result.push_back(static_cast<int>(i));
        }
        return result;
    }

    // Presses the centre of header cell (index, 0), taken from the header's own cell rectangle, so
    // the tap follows any layout or scrolling.
    void tap_header_item(int index) {
        Point position;
        Size size;
        tab->get_header().get_cell_rect(index, 0, position, size);
        Point const at{position.x + size.width / 2, position.y + size.height / 2};
        form->on_button_down(0, at, 0);
        form->on_button_up(0, at, 0);
    }

    // Presses the centre of a control, found from its position and size. It is used for the
    // header's scroll buttons.
    void tap(const skinner::Control& control) {
        Point const p = control.get_position();
        Size const s = control.get_rect_size();
        Point const at{p.x + s.width / 2, p.y + s.height / 2};
        form->on_button_down(0, at, 0);
        form->on_button_up(0, at, 0);
    }

    // Declared first, so it is destroyed after form, tab and pages.
    os::Application application{nullptr, u"TabTest"};
    std::unique_ptr<ComboForm> form;
    std::unique_ptr<ControlTab> tab;
    std::vector<std::unique_ptr<ControlTabElement>> pages;
};

const std::vector<std::string> three{"One", "Two", "Three"};

TEST_F(TabTest, TheFirstPageIsShownAndFocusedTheOthersStartHidden) {
    make(three);
    EXPECT_EQ(shown(), std::vector<int>{0});
    EXPECT_EQ(tab->get_header().get_current_column(), 0);
    EXPECT_EQ(form->get_focused(), tab.get());
    EXPECT_EQ(tab->get_panel_container()->get_focused(), pages[0].get());
    EXPECT_EQ(pages[2]->get_text(), u"Three");
}

// Each case starts from a fresh tab with page 0 shown. Focus on the third page is checked only for
// the tap and the keys, which act through the form.
TEST_F(TabTest, EveryWayOfShowingAPageHidesTheOthersAndMovesTheHeader) {
    struct Case {
        const char* what;
        std::function<void(TabTest&)> show_third;
        bool focused;
    };
    const Case cases[] = {
        {"a tap on its header item", [](TabTest& t) { t.tap_header_item(2); }, true},
        {"its command", [](TabTest& t) { EXPECT_TRUE(t.tab->on_command(u"page2")); }, false},
        {"Right twice on the pages",
         [](TabTest& t) {
             // The first Right moves from page 0 to page 1, the second to page 2.
             EXPECT_TRUE(t.form->on_keydown(skinner::KEY_RIGHT));
             EXPECT_TRUE(t.form->on_keydown(skinner::KEY_RIGHT));
         },
         true},
        {"code", [](TabTest& t) { t.pages[2]->set_visible(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(three);
        c.show_third(*this);
        EXPECT_EQ(shown(), std::vector<int>{2});
        EXPECT_EQ(tab->get_header().get_current_column(), 2);
        if (c.focused) {
            EXPECT_EQ(tab->get_panel_container()->get_focused(), pages[2].get());
        }
    }
}

// At the first and last page the arrow is still taken and returns true, while the shown page does
// not change.
TEST_F(TabTest, KeysStopAtTheEndsButAreTaken) {
    struct Case {
        const char* what;
        int start;
        int key;
        int expected;
    };
    const Case cases[] = {
        {"Left on the first", 0, skinner::KEY_LEFT, 0},
        {"Right on the last", 2, skinner::KEY_RIGHT, 2},
        {"Left in the middle", 1, skinner::KEY_LEFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(three);
        // The start page is shown and focused so that the key starts from that page.
        pages[c.start]->set_visible(true);
        pages[c.start]->set_focus();
        EXPECT_TRUE(form->on_keydown(c.key));
        EXPECT_EQ(shown(), std::vector<int>{c.expected});
    }
    // After the loop the tab is left as the last case set it. Up is not handled, so on_keydown
    // returns false.
    EXPECT_FALSE(form->on_keydown(skinner::KEY_UP)) << "other keys are the page's or nobody's";
}

// An unknown command is refused and reaches the form, which logs it. A page's command is taken and
// stays in the tab.
TEST_F(TabTest, ACommandOfNoPageGoesOnToTheForm) {
    make(three);
    EXPECT_FALSE(tab->on_command(u"Other"));
    EXPECT_EQ(log, Log{"command Other"});
    log.clear();
    EXPECT_TRUE(tab->on_command(u"page1"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "command page1"), 0) << "a page's command goes no further";
    // page1's command showed page 1, so showing page 0 now hides page 1 again.
    pages[0]->set_visible(true);
    EXPECT_EQ(shown(), std::vector<int>{0});
}

// The header is 20 high. At the top, pages start at y 20. At the bottom the header sits at y 180,
// which is 200 minus 20, and pages start at 0. An empty orientation acts as TOP.
TEST_F(TabTest, TheHeaderLiesOverOrUnderThePages) {
    struct Case {
        const char* orientation;
        int header_y;
        int page_y;
    };
    for (const Case& c : {Case{"", 0, 20}, Case{"TOP", 0, 20}, Case{"BOTTOM", 180, 0}}) {
        SCOPED_TRACE(c.orientation);
        make(three, c.orientation);
        EXPECT_EQ(tab->get_header().get_position(), (Point{0, c.header_y}));
        EXPECT_EQ(tab->get_header().get_rect_size(), (Size{240, 20})) << "texts that fit need no scroll buttons";
        EXPECT_EQ(tab->get_max_button().get_rect_size().width, 0);
        for (auto const& page : pages) {
            EXPECT_EQ(page->get_position(), (Point{0, c.page_y}));
            EXPECT_EQ(page->get_rect_size(), (Size{240, 180}));
        }
    }
}

// Five texts overflow 240, so two scroll buttons, each 16 wide, take the right end. The header
// shrinks to 240 - 32 = 208, with the min button at x 208 and the max button at 224.
TEST_F(TabTest, TextsTooWideForTheHeaderGetScrollButtons) {
    make({"Recording", "Playback", "Buttons", "Schedule", "Language"});
    auto const& widths = tab->get_item_widths();
    int sum = 0;
    for (int width : widths) {
        EXPECT_GT(width, 8) << "the text and a border of 4 on either side";
        sum += width;
    }
    ASSERT_GT(sum, 240);
    EXPECT_EQ(tab->get_header().get_rect_size(), (Size{208, 20}));
    EXPECT_EQ(tab->get_min_button().get_position(), (Point{208, 0}));
    EXPECT_EQ(tab->get_max_button().get_position(), (Point{224, 0}));
    EXPECT_EQ(tab->get_max_button().get_rect_size(), (Size{16, 20}));

    auto& bar = tab->get_header().get_horizontal_bar();
    tap(tab->get_max_button());
    // Each scroll button moves by half the header, 208 / 2 = 104. The max button stops at sum -
    // 208, where the last item's right edge meets the header's.
    EXPECT_EQ(bar.get_scroll_position(), 104) << "half the header's width";
    for (int i = 0; i < 5; ++i) tap(tab->get_max_button());
    EXPECT_EQ(bar.get_scroll_position(), sum - 208) << "no further than the last item";
    tap(tab->get_min_button());
    EXPECT_EQ(bar.get_scroll_position(), sum - 208 - 104);
    EXPECT_EQ(log, Log{}) << "the scroll buttons' clicks stay in the tab";
}

// Removing visible page 1 shows page 0. Removing visible page 0 shows page 1. Removing hidden page
// 0 leaves page 2 shown.
TEST_F(TabTest, RemovingAPageKeepsOneShownAndTheHeaderInStep) {
    struct Case {
        const char* what;
        int visible;
        int removed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"the visible page", 1, 1, {0}},
        {"the first, visible page", 0, 0, {1}},
        {"a hidden page", 2, 0, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(three);
        pages[c.visible]->set_visible(true);
        // Resetting the unique_ptr destroys the element while the tab lives on, so the tab must
        // drop the page, its item width and its header column.
        pages[c.removed].reset();
        EXPECT_EQ(shown(), c.expected);
        EXPECT_EQ(tab->get_pages().size(), 2u);
        EXPECT_EQ(tab->get_item_widths().size(), 2u);
        EXPECT_EQ(tab->get_header().get_column_count(), 2);
        // The header's current column indexes the tab's remaining pages and must name the page
        // that is shown.
        EXPECT_EQ(tab->get_pages()[tab->get_header().get_current_column()], pages[c.expected[0]].get());
        EXPECT_NO_THROW(painted()) << "the header is painted with the pages that are left";
    }
}

// With the header hidden the pages take the whole 240 x 200, and the form's menu gets one entry
// for the tab. Its children are one per page, each with command page<i> and the page text, and the
// shown page is checked.
TEST_F(TabTest, WithoutAHeaderThePagesAreOfferedInTheFormsMenu) {
    make(three);
    tab->set_header_shown(false);
    EXPECT_FALSE(tab->get_header().get_own_visible());
    EXPECT_EQ(pages[0]->get_position(), (Point{0, 0}));
    EXPECT_EQ(pages[0]->get_rect_size(), (Size{240, 200}));
    auto items = skinner::MenuManager::get_items(form.get());
    ASSERT_EQ(items.size(), 1u);
    skinner::MenuItemInfo entry;
    items[0]->make_menu_entry(entry);
    EXPECT_EQ(entry.text, u"#smartphone_tab#");
    tab->on_menu_create(entry);
    ASSERT_EQ(entry.children.size(), 3u);
    EXPECT_EQ(entry.children[1].command, u"page1");
    EXPECT_EQ(entry.children[1].text, u"Two");
    EXPECT_TRUE(entry.children[0].checked);
    EXPECT_FALSE(entry.children[1].checked);

    // Destroying the pages and the tab must remove the tab's menu item from the form.
    pages.clear();
    tab.reset();
    EXPECT_TRUE(skinner::MenuManager::get_items(form.get()).empty()) << "the tab leaves the menu with its life";
}

}  // namespace
}  // namespace form_test
