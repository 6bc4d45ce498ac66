// The file manager on a device folder: questions answered from a script, errors and progress
// logged; what the folder holds afterwards.
#include "screens/file_manager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/text_convert.h"
#include "tests/support/test_device.h"

namespace {

using screens::CONFIRM_CANCEL;
using screens::CONFIRM_NO;
using screens::CONFIRM_NO_TO_ALL;
using screens::CONFIRM_YES;
using screens::CONFIRM_YES_TO_ALL;
using testing_support::read_host_file;
using testing_support::write_host_file;

// Each UTF-16 code unit becomes one char, which suits the ASCII paths used in the logs.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Answers questions from a queue (cancel when it runs dry) and logs every hook.
class ScriptedManager : public screens::FileManager {
public:
    // Each question hook logs its kind with one path and returns the next scripted answer.
    // Overwrites log the destination and moves log the source, as the expected logs show.
    int on_delete_read_only(const std::u16string& path) override { return ask("delete-read-only " + narrow(path)); }
    int on_overwrite(const std::u16string&, const std::u16string& destination) override {
        return ask("overwrite " + narrow(destination));
    }
    int on_overwrite_read_only(const std::u16string&, const std::u16string& destination) override {
        return ask("overwrite-read-only " + narrow(destination));
    }
    int on_move_read_only(const std::u16string& source, const std::u16string&) override {
        return ask("move-read-only " + narrow(source));
    }
    // These two error hooks return nothing and only log.
    void on_recursive_operation_error(const std::u16string& source, const std::u16string& target) override {
        log.push_back("recursive " + narrow(source) + " -> " + narrow(target));
    }
    void on_self_operation_error(const std::u16string& source, const std::u16string& target) override {
        log.push_back("self " + narrow(source) + " -> " + narrow(target));
    }
    // The error hooks log and return false. The tests then expect the operation to end with false,
    // leaving later items untouched, as the full-card test shows.
    bool on_delete_error(const std::u16string& path) override {
        log.push_back("delete-error " + narrow(path));
        return false;
    }
    bool on_copy_error(const std::u16string& source, const std::u16string&) override {
        log.push_back("copy-error " + narrow(source));
        return false;
    }
    bool on_move_error(const std::u16string& source, const std::u16string&) override {
        log.push_back("move-error " + narrow(source));
        return false;
    }
    // Every total fraction is kept, so a test can check that the last one reached 1. during_copy
    // runs only while a file is part-written, strictly between 0 and 1, and its result is handed
    // back to the manager.
    bool on_progress(const std::u16string& source, const std::u16string&, double file_fraction,
                     double total_fraction) override {
        fractions.push_back(total_fraction);
        if (during_copy && file_fraction > 0.0 && file_fraction < 1.0) return during_copy(source);
        return true;
    }

    // Answers are taken from the front. log keeps hook calls in the order they happened.
    std::deque<int> answers;
    std::vector<std::string> log;
    std::vector<double> fractions;
    std::function<bool(const std::u16string&)> during_copy;

private:
    // With no answers left the reply is cancel, so a question the script did not expect ends the
    // operation instead of being passed over.
    int ask(const std::string& question) {
        log.push_back(question);
        if (answers.empty()) return CONFIRM_CANCEL;
        int const reply = answers.front();
        answers.pop_front();
        return reply;
    }
};

class FileManagerTest : public testing_support::DeviceTest {
protected:
    // The default content "data" is 4 bytes.
    void put(const std::string& path, const std::string& bytes = "data") { write_host_file(device.host_path(path), bytes); }
    bool has(const std::string& path) const { return std::filesystem::exists(device.host_path(path)); }
    std::string content(const std::string& path) const { return read_host_file(device.host_path(path)); }
    // Mode 0444 takes write permission from everyone, so the manager meets a read-only item.
    void make_read_only(const std::string& path) { chmod(device.host_path(path).c_str(), 0444); }
    void make_folder(const std::string& path) { std::filesystem::create_directories(device.host_path(path)); }

