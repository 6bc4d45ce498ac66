/*
 * Tests the mapping between device paths (UTF-16, split on backslashes or slashes) and host paths
 * under the device's fs folder, and the choice of device folder from environment variables. Most
 * tests use the DeviceTest fixture, whose device member gives the fs root and builds expected host
 * paths. platform::host_path creates the special folders and, for some paths, the system sound
 * files on first use, so tests inspect the host filesystem after calling it. One test starts
 * several child processes behind a pipe so that they race to create the sounds.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/linux/sound/system_sound_files.h"
#include "tests/support/child_work.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;
using testing_support::host_file_exists;
using testing_support::read_host_file;
using testing_support::ScopedEnvironment;
using testing_support::write_host_file;

// Joins a relative path onto a root; an empty relative gives the root with no trailing slash,
// which is what host_path returns for the cases "\\" and "" below.
std::string under(const std::string& root, const std::string& relative) {
    return relative.empty() ? root : root + "/" + relative;
}

// Collects the bare names in one folder, without recursing, into a set so that comparisons ignore
// listing order.
std::set<std::string> entries_of(const std::string& folder) {
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

TEST(DeviceFolder, FallsBackFromTheDeviceVariableToTheDataFolders) {
    struct Case {
        const char* device;
        const char* data_home;
        const char* home;
        std::string expected;
    };
    // A non-empty SONBRIX_DEVICE wins; null or empty falls back to XDG_DATA_HOME plus
    // "/sonbrix/device"; null or empty there falls back to HOME plus
    // "/.local/share/sonbrix/device". An empty value counts the same as an unset one.
    Case const cases[] = {
        {"/dev-folder", "/data", "/home/u", "/dev-folder"},
        {nullptr, "/data", "/home/u", "/data/sonbrix/device"},
        {"", "/data", "/home/u", "/data/sonbrix/device"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/sonbrix/device"},
        {nullptr, "", "/home/u", "/home/u/.local/share/sonbrix/device"},
    };
    for (auto const& c : cases) {
        ScopedEnvironment const device("SONBRIX_DEVICE", c.device);
        ScopedEnvironment const data_home("XDG_DATA_HOME", c.data_home);
        ScopedEnvironment const home("HOME", c.home);
        EXPECT_EQ(platform::device_folder(), c.expected) << c.expected;
    }
}

// Gives these tests the DeviceTest fixture and its device member.
class DeviceMapping : public DeviceTest {};

TEST_F(DeviceMapping, AcceptsBothSeparatorsAndSkipsEmptyAndDotComponents) {
    struct Case {
        std::u16string device_path;
        std::string relative;
    };
    // Leading, doubled and trailing separators and "." are dropped, and ".." removes the component
    // before it. For example "\\a\\b\\..\\..\\c" goes a, a/b, a, root, c, giving "c".
    Case const cases[] = {
        {u"\\My Documents\\a.wav", "My Documents/a.wav"},
        {u"/My Documents/a.wav", "My Documents/a.wav"},
        {u"My Documents\\a.wav", "My Documents/a.wav"},
        {u"\\\\My Documents//.\\a.wav\\", "My Documents/a.wav"},
        {u"\\Windows\\..\\My Documents\\a.wav", "My Documents/a.wav"},
        {u"\\a\\b\\..\\..\\c", "c"},
        {u"\\", ""},
        {u"", ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(platform::host_path(c.device_path), under(device.fs(), c.relative)) << c.relative;
    }
}

TEST_F(DeviceMapping, ResolvesNamesIgnoringCaseAndKeepsUnknownNamesAsGiven) {
    write_host_file(device.host_path("Music/Song.WAV"), "x");
    write_host_file(device.host_path("Müsik/Lied.mp3"), "x");
    struct Case {
        std::u16string device_path;
        std::string relative;
    };
    // Existing names match regardless of case, including non-ASCII letters such as Ü and ü. From
    // the first component that does not exist, the rest keeps its given case: "\\MUSIC\\New.wav"
    // finds "Music" but keeps "New.wav". The last case maps a name beneath a file without
    // requiring a folder.
    Case const cases[] = {
        {u"\\music\\SONG.wav", "Music/Song.WAV"},
        {u"\\MÜSIK\\lied.MP3", "Müsik/Lied.mp3"},
        {u"\\MUSIC\\New.wav", "Music/New.wav"},
        {u"\\Missing\\Deeper\\X.wav", "Missing/Deeper/X.wav"},
        {u"\\music\\song.wav\\inside", "Music/Song.WAV/inside"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(platform::host_path(c.device_path), under(device.fs(), c.relative)) << c.relative;
    }
}

// When names differing only in case both exist, an exact match is taken over a case-insensitive
// one.
TEST_F(DeviceMapping, PrefersTheExactNameWhenSeveralDifferOnlyInCase) {
    write_host_file(device.host_path("Note.txt"), "title case");
    write_host_file(device.host_path("NOTE.txt"), "upper case");
    EXPECT_EQ(platform::host_path(u"\\Note.txt"), device.host_path("Note.txt"));
    EXPECT_EQ(platform::host_path(u"\\NOTE.txt"), device.host_path("NOTE.txt"));
}

TEST_F(DeviceMapping, RefusesPathsThatLeaveTheRoot) {
    for (std::u16string const path : {u"..", u"\\..\\x", u"\\a\\..\\..\\b", u"\\a\\b\\..\\..\\..\\fs\\x"}) {
        // Clearing the error first shows that host_path itself set ERROR_ACCESS_DENIED. The last
        // path climbs out through "fs" and back in, and is still refused.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(platform::host_path(path), std::nullopt);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

TEST_F(DeviceMapping, RefusesANulCharacterInsideAName) {
    // The explicit length keeps the embedded NUL; building from the pointer alone would stop at
    // it.
    std::u16string const path(u"\\a\0b", 4);
    EXPECT_EQ(platform::host_path(path), std::nullopt);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// The fixture starts with no fs folder. One lookup builds every special folder but not the
// looked-up name itself.
TEST_F(DeviceMapping, CreatesTheSpecialFoldersOnFirstUse) {
    EXPECT_FALSE(std::filesystem::exists(device.fs()));
    ASSERT_TRUE(platform::host_path(u"\\x"));
    for (auto const* folder : {"My Documents", "Windows", "Windows/StartUp", "Windows/Start Menu",
                               "Windows/Start Menu/Programs", "Program Files"}) {
        EXPECT_TRUE(std::filesystem::is_directory(device.host_path(folder))) << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(device.host_path("x")));
}

TEST_F(DeviceMapping, SpecialFoldersThatExistInAnotherCaseAreNotMadeTwice) {
    std::filesystem::create_directories(device.host_path("my documents"));
    std::filesystem::create_directories(device.host_path("WINDOWS/startup"));
    ASSERT_TRUE(platform::host_path(u"\\"));
    // Special folders already present in another case are reused, so only the missing "Start Menu"
    // and "Program Files" are added. The sounds appear because the root was looked up.
    EXPECT_EQ(entries_of(device.fs()), (std::set<std::string>{"my documents", "WINDOWS", "Program Files"}));
    EXPECT_EQ(entries_of(device.host_path("WINDOWS")),
              (std::set<std::string>{"startup", "Start Menu", "Voicbeep.wav", "RecEnd.wav"}));
}

TEST_F(DeviceMapping, MakesTheSystemSoundsWhenTheRootOrWindowsIsFirstUsed) {
    struct Case {
        std::u16string path;
        bool makes_sounds;
    };
    // The sounds are made only when the resolved path is the root or lies inside Windows.
    // "\\Windows\\..\\x" resolves to x, and "Windowsx" is a different name.
    Case const cases[] = {
        {u"\\x", false},
        {u"\\My Documents\\a.wav", false},
        {u"\\Windows\\..\\x", false},
        {u"\\Windowsx\\a", false},
        {u"\\", true},
        {u"\\Windows", true},
        {u"\\WINDOWS\\Voicbeep.wav", true},
        {u"\\Windows\\Start Menu\\Programs\\a.lnk", true},
    };
    int number = 0;
    for (auto const& c : cases) {
        // Each case gets its own device folder through SONBRIX_DEVICE, so first-use effects of one
        // case do not carry into the next; the number tags failures.
        std::string const folder = device.folder() + "/case-" + std::to_string(++number);
        ScopedEnvironment const own_device("SONBRIX_DEVICE", folder.c_str());
        std::string const windows = folder + "/fs/Windows";
        ASSERT_TRUE(platform::host_path(c.path));
        EXPECT_TRUE(std::filesystem::is_directory(windows + "/Start Menu/Programs")) << number;
        EXPECT_EQ(host_file_exists(windows + "/Voicbeep.wav"), c.makes_sounds) << number;
        EXPECT_EQ(host_file_exists(windows + "/RecEnd.wav"), c.makes_sounds) << number;
        // A later lookup inside Windows must still make the sounds when the first lookup did not.
        ASSERT_TRUE(platform::host_path(u"\\Windows\\RecEnd.wav"));
        EXPECT_TRUE(host_file_exists(windows + "/Voicbeep.wav")) << number;
        EXPECT_TRUE(host_file_exists(windows + "/RecEnd.wav")) << number;
    }
}

TEST_F(DeviceMapping, SystemSoundsThatAreThereAreKeptWhateverTheirCase) {
    write_host_file(device.host_path("Windows/RecEnd.wav"), "mine");
    write_host_file(device.host_path("Windows/voicbeep.WAV"), "theirs");
    ASSERT_TRUE(platform::host_path(u"\\Windows"));
    // Sound files already present in any case are neither overwritten nor made a second time.
    EXPECT_EQ(entries_of(device.host_path("Windows")),
              (std::set<std::string>{"RecEnd.wav", "voicbeep.WAV", "StartUp", "Start Menu"}));
    EXPECT_EQ(read_host_file(device.host_path("Windows/RecEnd.wav")), "mine");
    EXPECT_EQ(read_host_file(device.host_path("Windows/voicbeep.WAV")), "theirs");
}

// A process of the device that starts when the pipe of those ends closes: <read end> <write
// end> <host path of the voice beep>; exit code 0 when it finds the sound and reads it whole.
testing_support::ChildWork const see_the_system_sound{"see-the-system-sound", [](const std::vector<std::string>& ends) {
    // Closing its copy of the write end lets the read see end of file once the parent closes its
    // copy. Any byte or error instead gives exit code 2.
    close(std::stoi(ends.at(1)));
    char byte;
    if (read(std::stoi(ends.at(0)), &byte, 1) != 0) return 2;
    auto const expected = platform::detail::voice_beep_wav();
    bool const found = platform::host_path(u"\\Windows\\Voicbeep.wav").has_value();
    std::string const bytes = read_host_file(ends.at(2));
    // A sound that another process has only partly written fails this comparison with the bundled
    // bytes.
    return found && bytes == std::string(expected.begin(), expected.end()) ? 0 : 1;
}};

// Processes that start on a new device together: each one that sees a sound sees it whole.
TEST_F(DeviceMapping, ProcessesMakingTheSystemSoundsAtOnceSeeThemWhole) {
    std::string const sound = device.host_path("Windows/Voicbeep.wav");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    // Every child inherits both pipe ends and blocks in read until all write ends are closed.
    for (int i = 0; i < 8; ++i) {
        pid_t const child =
            testing_support::start_child_work("see-the-system-sound", {std::to_string(go[0]), std::to_string(go[1]), sound});
        ASSERT_GE(child, 0);
        children.push_back(child);
    }
    close(go[0]);
    // With the last write end closed, all eight reads return 0 together and the children race to
    // create the sounds.
    close(go[1]);  // starts them all
    for (pid_t const child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // After the race there is exactly one copy of each sound and no other names.
    EXPECT_EQ(entries_of(device.host_path("Windows")),
              (std::set<std::string>{"Voicbeep.wav", "RecEnd.wav", "StartUp", "Start Menu"}));
}

TEST_F(DeviceMapping, TellsTheDevicePathOfAHostPathInsideTheRoot) {
    struct Case {
        std::string host_path;
        std::optional<std::u16string> expected;
    };
    // A trailing slash is dropped, ".." is resolved, and fs itself maps to "\\". The sibling "fsx"
    // shares the prefix but is outside the root, as is any other folder of the device.
    Case const cases[] = {
        {device.fs() + "/My Documents/a.wav", u"\\My Documents\\a.wav"},
        {device.fs() + "/Müsik/", u"\\Müsik"},
        {device.fs() + "/a/../b", u"\\b"},
        {device.fs(), u"\\"},
        {device.fs() + "/", u"\\"},
        {device.fs() + "x/a.wav", std::nullopt},
        {device.folder() + "/registry/hive", std::nullopt},
        {device.fs() + "/../outside", std::nullopt},
        {"/elsewhere/a.wav", std::nullopt},
    };
    for (auto const& c : cases) EXPECT_EQ(platform::device_path(c.host_path), c.expected) << c.host_path;
}

TEST_F(DeviceMapping, TellsTheDevicePathThroughASymbolicLink) {
    std::filesystem::create_directories(device.host_path("Storage"));
    std::string const link = device.folder() + "/link";
    // The link lies outside fs and points into it. device_path follows it even though a.wav does
    // not exist.
    std::filesystem::create_directory_symlink(device.host_path("Storage"), link);
    EXPECT_EQ(platform::device_path(link + "/a.wav"), u"\\Storage\\a.wav");
}

}  // namespace
