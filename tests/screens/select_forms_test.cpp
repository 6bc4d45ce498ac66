// Picking a folder by stylus: in the folder tree of the select-folder form, and in the folder
// drop-down of the select-file form; the picker's file types.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/linux/user/screen_windows.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "screens/select_forms.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/support/eventually.h"

namespace dialog_test {
namespace {

using screens::SelectFolderForm;

class SelectFormsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::filesystem::create_directories(device.host_path("My Documents/Music"));
    }

    // Where the row of the folder shows in the tree, on the screen; none when no row shows it.
    static std::optional<POINT> row_of(skinner::ControlTreeFolderSelectionStrategySingleRow& tree, const std::u16string& path) {
        for (int row = 0; row < tree.get_row_count(); ++row) {
            skinner::ControlTreeFolderNode* const node = tree.get_folder_at_row(row);
            if (node == nullptr || node->get_path() != path) continue;
            skinner::Point position;
            skinner::Size size;
            tree.get_cell_rect(0, row, position, size);
            POINT point{position.x + size.width - 20, position.y + size.height / 2};
            ClientToScreen(tree.get_form()->get_window(), &point);
            return point;
        }
        return std::nullopt;
    }

    // Taps the row of the folder in the tree; false when no row shows it.
    bool tap_folder(SelectFolderForm& form, const std::u16string& path) {
        std::optional<POINT> const place = row_of(form.get_tree(), path);
        if (!place) return false;
        tap_at(place->x, place->y);
        settle();
        return true;
    }
};

TEST_F(SelectFormsTest, AFolderTappedInTheTreeIsTheChoice) {
    SelectFolderForm form(nullptr, dialogs.get());
    EXPECT_EQ(form.get_chosen_folder(), u"\\");
    post_action([&] {
        EXPECT_TRUE(tap_folder(form, u"\\My Documents"));
        EXPECT_EQ(form.get_chosen_folder(), u"\\My Documents");
        expect_looks_like("select_folder");
        tap(*form.find_control(u"btnOk"));
    });
    EXPECT_TRUE(form.run());
    EXPECT_EQ(form.get_chosen_folder(), u"\\My Documents");
}

TEST_F(SelectFormsTest, ClosingOtherwiseThanWithOkChoosesNothing) {
    for (bool const by_cancel : {true, false}) {
        SelectFolderForm form(nullptr, dialogs.get());
        post_action([&] {
            tap_folder(form, u"\\My Documents");
            if (by_cancel) {
                tap(*form.find_control(u"btnCancel"));
            } else {
                PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
            }
        });
        EXPECT_FALSE(form.run()) << (by_cancel ? "Cancel" : "closed");
    }
}

// "Add files…": a folder tapped in the folder combo's drop-down is picked and the drop-down
// closes, as a list combo's does; the files of that folder are listed.
TEST_F(SelectFormsTest, AFolderTappedInTheFolderDropDownClosesItAndIsListed) {
    testing_support::write_host_file(device.host_path("My Documents/Music/song.mp3"), "sound");
    screens::SelectFileForm form(nullptr, dialogs.get());
    auto& combo = form.get_folder_combo();
    // The user taps the folder's row once it shows, and waits until the tap has been handled.
    std::atomic<bool> row_shown{false};
    std::atomic<bool> tap_handled{false};
    POINT row{};
    std::thread user([&] {
        if (!testing_support::eventually([&] { return row_shown.load(); })) return;
        EXPECT_TRUE(screen.control().tap(row.x, row.y));
        EXPECT_TRUE(screen.wait_idle());
        tap_handled = true;
    });
    bool left_open = false;
    post_action([&] {
        ASSERT_TRUE(pump_until_in_front(form.get_window()));
        tap(*combo.get_drop_button());
    });
    when([&] { return combo.get_tree() != nullptr; },
         [&] {
             auto& tree = *combo.get_tree();
             tree.find_node_by_path(u"\\My Documents\\Music");
             std::optional<POINT> const place = row_of(tree, u"\\My Documents\\Music");
             ASSERT_TRUE(place.has_value());
             row = *place;
             platform::detail::sync_screen();
             row_shown = true;
         });
    // A drop-down still open once the tap has been handled is closed, as a user would.
    when([&] { return tap_handled.load(); },
         [&] {
             left_open = combo.is_dropdown_open() && GetCapture() == combo.get_dropdown_form()->get_window();
             if (left_open) combo.close_dropdown_window();
             when([&] { return !combo.is_dropdown_open(); }, [&] { tap(*form.find_control(u"btnCancel")); });
         });
    form.run();
    user.join();
    EXPECT_FALSE(left_open) << "the drop-down stayed open";
    EXPECT_EQ(combo.get_path(), u"\\My Documents\\Music");
    ASSERT_EQ(form.get_list().get_row_count(), 1);
    EXPECT_EQ(form.get_list().get_row(0).file_name, u"song.mp3");
}

TEST(FileTypesTest, AllSoundFilesComeFirstThenEachTypeAlone) {
    auto const types = screens::make_file_types();
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[0].extensions, (std::vector<std::u16string>{u"mp3", u"wav", u"ogg", u"wma"}));
    for (std::size_t i = 1; i < types.size(); ++i) {
        ASSERT_EQ(types[i].extensions.size(), 1u);
        EXPECT_NE(types[i].label.find(u"(*." + types[i].extensions[0] + u")"), std::u16string::npos);
    }
}

}  // namespace
}  // namespace dialog_test
