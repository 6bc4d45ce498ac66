/*
 * Drives directory searches through FindFirstFileW, FindNextFileW and FindClose, and checks the
 * names, order, attributes and error codes they report. SetUp writes five small files and the
 * folder Sub into the host folder t for every test, and the tests address them on the device as
 * \t\... . The search helper runs a search to its end and keeps every name and the error that
 * stopped it, while first_entry keeps only the first match. Some tests add host entries such as
 * links, a pipe and names holding a backslash, a wildcard or bytes that are not UTF-8, and check
 * which of them a search reports.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/find.h"
#include "platform/kernel.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;
using testing_support::write_host_file;

// The names a whole search reports, and the last error after it.
struct Search {
    // Filled in the order the search returns entries, so comparing with an expected vector also
    // checks the order.
    std::vector<std::u16string> names;
    DWORD error = ERROR_SUCCESS;
};

// If the first call fails, names stays empty and error holds that call's code; otherwise each
// entry is collected until FindNextFileW fails.
Search search(const std::u16string& pattern) {
    Search result;
    WIN32_FIND_DATAW data;
    HANDLE const find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        return result;
    }
    // A do-while is used because FindFirstFileW has already filled data with the first match.
    do result.names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    // Read before FindClose so that its last-error write cannot replace the code that ended the
    // loop; a complete search leaves ERROR_NO_MORE_FILES.
    result.error = GetLastError();
    EXPECT_TRUE(FindClose(find));
    return result;
}

// Zero-initialised, so a failed search returns an all-zero record that the attribute checks then
// reject; the handle is closed at once.
WIN32_FIND_DATAW first_entry(const std::u16string& path) {
    WIN32_FIND_DATAW data{};
    HANDLE const find = FindFirstFileW(path.c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    return data;
}

class Find : public DeviceTest {
protected:
    // Each file holds five bytes, which the size check relies on; the mixed-case names B.TXT and
    // Sub let a lookup show that case is ignored.
    void SetUp() override {
        for (const char* name : {"a.txt", "B.TXT", "readme", "x.y.z", "abc.wav"}) {
            write_host_file(device.host_path(std::string("t/") + name), "12345");
        }
        std::filesystem::create_directory(device.host_path("t/Sub"));
    }
};

// Results are in name order ignoring case: abc.wav comes before B.TXT even though 'B' sorts before
// 'a' by code unit.
TEST_F(Find, MatchesWildcardsIgnoringCaseInNameOrder) {
    struct Case {
        std::u16string pattern;
        std::vector<std::u16string> names;
    };
    // *.* also matches readme and Sub, which have no dot, and readme.* matches readme, so a
    // trailing .* accepts an empty extension; ? stands for exactly one character.
    Case const cases[] = {
        {u"*", {u"a.txt", u"abc.wav", u"B.TXT", u"readme", u"Sub", u"x.y.z"}},
        {u"*.*", {u"a.txt", u"abc.wav", u"B.TXT", u"readme", u"Sub", u"x.y.z"}},
        {u"*.TXT", {u"a.txt", u"B.TXT"}},
        {u"?.txt", {u"a.txt", u"B.TXT"}},
        {u"a*", {u"a.txt", u"abc.wav"}},
        {u"*.z", {u"x.y.z"}},
        {u"readme.*", {u"readme"}},
        {u"b.txt", {u"B.TXT"}},
        {u"SUB", {u"Sub"}},
        {u"*b*.*", {u"abc.wav", u"B.TXT", u"Sub"}},
    };
    for (auto const& c : cases) {
        // Narrowing each char16_t to char is enough here because every pattern is ASCII.
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        Search const found = search(u"\\t\\" + c.pattern);
        EXPECT_EQ(found.names, c.names);
        // Each case must end with ERROR_NO_MORE_FILES, which shows the loop ran out of entries
        // rather than failed.
        EXPECT_EQ(found.error, ERROR_NO_MORE_FILES);
    }
}

// Only link.txt, a link to a file, joins the listing; the link to the parent, the dangling link,
// the pipe and the three unusable names are all left out.
TEST_F(Find, ReportsNoDotEntriesNoLinksToFoldersAndNoOtherHostEntries) {
    ASSERT_EQ(symlink("..", device.host_path("t/loop").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", device.host_path("t/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing", device.host_path("t/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(device.host_path("t/pipe").c_str(), 0600), 0);
    write_host_file(device.host_path("t/Sub\\a.txt"), "names another entry on the device");
    write_host_file(device.host_path("t/what?"), "holds a wildcard");
    write_host_file(device.host_path("t/bad\xff"), "not UTF-8");
    EXPECT_EQ(search(u"\\t\\*").names,
              (std::vector<std::u16string>{u"a.txt", u"abc.wav", u"B.TXT", u"link.txt", u"readme", u"Sub", u"x.y.z"}));
    // With . and .. hidden, .* matches nothing, so the first call itself fails with
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(search(u"\\t\\.*").error, ERROR_FILE_NOT_FOUND);
}

TEST_F(Find, FillsAttributesSizeAndTimes) {
    // 2006-11-05 07:30:00 UTC, 0.5 s.
    struct timespec const times[2] = {{1162711800, 0}, {1162711800, 500'000'000}};
    // utimensat takes the access time first and the modification time second; only the second,
    // with its half second, is checked below.
    ASSERT_EQ(utimensat(AT_FDCWD, device.host_path("t/a.txt").c_str(), times, 0), 0);
    WIN32_FIND_DATAW const file = first_entry(u"\\t\\a.txt");
    EXPECT_EQ(file.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(file.nFileSizeLow, 5u);
    EXPECT_EQ(file.nFileSizeHigh, 0u);
    // FILETIME counts 100 ns units from an epoch 11644473600 s before the Unix epoch: (1162711800
    // + 11644473600) × 10^7 + 0.5 s × 10^7 = 128071854000000000 + 5000000.
    std::uint64_t const expected = 128'071'854'005'000'000ull;
    EXPECT_EQ(file.ftLastWriteTime.dwLowDateTime, static_cast<DWORD>(expected));
    EXPECT_EQ(file.ftLastWriteTime.dwHighDateTime, static_cast<DWORD>(expected >> 32));
    // The creation time is only required to be set, not to equal a given value.
    EXPECT_NE(file.ftCreationTime.dwHighDateTime, 0u);

    // 0444 clears every write bit, and the search then reports READONLY in place of NORMAL.
    ASSERT_EQ(chmod(device.host_path("t/B.TXT").c_str(), 0444), 0);
    EXPECT_EQ(first_entry(u"\\t\\b.txt").dwFileAttributes, FILE_ATTRIBUTE_READONLY);

    // Looked up in lower case; a folder reports size 0.
    WIN32_FIND_DATAW const folder = first_entry(u"\\t\\sub");
    EXPECT_EQ(folder.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(folder.nFileSizeLow, 0u);
}

// ERROR_FILE_NOT_FOUND means the folder exists but nothing in it matches; ERROR_PATH_NOT_FOUND
// means a folder on the way is missing or is a file.
TEST_F(Find, FailuresTellAMissingFolderFromNoMatch) {
    struct Case {
        std::u16string pattern;
        DWORD error;
    };
    Case const cases[] = {
        {u"\\t\\*.mp3", ERROR_FILE_NOT_FOUND},
        {u"\\t\\missing", ERROR_FILE_NOT_FOUND},
        {u"\\t\\", ERROR_FILE_NOT_FOUND},
        {u"\\missing\\*", ERROR_PATH_NOT_FOUND},
        {u"\\t\\a.txt\\*", ERROR_PATH_NOT_FOUND},
        {u"\\t*\\a.txt", ERROR_INVALID_NAME},
        {u"\\t\\a|b", ERROR_INVALID_NAME},
        {u"\\..\\*", ERROR_ACCESS_DENIED},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        // Cleared so that a code left over from the previous case cannot pass for this case's
        // code.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(search(c.pattern).error, c.error);
    }
}

// abc.wav would come second after a.txt; once it is deleted on the host between the two calls, the
// next result must be B.TXT.
TEST_F(Find, AnEntryRemovedDuringTheSearchIsPassedOver) {
    WIN32_FIND_DATAW data;
    HANDLE const find = FindFirstFileW(u"\\t\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"a.txt");
    std::filesystem::remove(device.host_path("t/abc.wav"));
    ASSERT_TRUE(FindNextFileW(find, &data));
    EXPECT_EQ(std::u16string(data.cFileName), u"B.TXT");
    EXPECT_TRUE(FindClose(find));
}

TEST_F(Find, OnlySearchHandlesCanBeClosedAsSearches) {
    HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WIN32_FIND_DATAW data;
    EXPECT_FALSE(FindClose(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileW(event, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The event still closes through CloseHandle, so the rejected FindClose did not close it.
    EXPECT_TRUE(CloseHandle(event));

    HANDLE const find = FindFirstFileW(u"\\t\\*", &data);
    ASSERT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));
}

}  // namespace
