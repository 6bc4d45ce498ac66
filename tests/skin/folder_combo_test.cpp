// The folder combo on a test device: its drop-down tree opens on the way to the folder its
// path frame shows, a folder chosen in the tree becomes the frame's text, and the tree goes
// when the drop-down closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/application.h"
#include "skin/controls/combo_box_folder_tree.h"
#include "tests/skin/combo_fixture.h"
#include "tests/skin/grid_fixture.h"

namespace form_test {
namespace {

using skinner::ControlComboBoxFolderTree;

// The tree's kind: rows 10 high, connector columns 10 wide, scroll bars from this skin.
std::string tree_kinds() {
    // Takes the grid's scroll kinds and swaps their thumb picture for an 8 by 8 "blue" one. If the
    // thumb record were missing, find would return npos and replace would throw std::out_of_range.
    std::string scroll = grid_test::scroll_kinds();
    std::string const thumb = "image=\"back\" outer=\"0 0 16 16\" inner=\"4 4 12 12\"";
    scroll.replace(scroll.find(thumb), thumb.size(), "image=\"blue\" outer=\"0 0 8 8\" inner=\"2 2 6 6\"");
    // Wraps the grid records with 10-pixel rows, a branch width of 10 and a 10-wide yellow folder
    // icon in the "Combo.Tree" kind, followed by the scroll kinds.
    return "<kind name=\"Combo.Tree\">" + grid_test::grid_records(10) + integer_xml("BranchWidth", 10) +
           picture_xml("IconFolder", "yellow") + integer_xml("IconFolderWidth", 10) + "</kind>" + scroll;
}

class FolderComboTest : public ComboFixture {
protected:
    void SetUp() override {
        // Folders on the test device: Tree holds One (with Two/Three below it) and Other, and
        // Elsewhere lies outside Tree.
        for (auto const* folder : {"Tree/One/Two/Three", "Tree/Other", "Elsewhere"}) {
            std::filesystem::create_directories(device.host_path(folder));
        }
        // One 120 by 20 combo at 10,10, whose TreeKind record names the kind built above.
        use_kinds_skin(combo_skin("Combos", 240, 200,
                                  control_xml("combo", 10, 10, 120, 20,
                                              combo_records(0, 100) + string_xml("TreeKind", "Combo.Tree"))) +
                       tree_kinds());
        form = std::make_unique<ComboForm>(properties.get(), u"Combos", log);
        combo = std::make_unique<ControlComboBoxFolderTree>(form.get(), u"combo");
        SetForegroundWindow(form->get_window());
        painted();
        // Cleared so each test's log holds only the events it causes.
        log.clear();
    }

    void TearDown() override {
        // The combo goes before the form it was built on.
        combo.reset();
        form.reset();
    }

    // inside runs once when() sees the drop-down open. It is registered before the call that opens
    // the drop-down.
    void open_and(const std::function<void()>& inside) {
        when([this] { return combo && combo->is_dropdown_open(); }, inside);
        combo->open_dropdown_window();
    }

    os::Application application{nullptr, u"FolderComboTest"};
    std::unique_ptr<ComboForm> form;
    std::unique_ptr<ControlComboBoxFolderTree> combo;
};

// The frame's text is typed in lower case, and opening the drop-down finds \Tree\One\Two and
// expands each folder above it. Closing takes the device's spelling as the path and logs the
// change.
TEST_F(FolderComboTest, TheDropDownOpensTheWayToTheFolderShown) {
    combo->set_path(u"\\");
    combo->get_path_frame().set_text(u"\\tree\\one\\two");
    EXPECT_EQ(combo->get_path_frame().get_lines(), (std::vector<std::u16string>{u"\\tree\\one\\two"}));
    std::u16string current;
    bool all_open = true;
    open_and([&] {
        auto* const tree = combo->get_tree();
        auto* const folder = tree ? tree->get_current_folder() : nullptr;
        if (folder) current = folder->get_path();
        // Walks up through folder parents while a node has a parent, so the topmost node is not
        // required to be expanded.
        for (auto* node = folder; node && node->get_parent(); node = node->get_folder_parent()) {
            all_open = all_open && node->is_expanded();
        }
        combo->close_dropdown_window();
    });
    EXPECT_EQ(current, u"\\Tree\\One\\Two");
    EXPECT_TRUE(all_open);
    EXPECT_EQ(combo->get_path(), u"\\Tree\\One\\Two") << "the folder as the device spells it";
    EXPECT_EQ(combo->get_tree(), nullptr) << "the tree goes with the drop-down";
    EXPECT_EQ(log.back(), "combo-changed combo");
}

// Under root \Tree the root is row 0. The first Down picks One, and the path follows at once. The
// second Down reaches Other, so Two does not show as a row there.
TEST_F(FolderComboTest, AFolderChosenInTheTreeIsTheChosenFolder) {
    combo->set_path(u"\\Tree");
    EXPECT_EQ(combo->get_root_folder(), u"\\Tree");
    open_and([&] {
        auto* const tree = combo->get_tree();
        EXPECT_EQ(tree->get_current_row(), 0) << "the root folder is current";
        tree->on_keydown(skinner::KEY_DOWN);
        EXPECT_EQ(combo->get_path(), u"\\Tree\\One");
        tree->on_keydown(skinner::KEY_DOWN);
        combo->close_dropdown_window();
    });
    EXPECT_EQ(combo->get_path(), u"\\Tree\\Other");
    EXPECT_EQ(combo->get_root_folder(), u"\\Tree") << "the tree's root stays";
    EXPECT_EQ(log.back(), "combo-changed combo");
}

// \Elsewhere is outside the root \Tree, so no row is current. The tree shows only Tree and its two
// children, and the path stays as typed.
TEST_F(FolderComboTest, AFolderOutsideTheRootHasNoCurrentRow) {
    combo->set_path(u"\\Tree");
    combo->get_path_frame().set_text(u"\\Elsewhere");
    int row = 0;
    int rows = 0;
    open_and([&] {
        row = combo->get_tree()->get_current_row();
        rows = combo->get_tree()->get_row_count();
        combo->close_dropdown_window();
    });
    EXPECT_EQ(row, -1);
    EXPECT_EQ(rows, 3) << "Tree, One, Other";
    EXPECT_EQ(combo->get_path(), u"\\Elsewhere") << "nothing chosen, nothing changed";
}

}  // namespace
}  // namespace form_test
