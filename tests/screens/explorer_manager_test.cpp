// The explorer's file manager with the program's skins: bookmark files travel with their
// sound files, questions reach the confirmation box with their texts, errors show in the
// error form (closed by a tap on OK), and Cancel on the progress form stops the operation.
#include "screens/explorer_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <deque>
#include <string>
#include <vector>

#include "skin/forms/form_impl.h"
#include "tests/screens/screens_fixture.h"

namespace screens_test {
namespace {

using screens::CONFIRM_CANCEL;
using screens::CONFIRM_NO;
using screens::CONFIRM_YES;

// The fixture replaces the confirmation box with a lambda that checks the owner, records each
// question as "name: caption / message" and answers it from the answers queue. manager() makes a
// fresh ExplorerManager on the owner form with the settings skin and a named confirmation form.
// Tests lay out files with put, run copy, move, delete or rename, and check the result with has
// and content. TearDown removes the asker before freeing the owner it refers to. narrow maps each
// UTF-16 unit to one char and is meant for the ASCII texts here.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class ExplorerManagerTest : public ScreensTest {
protected:
    void SetUp() override {
        properties = load_skin(settings_skin);
        main_properties = load_skin(main_skin);
        owner = std::make_unique<skinner::Form>(nullptr, main_properties.get(), u"Main", nullptr);
        // Each question must name the fixture's owner form.
        screens::set_confirm_asker([this](skinner::Form* form, skinner::Properties*, const std::u16string& name,
                                          const std::u16string& caption, const std::u16string& message) {
            EXPECT_EQ(form, owner.get());
            questions.push_back(narrow(name) + ": " + narrow(caption) + " / " + narrow(message));
            // With no answer queued, an unexpected question gets Cancel.
            if (answers.empty()) return static_cast<int>(CONFIRM_CANCEL);
            int const answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        screens::set_confirm_asker(nullptr);
        owner.reset();
    }

    // A fresh manager for each call, so totals such as get_total count one operation only.
    std::unique_ptr<screens::ExplorerManager> manager(const char16_t* confirm_form = u"Confirm5Way") {
        return std::make_unique<screens::ExplorerManager>(owner.get(), properties.get(), confirm_form);
    }

    std::unique_ptr<skinner::Properties> properties;
    std::unique_ptr<skinner::Properties> main_properties;
    std::unique_ptr<skinner::Form> owner;
    std::deque<int> answers;
    std::vector<std::string> questions;
};

TEST_F(ExplorerManagerTest, BookmarkFilesGoWithTheirSoundFiles) {
    put("music/a.wav", "aaaa");
    put("music/a.wav.bm", "marks");
    put("music/b.mp3", "bb");  // no bookmarks: copied alone, without an error
    put("music/sub/c.ogg", "c");
    put("music/sub/c.ogg.bm", "m");
    std::filesystem::create_directories(device.host_path("copy"));
    std::filesystem::create_directories(device.host_path("moved"));

    // The list mixes files with the folder sub, whose contents are walked.
    EXPECT_TRUE(manager()->copy_items({u"\\music\\a.wav", u"\\music\\b.mp3", u"\\music\\sub"}, u"\\copy"));
    EXPECT_EQ(content("copy/a.wav.bm"), "marks");
    EXPECT_EQ(content("copy/b.mp3"), "bb");
    EXPECT_FALSE(has("copy/b.mp3.bm"));
    EXPECT_EQ(content("copy/sub/c.ogg.bm"), "m") << "a folder's bookmark files go with its walk";

    EXPECT_TRUE(manager()->move_items({u"\\copy\\a.wav"}, u"\\moved"));
    EXPECT_EQ(content("moved/a.wav.bm"), "marks");
    EXPECT_FALSE(has("copy/a.wav.bm"));

    auto deleting = manager();
    EXPECT_TRUE(deleting->delete_items({u"\\moved\\a.wav"}));
    EXPECT_FALSE(has("moved/a.wav"));
    EXPECT_FALSE(has("moved/a.wav.bm"));
    // a.wav holds 4 bytes ("aaaa") and its bookmark file 5 ("marks"): 9 in all.
    EXPECT_EQ(deleting->get_total(), 4u + 5u) << "the bookmark file counts in the total";
    EXPECT_FALSE(deleting->get_progress_form().is_window_visible()) << "the progress form is hidden afterwards";
    // While it works, the manager disables the owner and the other forms; they must be enabled
    // again afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner->get_window())) << "the other forms are enabled again";
    EXPECT_TRUE(questions.empty());
}

// A bookmark file is deleted, moved, copied or replaced exactly when its sound file is, and
// one without its sound file is never put beside another: a replaced file's goes with it.
TEST_F(ExplorerManagerTest, ABookmarkFileGoesExactlyWhenItsSoundFileGoes) {
    enum Operation { MOVE, COPY, DELETE_FOLDER };
    struct Case {
        const char* what;
        std::function<void()> prepare;  // beside src/a.wav with "marks of src"
        Operation operation;
        std::deque<int> answers;
        std::vector<std::pair<std::string, std::string>> expected;  // path and content; "" = absent
    };
    // ASSERT here stops only the lambda.
    auto const read_only = [this](const std::string& path) {
        ASSERT_EQ(chmod(device.host_path(path).c_str(), 0444), 0);
    };
    // In "replace no" the declined move leaves dst/a.wav as "old" with no bookmark file, and src
    // keeps both of its files.
    Case const cases[] = {
        {"replace yes", [&] { put("dst/a.wav", "old"); put("dst/a.wav.bm", "marks of old"); }, MOVE, {CONFIRM_YES},
         {{"dst/a.wav", "src"}, {"dst/a.wav.bm", "marks of src"}, {"src/a.wav", ""}, {"src/a.wav.bm", ""}}},
        {"replace yes, the moved file has no bookmarks",
         [&] {
             std::filesystem::remove(device.host_path("src/a.wav.bm"));
             put("dst/a.wav", "old");
             put("dst/a.wav.bm", "marks of old");
         },
         MOVE, {CONFIRM_YES}, {{"dst/a.wav", "src"}, {"dst/a.wav.bm", ""}}},
        {"replace no", [&] { put("dst/a.wav", "old"); }, MOVE, {CONFIRM_NO},
         {{"dst/a.wav", "old"}, {"dst/a.wav.bm", ""}, {"src/a.wav", "src"}, {"src/a.wav.bm", "marks of src"}}},
        {"replace cancel", [&] { put("dst/a.wav", "old"); put("dst/a.wav.bm", "marks of old"); }, MOVE, {CONFIRM_CANCEL},
         {{"dst/a.wav.bm", "marks of old"}, {"src/a.wav", "src"}, {"src/a.wav.bm", "marks of src"}}},
        {"read-only, move no", [&] { read_only("src/a.wav"); }, MOVE, {CONFIRM_NO},
         {{"dst/a.wav.bm", ""}, {"src/a.wav", "src"}, {"src/a.wav.bm", "marks of src"}}},
        {"an old bookmark file without its sound file at the destination",
         [&] {
             std::filesystem::remove(device.host_path("src/a.wav.bm"));
             put("dst/a.wav.bm", "marks of a file gone");
         },
         MOVE, {}, {{"dst/a.wav", "src"}, {"dst/a.wav.bm", ""}}},
        {"copy over a file, the copied one without bookmarks",
         [&] {
             std::filesystem::remove(device.host_path("src/a.wav.bm"));
             put("dst/a.wav", "old");
             put("dst/a.wav.bm", "marks of old");
         },
         COPY, {CONFIRM_YES}, {{"dst/a.wav", "src"}, {"dst/a.wav.bm", ""}, {"src/a.wav", "src"}}},
        {"a folder, its read-only file kept", [&] { read_only("src/a.wav"); }, DELETE_FOLDER, {CONFIRM_NO},
         {{"src/a.wav", "src"}, {"src/a.wav.bm", "marks of src"}}},
        {"a folder, a bookmark file without its sound file, into a folder with that sound file",
         [&] {
             put("src/b.wav.bm", "marks of a file gone");
             put("dst/src/b.wav", "b");
         },
         MOVE, {}, {{"dst/src/a.wav.bm", "marks of src"}, {"dst/src/b.wav.bm", ""}, {"src/b.wav.bm", "marks of a file gone"}}},
    };
    // Gives a.wav its write permission back, then clears both folders, so each case starts with
    // src/a.wav and its bookmarks alone.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"src", "dst"}) {
            if (has(std::string(folder) + "/a.wav")) chmod(device.host_path(std::string(folder) + "/a.wav").c_str(), 0644);
            std::filesystem::remove_all(device.host_path(folder));
        }
        std::filesystem::create_directories(device.host_path("dst"));
        put("src/a.wav", "src");
        put("src/a.wav.bm", "marks of src");
        c.prepare();
        answers = c.answers;
        // In the last case, "a folder..." moves \src itself, so the results are under dst/src.
        bool const whole_folder = c.operation == DELETE_FOLDER || std::string(c.what).starts_with("a folder");
        screens::PathList const items = {whole_folder ? u"\\src" : u"\\src\\a.wav"};
        if (c.operation == MOVE) manager()->move_items(items, u"\\dst");
        if (c.operation == COPY) manager()->copy_items(items, u"\\dst");
        if (c.operation == DELETE_FOLDER) manager()->delete_items(items);
        // An empty content means the path must be absent; a missing file compares as "(none)" so
        // the failure shows it.
        for (auto const& [path, bytes] : c.expected) {
            if (bytes.empty())
                EXPECT_FALSE(has(path)) << path;
            else
                EXPECT_EQ(has(path) ? content(path) : "(none)", bytes) << path;
        }
    }
    // Leaves a.wav writable after the last case.
    chmod(device.host_path("src/a.wav").c_str(), 0644);
}

TEST_F(ExplorerManagerTest, RenameMovesTheBookmarksOnlyWhenTheFileWasRenamed) {
    put("a.wav", "a");
    put("a.wav.bm", "marks of a");
    put("b.wav", "b");

    answers = {CONFIRM_NO};
    // Renaming onto the existing b.wav asks first; the answer No still returns true.
    EXPECT_TRUE(manager(u"ConfirmYesNo")->rename_item(u"\\a.wav", u"b.wav"));
    EXPECT_EQ(content("a.wav.bm"), "marks of a") << "declining to overwrite leaves the bookmarks with a.wav";
    EXPECT_FALSE(has("b.wav.bm"));
    EXPECT_EQ(questions, (std::vector<std::string>{"ConfirmYesNo: Replace file / b.wav already exists. Replace it?"}));

    // c.wav does not exist, so no question is asked, and a.wav's bookmarks become c.wav.bm.
    EXPECT_TRUE(manager(u"ConfirmYesNo")->rename_item(u"\\a.wav", u"c.wav"));
    EXPECT_EQ(content("c.wav"), "a");
    EXPECT_EQ(content("c.wav.bm"), "marks of a");
    EXPECT_FALSE(has("a.wav.bm"));
}

TEST_F(ExplorerManagerTest, QuestionsCarryTheirTextsAndTheConfirmFormName) {
    put("ro.wav");
    chmod(device.host_path("ro.wav").c_str(), 0444);
    answers = {CONFIRM_NO};
    // Deleting a read-only file asks first; the answer No keeps the file and still returns true.
    EXPECT_TRUE(manager()->delete_items({u"\\ro.wav"}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Confirm5Way: Read-only file / \\ro.wav is read-only. Delete it anyway?");
    EXPECT_TRUE(has("ro.wav"));
}

TEST_F(ExplorerManagerTest, AnErrorShowsInTheErrorFormUntilOkIsTapped) {
    put("music/a.wav");
    auto copying = manager();
    bool result = true;
    // One function plays the user: it waits for the error form and taps its OK button. The other
    // posts the copy of a.wav into its own folder, which fails.
    as_user(
        [&] {
            auto const form = wait_for_window(224, 140);
            tap(form.left + 180, form.top + 122);  // OK
        },
        [&] {
            post_action([&] {
                result = copying->copy_items({u"\\music\\a.wav"}, u"\\music");
            });
            // result starts true, so the pumping stops only when copy_items has returned false.
            pump_until([&] { return !result; });
        });
    EXPECT_FALSE(result);
    EXPECT_TRUE(has("music/a.wav"));
}

TEST_F(ExplorerManagerTest, TheErrorFormShowsItsTexts) {
    screens::ErrorForm form(owner.get(), properties.get());
    // Sets the caption and the message before the form is shown and its picture compared.
    screens::set_form_texts(form, u"Copy failed", u"a.wav could not be copied.");
    form.set_visible(true);
    expect_looks_like("error_form");
}

TEST_F(ExplorerManagerTest, CancelOnTheProgressFormStopsAtTheNextProgressCall) {
    // 200000 bytes, so progress is reported several times while big.wav is copied.
    put("big.wav", std::string(200000, 'x'));
    put("second.wav", "2");
    std::filesystem::create_directories(device.host_path("dst"));

    // Presses Cancel once the first file is under way, as a tap would, and looks at the form.
    class CancellingManager : public screens::ExplorerManager {
    public:
        using ExplorerManager::ExplorerManager;
        // Cancels once, partway through a file, then hands the call to the base class, where the
        // cancel takes effect at this same call.
        bool on_progress(const std::u16string& source, const std::u16string& destination, double file_fraction,
                         double total_fraction) override {
            if (file_fraction > 0.3 && file_fraction < 1.0 && !get_progress_form().is_cancelled()) {
                if (look) look();
                get_progress_form().get_cancel_button().activate();
            }
            return ExplorerManager::on_progress(source, destination, file_fraction, total_fraction);
        }
        std::function<void()> look;
    };
    CancellingManager cancelling(owner.get(), properties.get(), u"Confirm5Way");
    cancelling.look = [&] { expect_looks_like("file_progress_form"); };
    // copy_items returns false when cancelled: big.wav's partial copy is removed, second.wav is
    // never started, and the source is left whole.
    EXPECT_FALSE(cancelling.copy_items({u"\\big.wav", u"\\second.wav"}, u"\\dst"));
    EXPECT_FALSE(has("dst/big.wav")) << "the running file stops and its part goes";
    EXPECT_FALSE(has("dst/second.wav"));
    EXPECT_EQ(content("big.wav").size(), 200000u);
}

TEST_F(ExplorerManagerTest, OnlyTheCancelButtonSetsTheCancelFlag) {
    auto made = manager();
    screens::FileProgressForm& progress = made->get_progress_form();
    // A click on the file name frame must not count as Cancel.
    progress.on_click(&progress.get_file_name());
    EXPECT_FALSE(progress.is_cancelled());
    progress.get_cancel_button().activate();
    EXPECT_TRUE(progress.is_cancelled());
}

}  // namespace
}  // namespace screens_test