    // One manager per test. Cases that need a fresh script and log make their own.
    ScriptedManager manager;
};

TEST_F(FileManagerTest, CopiesAndMovesFilesAndFoldersIntoAFolder) {
    put("src/a.wav", "aaaa");
    put("src/tree/b.mp3", "bb");
    put("src/tree/deeper/c.ogg", "c");
    make_folder("dst");

    EXPECT_TRUE(manager.copy_items({u"\\src\\a.wav", u"\\src\\tree"}, u"\\dst"));
    EXPECT_EQ(content("dst/a.wav"), "aaaa");
    EXPECT_EQ(content("dst/tree/b.mp3"), "bb");
    EXPECT_EQ(content("dst/tree/deeper/c.ogg"), "c");
    EXPECT_TRUE(has("src/tree/deeper/c.ogg")) << "a copy leaves the source";
    // The total is 4 + 2 + 1 bytes for the three files plus folder_units for each of the two
    // folders, tree and deeper. The a.wav item is a file and adds no folder units.
    EXPECT_EQ(manager.get_total(), 4u + 2u + 1u + 2u * screens::FileManager::folder_units);
    EXPECT_EQ(manager.fractions.back(), 1.0) << "only the end of the operation reaches 1";

    make_folder("moved");
    // The move takes the same sources into the still-empty moved folder, so no question is asked
    // and the log stays empty.
    EXPECT_TRUE(manager.move_items({u"\\src\\a.wav", u"\\src\\tree"}, u"\\moved"));
    EXPECT_EQ(content("moved/tree/deeper/c.ogg"), "c");
    EXPECT_EQ(content("moved/a.wav"), "aaaa");
    EXPECT_FALSE(has("src/a.wav"));
    EXPECT_FALSE(has("src/tree")) << "an emptied source folder goes";
    EXPECT_TRUE(manager.log.empty());
}

TEST_F(FileManagerTest, RefusesToCopyAnItemOntoItselfOrAFolderIntoItself) {
    put("music/a.wav");
    put("music/sub/b.wav");
    put("musicbox/c.wav");

    // a.wav copied into its own folder would land on itself, which is reported as a self error.
    EXPECT_FALSE(manager.copy_items({u"\\music\\a.wav"}, u"\\music"));
    // \music copied into \music\sub would become \music\sub\music, inside itself, so a recursive
    // error is logged and nothing is made.
    EXPECT_FALSE(manager.copy_items({u"\\music"}, u"\\music\\sub"));
    // \musicbox begins with the characters of \music but is not below it, so the copy goes ahead.
    EXPECT_TRUE(manager.copy_items({u"\\musicbox"}, u"\\music\\sub")) << "a name that merely begins alike is no parent";
    EXPECT_EQ(manager.log, (std::vector<std::string>{"self \\music\\a.wav -> \\music\\a.wav",
                                                     "recursive \\music -> \\music\\sub\\music"}));
    EXPECT_FALSE(has("music/sub/music"));
}

TEST_F(FileManagerTest, OverwriteQuestionsFollowTheAnswers) {
    struct Case {
        const char* name;
        bool read_only;
        std::deque<int> answers;
        bool result;
        const char* content_after;
        std::vector<std::string> asked;
    };
    // A read-only destination is asked about twice: the plain overwrite question first, then the
    // read-only one. Only yes to both replaces it. Cancel gives false, while no gives true and
    // keeps the old file.
    std::vector<Case> const cases{
        {"yes", false, {CONFIRM_YES}, true, "new", {"overwrite \\dst\\a.wav"}},
        {"no", false, {CONFIRM_NO}, true, "old", {"overwrite \\dst\\a.wav"}},
        {"cancel", false, {CONFIRM_CANCEL}, false, "old", {"overwrite \\dst\\a.wav"}},
        {"read-only no", true, {CONFIRM_YES, CONFIRM_NO}, true, "old",
         {"overwrite \\dst\\a.wav", "overwrite-read-only \\dst\\a.wav"}},
        {"read-only yes", true, {CONFIRM_YES, CONFIRM_YES}, true, "new",
         {"overwrite \\dst\\a.wav", "overwrite-read-only \\dst\\a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh dst and a fresh manager, so answers and logs do not carry
        // over.
        std::filesystem::remove_all(device.host_path("dst"));
        put("src/a.wav", "new");
        put("dst/a.wav", "old");
        if (c.read_only) make_read_only("dst/a.wav");
        ScriptedManager fresh;
        fresh.answers = c.answers;
        EXPECT_EQ(fresh.copy_items({u"\\src\\a.wav"}, u"\\dst"), c.result);
        EXPECT_EQ(content("dst/a.wav"), c.content_after);
        EXPECT_EQ(fresh.log, c.asked);
        // Write permission is returned so the file is not left read-only after the loop.
        chmod(device.host_path("dst/a.wav").c_str(), 0644);
    }
}

TEST_F(FileManagerTest, YesToAllStopsOverwriteQuestionsButNotReadOnlyOnes) {
    for (auto name : {"a", "b", "c"}) {
        put(std::string("src/") + name + ".wav", "new");
        put(std::string("dst/") + name + ".wav", "old");
    }
    make_read_only("dst/b.wav");
    // Yes to all on a.wav stops the plain overwrite question, so c.wav is replaced unasked. b.wav
    // still gets its read-only question, answered no.
    manager.answers = {CONFIRM_YES_TO_ALL, CONFIRM_NO};
    EXPECT_TRUE(manager.copy_items({u"\\src\\a.wav", u"\\src\\b.wav", u"\\src\\c.wav"}, u"\\dst"));
    EXPECT_EQ(manager.log, (std::vector<std::string>{"overwrite \\dst\\a.wav", "overwrite-read-only \\dst\\b.wav"}));
    EXPECT_EQ(content("dst/a.wav"), "new");
    EXPECT_EQ(content("dst/b.wav"), "old");
    EXPECT_EQ(content("dst/c.wav"), "new");
}

TEST_F(FileManagerTest, DeletingAFolderWithASkippedReadOnlyFileKeepsBothAndGoesOn) {
    put("keep/locked.wav");
    put("keep/free.wav");
    put("other.wav");
    make_read_only("keep/locked.wav");
    // The no keeps locked.wav, and with it the keep folder. free.wav and other.wav still go, and
    // the result stays true. The later yes lets both the file and the emptied folder go.
    manager.answers = {CONFIRM_NO};
    EXPECT_TRUE(manager.delete_items({u"\\keep", u"\\other.wav"}));
    EXPECT_TRUE(has("keep/locked.wav"));
    EXPECT_FALSE(has("keep/free.wav"));
    EXPECT_FALSE(has("other.wav"));

    manager.answers = {CONFIRM_YES};
    EXPECT_TRUE(manager.delete_items({u"\\keep"}));
    EXPECT_FALSE(has("keep"));
}

TEST_F(FileManagerTest, DeleteReadOnlyAnswersToAllAreRememberedAndCancelStops) {
    for (auto name : {"a", "b"}) {
        put(std::string("ro/") + name + ".wav");
        make_read_only(std::string("ro/") + name + ".wav");
    }
    // No to all, given for a.wav, also covers b.wav without a second question.
    manager.answers = {CONFIRM_NO_TO_ALL};
    EXPECT_TRUE(manager.delete_items({u"\\ro\\a.wav", u"\\ro\\b.wav"}));
    EXPECT_EQ(manager.log.size(), 1u) << "no to all asks once";
    EXPECT_TRUE(has("ro/a.wav") && has("ro/b.wav"));

    ScriptedManager cancelling;
    cancelling.answers = {CONFIRM_CANCEL};
    // Cancel on the first question ends the delete with false, and b.wav is never asked about.
    EXPECT_FALSE(cancelling.delete_items({u"\\ro\\a.wav", u"\\ro\\b.wav"}));
    EXPECT_EQ(cancelling.log.size(), 1u);
}

TEST_F(FileManagerTest, CancellingDuringACopyRemovesThePartlyWrittenFile) {
    // 100000 bytes is large enough for the copy to report partial progress, which is when
    // during_copy runs.
    put("big.wav", std::string(100000, 'x'));
    make_folder("dst");
    manager.during_copy = [](const std::u16string&) { return false; };
    EXPECT_FALSE(manager.copy_items({u"\\big.wav"}, u"\\dst"));
    EXPECT_FALSE(has("dst/big.wav"));
    EXPECT_TRUE(manager.log.empty()) << "a cancel is no error";
    EXPECT_EQ(content("big.wav").size(), 100000u);
}

TEST_F(FileManagerTest, ASourceThatShrinksUnderTheCopyIsAnError) {
    put("big.wav", std::string(100000, 'x'));
    make_folder("dst");
    std::string const source = device.host_path("big.wav");
    // Mid-copy the source is cut to 40000 bytes. That is fewer than the copy began with, and it
    // must be treated as a copy error.
    manager.during_copy = [&](const std::u16string&) {
        std::filesystem::resize_file(source, 40000);
        return true;
    };
    EXPECT_FALSE(manager.copy_items({u"\\big.wav"}, u"\\dst"));
    EXPECT_EQ(manager.log, (std::vector<std::string>{"copy-error \\big.wav"}));
    EXPECT_FALSE(has("dst/big.wav")) << "no short copy is left behind";
}

TEST_F(FileManagerTest, ACopyThatHitsTheSizeLimitReportsTheErrorAndKeepsTheSource) {
    put("big.wav", std::string(200000, 'x'));
    put("small.wav", "s");
    make_folder("dst");
    struct rlimit old_limit;
    // RLIMIT_FSIZE caps the size of files the process writes. With SIGXFSZ ignored, a write beyond
    // the cap fails with an error instead of ending the process. At 65536 bytes, small.wav fits
    // and big.wav does not.
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 65536;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool const result = manager.copy_items({u"\\small.wav", u"\\big.wav"}, u"\\dst");
    // The limit and handler are restored right after the call, before the checks, so the test's
    // own later writes are not capped.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(result);
    EXPECT_EQ(manager.log, (std::vector<std::string>{"copy-error \\big.wav"}));
    EXPECT_EQ(content("big.wav").size(), 200000u);
    EXPECT_EQ(content("dst/small.wav"), "s") << "what was copied before stays";
    EXPECT_FALSE(has("dst/big.wav"));
}

// A card with room for 1000 bytes holds take.wav (600 bytes) and its bookmarks; a newer
// take of 1100 bytes, agreed to replace it, does not fit beside it.
TEST_F(FileManagerTest, CopyingOrMovingOverAFileOnAFullCardKeepsTheOldOne) {
    for (bool const moving : {false, true}) {
        SCOPED_TRACE(moving ? "move" : "copy");
        std::filesystem::remove_all(device.host_path("Card"));
        put("Card/take.wav", std::string(600, 'o'));
        put("Card/take.wav.bm", "old marks");
        put("new/take.wav", std::string(1100, 'n'));
        put("new/take.wav.bm", "new marks");
        // Writes under \Card may total 1000 bytes, matching the card described above.
        device.set_write_budget("\\Card", 1000);
        ScriptedManager full;
        full.answers = {CONFIRM_YES};
        screens::PathList const items = {u"\\new\\take.wav", u"\\new\\take.wav.bm"};
        // 1100 bytes exceed the whole budget, so after the yes the write fails. The error hook
        // returns false, take.wav.bm is never reached, and the old marks stay.
        EXPECT_FALSE(moving ? full.move_items(items, u"\\Card") : full.copy_items(items, u"\\Card"));
        EXPECT_EQ(full.log, (std::vector<std::string>{"overwrite \\Card\\take.wav",
                                                      (moving ? "move-error" : "copy-error") + std::string(" \\new\\take.wav")}));
        EXPECT_EQ(content("Card/take.wav"), std::string(600, 'o'));
        EXPECT_EQ(content("Card/take.wav.bm"), "old marks");
        EXPECT_EQ(content("new/take.wav").size(), 1100u);
        // Only take.wav and take.wav.bm remain, so any temporary file used for the replacement was
        // removed.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.host_path("Card")),
                                std::filesystem::directory_iterator()),
                  2) << "no temporary file is left";

        // A take that fits replaces the old one whole.
        put("new/take.wav", std::string(300, 'n'));
        ScriptedManager roomy;
        roomy.answers = {CONFIRM_YES};
        // 300 bytes fit within the budget, so the old take is replaced whole, and a move also
        // removes the source.
        EXPECT_TRUE(moving ? roomy.move_items({u"\\new\\take.wav"}, u"\\Card")
                           : roomy.copy_items({u"\\new\\take.wav"}, u"\\Card"));
        EXPECT_EQ(content("Card/take.wav"), std::string(300, 'n'));
        EXPECT_EQ(has("new/take.wav"), !moving);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.host_path("Card")),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

TEST_F(FileManagerTest, DeletingAFolderRemovesLinksButNeverWhatTheyPointTo) {
    put("outside/precious.wav", "keep");
    put("doomed/own.wav");
    // Both links in doomed point outside it, at a folder and at a file that must survive.
    std::filesystem::create_directory_symlink(device.host_path("outside"), device.host_path("doomed/folder-link"));
    std::filesystem::create_symlink(device.host_path("outside/precious.wav"), device.host_path("doomed/file-link.wav"));
    std::filesystem::create_directory_symlink(device.host_path("outside"), device.host_path("top-link"));

    // The walk never enters the folder link, so the folder stays, and says so.
    EXPECT_FALSE(manager.delete_items({u"\\doomed"}));
    // The error names \doomed itself, because the folder still holding the link cannot be removed.
    EXPECT_EQ(manager.log, std::vector<std::string>{"delete-error \\doomed"});
    // A link given directly as the item is removed itself, and the folder it points to is kept.
    EXPECT_TRUE(manager.delete_items({u"\\top-link"}));
    EXPECT_EQ(content("outside/precious.wav"), "keep");
    EXPECT_FALSE(has("doomed/own.wav"));
    EXPECT_FALSE(std::filesystem::is_symlink(device.host_path("doomed/file-link.wav")));
    EXPECT_TRUE(std::filesystem::is_symlink(device.host_path("doomed/folder-link")));
    EXPECT_FALSE(std::filesystem::is_symlink(device.host_path("top-link"))) << "the link itself goes";
}

// A folder that a delete or move leaves behind is an error, unless it holds only what the
// user chose to keep.
TEST_F(FileManagerTest, AFolderLeftBehindIsAnErrorUnlessTheUserKeptSomethingInIt) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool move;
        std::deque<int> answers;
        bool result;
        std::vector<std::string> log;
    };
    // In the first two cases, no keeps a file inside f, so f stays and the result is true. In the
    // last two, f stays against the user's wish, and the result is false with one error logged.
    Case const cases[] = {
        {"move, overwrite declined", [&] { put("dst/f/a.wav"); }, true, {CONFIRM_NO}, true,
         {"overwrite \\dst\\f\\a.wav"}},
        {"move, read-only file kept", [&] { make_read_only("f/a.wav"); }, true, {CONFIRM_NO}, true,
         {"move-read-only \\f\\a.wav"}},
        {"move, folder link", [&] {
             make_folder("outside");
             std::filesystem::create_directory_symlink(device.host_path("outside"), device.host_path("f/link"));
         },
         true, {}, false, {"move-error \\f"}},
        {"delete, read-only subfolder", [&] {
             make_folder("f/locked");
             make_read_only("f/locked");
         },
         false, {}, false, {"delete-error \\f\\locked"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(device.host_path("dst"));
        // Mode 0755 gives back the permissions make_read_only took from the folder before f is
        // removed.
        if (has("f/locked")) chmod(device.host_path("f/locked").c_str(), 0755);
        std::filesystem::remove_all(device.host_path("f"));
        make_folder("dst");
        put("f/a.wav");
        c.prepare();
        ScriptedManager scripted;
        scripted.answers = c.answers;
        // Each case either moves f into dst or deletes f, with its own fresh manager.
        EXPECT_EQ(c.move ? scripted.move_items({u"\\f"}, u"\\dst") : scripted.delete_items({u"\\f"}), c.result);
        EXPECT_EQ(scripted.log, c.log);
        EXPECT_TRUE(has("f")) << "the folder stays";
    }
    // The last case leaves f/locked read-only, so its permissions are restored as in the loop.
    if (has("f/locked")) chmod(device.host_path("f/locked").c_str(), 0755);
}

TEST_F(FileManagerTest, RenameAsksBeforeReplacingAnExistingItem) {
    put("a.wav", "a");
    put("b.wav", "b");
    // A declined overwrite returns true but reports no rename, and b.wav keeps its content.
    manager.answers = {CONFIRM_NO};
    EXPECT_TRUE(manager.rename_item(u"\\a.wav", u"b.wav")) << "a declined overwrite is no failure";
    EXPECT_FALSE(manager.was_renamed());
    EXPECT_EQ(content("b.wav"), "b");

    manager.answers = {CONFIRM_YES};
    EXPECT_TRUE(manager.rename_item(u"\\a.wav", u"b.wav"));
    EXPECT_TRUE(manager.was_renamed());
    EXPECT_EQ(content("b.wav"), "a");
    EXPECT_FALSE(has("a.wav"));

    manager.answers = {CONFIRM_CANCEL};
    put("c.wav", "c");
    // Cancel makes the rename fail. Each of the three calls asked one overwrite question, hence a
    // log of 3.
    EXPECT_FALSE(manager.rename_item(u"\\c.wav", u"b.wav"));
    EXPECT_EQ(manager.log.size(), 3u);
}

TEST_F(FileManagerTest, CountsSizesBeyondFourGigabytes) {
    put("huge.wav");
    // resize_file extends the file sparsely to 5 GiB + 7 = 5368709127 bytes, more than 32 bits can
    // hold.
    std::filesystem::resize_file(device.host_path("huge.wav"), (std::uint64_t{5} << 30) + 7);  // sparse
    // The no declines the overwrite, so no 5 GiB is written, yet the total still counts the full
    // size.
    manager.answers = {CONFIRM_NO};
    make_folder("dst");
    put("dst/huge.wav");
    EXPECT_TRUE(manager.copy_items({u"\\huge.wav"}, u"\\dst"));
    EXPECT_EQ(manager.get_total(), (std::uint64_t{5} << 30) + 7);
}

}  // namespace
