/*
 * Tests os::find_files, which walks a folder and calls on_file or on_folder of an os::Finder for
 * each entry that its file or folder mask selects. RecordingFinder keeps the calls as lines in
 * order and answers false for chosen paths; a false answer ends the walk of the folder the entry
 * belongs to. The walk reports files before folders and a subfolder's content right after the
 * subfolder. Reported paths keep the start path as given, macro included. DetailsFinder checks
 * that found_entry() agrees with a fresh os::FileInfo of the same path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_info.h"
#include "foundation/finder.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;
using testing_support::write_host_file;

// Records the walk as "file <path>" and "folder <path>" lines; answers false for the paths
// it is told to stop at.
class RecordingFinder : public os::Finder {
public:
    explicit RecordingFinder(std::vector<std::u16string> stop_at = {}) : stop_at_(std::move(stop_at)) {}

    bool on_file(const std::u16string& path) override { return record(u"file " + path, path); }
    bool on_folder(const std::u16string& path) override { return record(u"folder " + path, path); }

    std::vector<std::u16string> walk;

private:
    // Every call is recorded, and the answer is false only for paths listed in stop_at_.
    bool record(const std::u16string& line, const std::u16string& path) {
        walk.push_back(line);
        return std::find(stop_at_.begin(), stop_at_.end(), path) == stop_at_.end();
    }

    std::vector<std::u16string> stop_at_;
};

class Finder : public DeviceTest {
protected:
    // Files below the folder "w" of My Documents, or of the root.
    void make_files(std::initializer_list<const char*> paths, const std::string& folder = "My Documents/w/") {
        for (const char* path : paths) write_host_file(device.host_path(folder + path), "x");
    }
};

TEST_F(Finder, ReportsFilesBeforeFoldersAndDescendsRightAfterEachFolder) {
    make_files({"b", "a", "s/c"});
    RecordingFinder finder;
    EXPECT_TRUE(os::find_files(finder, u"%my_documents%\\w", u"*", u"*", true));
    // a comes before b although b was made first, and the folder line comes before its content.
    EXPECT_EQ(finder.walk, (std::vector<std::u16string>{
                               u"file %my_documents%\\w\\a",
                               u"file %my_documents%\\w\\b",
                               u"folder %my_documents%\\w\\s",
                               u"file %my_documents%\\w\\s\\c",
                           }));
}

TEST_F(Finder, MasksChooseFilesAndFoldersSeparately) {
    make_files({"a.mp3", "b.wav", "music/c.mp3", "other/d.mp3"});
    RecordingFinder finder;
    // The trailing backslash of the start path does not double in the results. other/d.mp3 matches
    // the file mask but is not reached, because the folder mask m* rejects other and so also keeps
    // the walk out of it.
    os::find_files(finder, u"\\My Documents\\w\\", u"*.mp3", u"m*", true);
    EXPECT_EQ(finder.walk, (std::vector<std::u16string>{
                               u"file \\My Documents\\w\\a.mp3",
                               u"folder \\My Documents\\w\\music",
                               u"file \\My Documents\\w\\music\\c.mp3",
                           }));
}

TEST_F(Finder, WithoutRecursionTheSubfoldersAreOnlyReported) {
    make_files({"a", "s/c"});
    RecordingFinder finder;
    os::find_files(finder, u"\\My Documents\\w", u"*", u"*", false);
    EXPECT_EQ(finder.walk, (std::vector<std::u16string>{u"file \\My Documents\\w\\a", u"folder \\My Documents\\w\\s"}));
}

TEST_F(Finder, AFalseResultEndsOnlyTheWalkOfItsOwnFolder) {
    // These files go below the root, so the paths begin with \w.
    make_files({"s1/x", "s1/y", "s1/t/z", "s2/w"}, "w/");
    struct Case {
        const char* name;
        std::u16string stop_at;
        std::vector<std::u16string> walk;
    };
    // Stopping at file x skips y and t, but the walk goes on to s2. Stopping at folder s1 neither
    // enters it nor reaches its sibling s2. Stopping at s1\t leaves t unentered and ends the walk
    // of s1, where t came last, while s2 is still walked.
    Case const cases[] = {
        {"file in a subfolder",
         u"\\w\\s1\\x",
         {u"folder \\w\\s1", u"file \\w\\s1\\x", u"folder \\w\\s2", u"file \\w\\s2\\w"}},
        {"folder with later siblings", u"\\w\\s1", {u"folder \\w\\s1"}},
        {"folder inside a subfolder",
         u"\\w\\s1\\t",
         {u"folder \\w\\s1", u"file \\w\\s1\\x", u"file \\w\\s1\\y", u"folder \\w\\s1\\t", u"folder \\w\\s2",
          u"file \\w\\s2\\w"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFinder finder({c.stop_at});
        // Being stopped still gives a true result.
        EXPECT_TRUE(os::find_files(finder, u"\\w", u"*", u"*", true));
        EXPECT_EQ(finder.walk, c.walk);
    }
}

TEST_F(Finder, AMissingFolderReportsNothing) {
    RecordingFinder finder;
    // A missing start folder gives true and no calls.
    EXPECT_TRUE(os::find_files(finder, u"\\missing", u"*", u"*", true));
    EXPECT_TRUE(finder.walk.empty());
}

TEST_F(Finder, TheBaseFinderGoesOnEverywhere) {
    os::Finder finder;
    EXPECT_TRUE(finder.on_file(u"\\a"));
    EXPECT_TRUE(finder.on_folder(u"\\s"));
}

// Compares what the walk found of each entry with what the platform says of it alone, in
// a recursive walk (the entry of the enclosing folder must come back after the inner walk).
class DetailsFinder : public os::Finder {
public:
    bool on_file(const std::u16string& path) override { return check(path); }
    bool on_folder(const std::u16string& path) override {
        // The outer walk is not recursive, so this inner walk is the only descent, and the folder
        // is checked only after it.
        os::find_files(*this, path, u"*", u"*", false);
        return check(path);
    }
    std::vector<std::u16string> mismatches;
    int checked = 0;

private:
    // Compares the raw FILETIME halves, so the two times must agree to the tick.
    static bool same_time(const os::DateTime& a, const os::DateTime& b) {
        return a.get_filetime().dwLowDateTime == b.get_filetime().dwLowDateTime &&
               a.get_filetime().dwHighDateTime == b.get_filetime().dwHighDateTime;
    }
    // Counts every entry, records the path on any difference, and answers true so that the walk
    // goes on.
    bool check(const std::u16string& path) {
        const os::FileInfo* found = found_entry();
        os::FileInfo const asked(path);
        ++checked;
        if (!found || found->get_path() != path || found->get_attributes() != asked.get_attributes() ||
            found->get_full_size() != asked.get_full_size() ||
            !same_time(found->get_last_write_time(), asked.get_last_write_time()) ||
            !same_time(found->get_creation_time(), asked.get_creation_time()))
            mismatches.push_back(path);
        return true;
    }
};

TEST_F(Finder, EachEntryComesWithWhatTheWalkFoundOfIt) {
    write_host_file(device.host_path("My Documents/w/big.wav"), std::string(3000, 'x'));
    make_files({"a", "s/inner.txt"});
    // Makes a read-only on the host so its attributes differ from the others.
    std::filesystem::permissions(device.host_path("My Documents/w/a"), std::filesystem::perms::owner_read);
    DetailsFinder finder;
    os::find_files(finder, u"%my_documents%\\w", u"*", u"*", false);
    // The four entries are big.wav, a, s and s\inner.txt, the last one reached through the inner
    // walk.
    EXPECT_EQ(finder.checked, 4);
    EXPECT_TRUE(finder.mismatches.empty());
}

}  // namespace
