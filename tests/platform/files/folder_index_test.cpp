// Names looked up ignoring case through the folder's index: whatever changes the folder,
// this process through the file layer or another program directly on the host, the next
// lookup sees the change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "platform/unicode.h"
#include "tests/support/eventually.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;
using testing_support::eventually;
using testing_support::write_host_file;

// The names a search without wildcards reports, in order; empty when none.
std::vector<std::u16string> found(const std::u16string& path) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE const find = FindFirstFileW(path.c_str(), &data);
    // A failed first call also returns an empty list, so the tests cannot tell a failed lookup
    // from no match and compare names only.
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Whether the file opens by that name (which resolves it ignoring case).
bool opens(const std::u16string& path) {
    // OPEN_EXISTING makes the open succeed only for an entry that is already there; the handle is
    // closed at once so it holds nothing open for later steps.
    HANDLE const file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

class FolderIndex : public DeviceTest {
protected:
    void SetUp() override {
        // Fifty entries from take 0.wav to take 49.wav, plus Song.MP3, whose mixed case the
        // lookups below never spell exactly.
        for (int i = 0; i < 50; ++i) write_host_file(device.host_path("t/take " + std::to_string(i) + ".wav"), "x");
        write_host_file(device.host_path("t/Song.MP3"), "x");
    }

    // Waits until lookups in the folder and in the root are answered from their indexes
    // without reading them (a folder's last change must lie a little in the past first).
    static bool index_in_use() {
        // Repeats until a second lookup, differing from the first only in case, leaves the read
        // counter unchanged; the first open may still read the folder, but the second must be
        // answered from the index.
        return eventually([] {
            // This open only fills the index, so its result is ignored.
            opens(u"\\T\\song.mp3");
            std::uint64_t const reads = platform::folder_index_reads();
            opens(u"\\T\\SONG.mp3");
            return platform::folder_index_reads() == reads;
        });
    }

public:
    std::string host(const char* name) const { return device.host_path(std::string("t/") + name); }
};

// Fifty lookups in another case, plus a miss for take 50.wav: even the answer that nothing is
// there must come from the index without a read.
TEST_F(FolderIndex, AnswersRepeatedLookupsWithoutReadingTheFolderAgain) {
    ASSERT_TRUE(index_in_use());
    std::uint64_t const reads = platform::folder_index_reads();
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(opens(u"\\T\\TAKE " + platform::utf8_to_utf16(std::to_string(i)) + u".WAV"));
    EXPECT_TRUE(found(u"\\t\\take 50.wav").empty());
    EXPECT_EQ(platform::folder_index_reads(), reads);
}

// Each step first waits until the index is in use, so the lookup that follows must see this
// process's change without relying on a fresh read of a recently changed folder.
TEST_F(FolderIndex, SeesWhatThisProcessChanges) {
    ASSERT_TRUE(index_in_use());
    HANDLE const file = CreateFileW(u"\\t\\New.wav", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(found(u"\\t\\NEW.WAV"), std::vector<std::u16string>{u"New.wav"});

    ASSERT_TRUE(index_in_use());
    ASSERT_TRUE(MoveFileW(u"\\t\\new.wav", u"\\t\\Renamed.wav"));
    EXPECT_TRUE(found(u"\\t\\new.wav").empty());
    EXPECT_EQ(found(u"\\t\\renamed.WAV"), std::vector<std::u16string>{u"Renamed.wav"});

    ASSERT_TRUE(index_in_use());
    ASSERT_TRUE(MoveFileW(u"\\t\\renamed.wav", u"\\t\\RENAMED.WAV"));  // another case alone
    // The lookup returns the new spelling, so a rename that changes only case replaces the entry
    // instead of being taken as the same name.
    EXPECT_EQ(found(u"\\t\\renamed.wav"), std::vector<std::u16string>{u"RENAMED.WAV"});

    ASSERT_TRUE(index_in_use());
    // Deleting by a spelling other than RENAMED.WAV still removes the file.
    ASSERT_TRUE(DeleteFileW(u"\\t\\Renamed.wav"));
    EXPECT_TRUE(found(u"\\t\\renamed.wav").empty());
    EXPECT_FALSE(opens(u"\\t\\renamed.wav"));

    ASSERT_TRUE(index_in_use());
    ASSERT_TRUE(CreateDirectoryW(u"\\t\\Folder", nullptr));
    EXPECT_EQ(found(u"\\t\\FOLDER"), std::vector<std::u16string>{u"Folder"});
    ASSERT_TRUE(index_in_use());
    ASSERT_TRUE(RemoveDirectoryW(u"\\t\\folder"));
    EXPECT_TRUE(found(u"\\t\\FOLDER").empty());

    ASSERT_TRUE(index_in_use());
    // TRUE is the fail-if-exists flag; the source, spelled in lower case, resolves to Song.MP3.
    ASSERT_TRUE(CopyFileW(u"\\t\\song.mp3", u"\\t\\Copy.mp3", TRUE));
    EXPECT_TRUE(opens(u"\\t\\COPY.MP3"));
}

// The changes run in order and build on each other: renamed moves the file added in the first
// step, and the third step changes nothing but checks that the old name has gone.
TEST_F(FolderIndex, SeesWhatAnotherProgramChangesOnTheHost) {
    struct Change {
        const char* what;
        void (*make)(const FolderIndex&);
        std::u16string lookup;
        std::vector<std::u16string> names;
    };
    Change const changes[] = {
        {"added", [](const FolderIndex& t) { write_host_file(t.host("Added.wav"), "x"); }, u"added.WAV", {u"Added.wav"}},
        {"renamed",
         [](const FolderIndex& t) { std::filesystem::rename(t.host("Added.wav"), t.host("Moved.wav")); },
         u"MOVED.wav",
         {u"Moved.wav"}},
        {"gone by its old name", [](const FolderIndex&) {}, u"added.wav", {}},
        {"removed", [](const FolderIndex& t) { std::filesystem::remove(t.host("Moved.wav")); }, u"moved.wav", {}},
        {"folder added", [](const FolderIndex& t) { std::filesystem::create_directory(t.host("Dir")); }, u"DIR", {u"Dir"}},
        {"same name in another case beside it",
         [](const FolderIndex& t) { write_host_file(t.host("song.mp3"), "x"); },
         u"SONG.MP3",
         {u"Song.MP3", u"song.mp3"}},
    };
    for (auto const& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(index_in_use());
        change.make(*this);
        EXPECT_EQ(found(u"\\t\\" + change.lookup), change.names);
        // Dir is a folder, so it is checked only by search and not by opening it as a file.
        if (change.lookup != u"DIR") {
            // The open must succeed exactly when the search found something; with two names that
            // differ only in case, one of them opens.
            EXPECT_EQ(opens(u"\\t\\" + change.lookup), !change.names.empty());
        }
    }
}

// After t is renamed away on the host and a new t is made, the lookups must not use the old index:
// the new folder lacks song.mp3 and has Other.wav, while the moved folder still finds its own
// file.
TEST_F(FolderIndex, AFolderReplacedByAnotherIsReadAgain) {
    ASSERT_TRUE(index_in_use());
    std::filesystem::rename(device.host_path("t"), device.host_path("old"));
    std::filesystem::create_directory(device.host_path("t"));
    write_host_file(host("Other.wav"), "x");
    EXPECT_TRUE(found(u"\\t\\song.mp3").empty());
    EXPECT_EQ(found(u"\\t\\OTHER.WAV"), std::vector<std::u16string>{u"Other.wav"});
    EXPECT_EQ(found(u"\\old\\SONG.MP3"), std::vector<std::u16string>{u"Song.MP3"});
}

}  // namespace
