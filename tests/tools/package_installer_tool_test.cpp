// install-package as a user runs it, on a device it cannot change as it should: what it could
// not do is said in a line, the exit code is not 0, and the device is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_work.h"
#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::write_host_file;
using tools_test::ToolRun;

// Every entry below the folder, by its path inside it, with its mode and, for a file, its size
// and a hash of its bytes (a failed comparison shows short lines).
std::map<std::string, std::string> tree_of(const std::string& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat status {};
        ::lstat(it->path().c_str(), &status);
        std::string described = std::to_string(status.st_mode);
        if (S_ISREG(status.st_mode)) {
            std::string const bytes = testing_support::read_host_file(it->path().string());
            described += " " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
        }
        entries[it->path().lexically_relative(folder).string()] = described;
    }
    return entries;
}

// Sets write off (or back on) for everyone on the folder and everything in it.
void set_writable(const std::string& folder, bool writable) {
    auto const change = [writable](const fs::path& path) {
        fs::permissions(path, fs::perms::owner_write, writable ? fs::perm_options::add : fs::perm_options::remove);
    };
    change(folder);
    for (auto const& entry : fs::recursive_directory_iterator(folder)) change(entry.path());
}

class PackageInstallerToolTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        // Another user runs the tool where this one is the superuser (a read-only folder is
        // written all the same by the superuser): the way to its device is open to it.
        as_other_user = testing_support::can_run_as_other_user();
        ::chmod(device.folder().c_str(), 0711);
        fs::create_directories(package);
        ::chmod(package.c_str(), 0755);
        fs::copy_file(SONBRIX_SETUP_LIBRARY, package + "/setup.dll");
        write_host_file(package + "/tiny.exe", "program");
        write_host_file(package + "/tiny.lng", "language");
        write_host_file(package + "/plugin.dll", "plug-in");
        write_host_file(package + "/tiny.xml", R"(<Package Name="Tiny" InstallDir="%program_files%\Tiny" Setup="setup.dll">
  <File Source="tiny.exe" Target="%InstallDir%\tiny.exe"/>
  <File Source="tiny.lng" Target="%InstallDir%\tiny.lng"/>
  <File Source="plugin.dll" Target="%windows%\SonbrixTodayPlugin.dll"/>
  <Value Key="HKEY_LOCAL_MACHINE\SOFTWARE\APPS\Tiny" Name="InstlDir" String="%InstallDir%"/>
  <Value Key="HKEY_CLASSES_ROOT\.tiny" Name="" String="tinyfile"/>
</Package>
)");
        for (auto const& entry : fs::directory_iterator(package)) ::chmod(entry.path().c_str(), 0644);
    }

    // The device folder, made as the user who runs the tool.
    void make_device() {
        ::mkdir(device_folder.c_str(), 0700);
        if (as_other_user) (void)!::chown(device_folder.c_str(), testing_support::other_user_id,
                                          testing_support::other_user_id);
    }

    ToolRun installer(const std::vector<std::string>& arguments) {
        std::vector<std::pair<std::string, std::string>> const environment{{"SONBRIX_DEVICE", device_folder}};
        return as_other_user ? tools_test::run_tool_as_other_user(SONBRIX_INSTALL_PACKAGE, arguments, environment, output)
                             : tools_test::run_tool(SONBRIX_INSTALL_PACKAGE, arguments, environment, output);
    }
    ToolRun install() { return installer({"install", package + "/tiny.xml"}); }
    ToolRun uninstall() { return installer({"uninstall", "Tiny"}); }

    std::string installed(const std::string& below_root) const { return device_folder + "/fs/" + below_root; }

    bool as_other_user = false;
    std::string const package = device.folder() + "/package";
    std::string const device_folder = device.folder() + "/dev";
    std::string const output = device.folder();
};

// A device, or a folder of it, that cannot be written keeps the whole package; once it can be
// written, the uninstall removes it. A file that is gone already is no failure, a file replaced
// by a link out of the device goes (the link, not what it leads to), and the user's own
// entries that bear the name a file is set aside under stay as they are.
TEST_F(PackageInstallerToolTest, AnUninstallThatCannotRemoveEverythingRemovesNothing) {
    enum class Before { nothing, file_removed, users_removing_file, users_removing_folder, link_out };
    struct Case {
        const char* what;
        const char* read_only;  // below the device folder; nullptr: none
        const char* said;       // the line on standard error; nullptr: it succeeds
        Before before;
    } const cases[] = {
        {"the whole device read-only", "",
         "cannot write \\Windows\\AppMgr\\Tiny\\set-aside.log: Permission denied; nothing was removed", Before::nothing},
        {"the program's folder read-only", "fs/Program Files/Tiny",
         "cannot remove \\Program Files\\Tiny\\tiny.exe: Permission denied; nothing was removed", Before::nothing},
        {"its registry read-only", "registry", "cannot remove the registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\APPS\\Tiny\\InstlDir",
         Before::nothing},
        {"a file of the package removed already", nullptr, nullptr, Before::file_removed},
        {"the user's own file named as a file set aside", nullptr, nullptr, Before::users_removing_file},
        {"the user's own folder named as a file set aside", nullptr, nullptr, Before::users_removing_folder},
        {"a file replaced by a link out of the device", nullptr, nullptr, Before::link_out},
    };
    std::string const outside = device.folder() + "/outside.lng";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device_folder);
        make_device();
        write_host_file(outside, "the user's own");
        ToolRun const installing = install();
        ASSERT_EQ(installing.exit_code, 0) << installing.err;
        ASSERT_TRUE(fs::exists(installed("Program Files/Tiny/tiny.exe")));
        std::string const users_own = installed("Program Files/Tiny/tiny.lng.removing");
        if (c.before == Before::file_removed) fs::remove(installed("Program Files/Tiny/tiny.lng"));
        if (c.before == Before::users_removing_file) write_host_file(users_own, "kept");
        if (c.before == Before::users_removing_folder) write_host_file(users_own + "/inside", "kept");
        if (c.before == Before::link_out) {
            fs::remove(installed("Program Files/Tiny/tiny.lng"));
            fs::create_symlink(outside, installed("Program Files/Tiny/tiny.lng"));
        }
        if (c.read_only) set_writable(device_folder + "/" + c.read_only, false);
        auto const before = tree_of(device_folder);

        ToolRun const run = uninstall();
        if (c.said) {
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.err.rfind(std::string("install-package: ") + c.said, 0), 0u) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(tree_of(device_folder), before);
            set_writable(device_folder, true);
            ToolRun const again = uninstall();
            EXPECT_EQ(again.exit_code, 0) << again.err;
        } else {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(run.out, "removed Tiny\n");
        }
        bool const users_entry = c.before == Before::users_removing_file || c.before == Before::users_removing_folder;
        if (users_entry) {
            std::string const kept = c.before == Before::users_removing_file ? users_own : users_own + "/inside";
            EXPECT_EQ(testing_support::read_host_file(kept), "kept");
            EXPECT_EQ(tree_of(installed("Program Files/Tiny")).size(), c.before == Before::users_removing_file ? 1u : 2u)
                << "only the user's own entry is left";
        } else {
            EXPECT_FALSE(fs::exists(installed("Program Files/Tiny")));
        }
        for (auto const* gone : {"Windows/SonbrixTodayPlugin.dll", "Windows/AppMgr/Tiny"})
            EXPECT_FALSE(fs::exists(installed(gone))) << gone;
        EXPECT_EQ(testing_support::read_host_file(outside), "the user's own");
    }
}

// The registry's hive of a root, as the device keeps it.
std::string hive_text(const std::string& device_folder, const char* root) {
    return testing_support::read_host_file(device_folder + "/registry/" + root + ".hive");
}

// An uninstall removes every value the install wrote, a key's default value too; one it
// cannot remove is named, and then none is removed.
TEST_F(PackageInstallerToolTest, AnUninstallRemovesEveryValueTheInstallWrote) {
    make_device();
    ToolRun const installing = install();
    ASSERT_EQ(installing.exit_code, 0) << installing.err;
    ASSERT_NE(hive_text(device_folder, "HKEY_CLASSES_ROOT").find("tinyfile"), std::string::npos);
    ToolRun const run = uninstall();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(hive_text(device_folder, "HKEY_CLASSES_ROOT").find("tinyfile"), std::string::npos);
    EXPECT_EQ(hive_text(device_folder, "HKEY_LOCAL_MACHINE").find("InstlDir"), std::string::npos);

    // The classes root cannot be changed (its lock cannot be taken); the other roots can.
    ASSERT_EQ(install().exit_code, 0);
    std::string const lock = device_folder + "/registry/HKEY_CLASSES_ROOT.lock";
    fs::remove(lock);
    fs::create_directory(lock);
    auto const before = tree_of(device_folder);
    ToolRun const refused = uninstall();
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err.rfind("install-package: cannot remove the default value of HKEY_CLASSES_ROOT\\.tiny (error ", 0), 0u)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(hive_text(device_folder, "HKEY_LOCAL_MACHINE").find("InstlDir"), std::string::npos) << "written back";
    // Every file as it was; the hive of the value written back may be laid out anew.
    auto after = tree_of(device_folder);
    auto expected = before;
    after.erase("registry/HKEY_LOCAL_MACHINE.hive");
    expected.erase("registry/HKEY_LOCAL_MACHINE.hive");
    EXPECT_EQ(after, expected);
    fs::remove(lock);
    ToolRun const again = uninstall();
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(hive_text(device_folder, "HKEY_CLASSES_ROOT").find("tinyfile"), std::string::npos);
}

// An update that cannot remove a file the new version no longer has says so and fails; the
// file stays listed, and the uninstall removes it once it can.
TEST_F(PackageInstallerToolTest, AnUpdateThatCannotRemoveADroppedFileSaysSo) {
    std::string old_version = testing_support::read_host_file(package + "/tiny.xml");
    old_version.replace(old_version.find("</Package>"), std::string::npos,
                        "  <File Source=\"tiny.lng\" Target=\"%InstallDir%\\old\\notes.txt\"/>\n</Package>\n");
    write_host_file(package + "/tiny-old.xml", old_version);
    ::chmod((package + "/tiny-old.xml").c_str(), 0644);
    make_device();
    ToolRun const installing = installer({"install", package + "/tiny-old.xml"});
    ASSERT_EQ(installing.exit_code, 0) << installing.err;
    set_writable(installed("Program Files/Tiny/old"), false);

    ToolRun const update = install();
    EXPECT_EQ(update.exit_code, 1);
    EXPECT_EQ(update.err, "install-package: installed Tiny, but cannot remove \\Program Files\\Tiny\\old\\notes.txt, which "
                          "the new version does not have: Permission denied; run the install again once it can be removed\n");
    EXPECT_TRUE(fs::exists(installed("Program Files/Tiny/old/notes.txt")));

    set_writable(installed("Program Files/Tiny/old"), true);
    ToolRun const run = uninstall();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(fs::exists(installed("Program Files/Tiny")));
}

// Every entry whose name says it was set aside, and the list of what was.
std::vector<std::string> set_aside_left(const std::string& folder) {
    std::vector<std::string> left;
    for (auto const& [path, described] : tree_of(folder)) {
        if (path.find(".removing") != std::string::npos || path.find("set-aside") != std::string::npos)
            left.push_back(path);
    }
    return left;
}

// An uninstall killed at any step, then an install and an uninstall: nothing that was set
// aside is left, the package is gone, and the user's own entry of a set-aside name is kept.
TEST_F(PackageInstallerToolTest, AnUninstallKilledAtAnyStepLeavesNothingSetAside) {
    as_other_user = false;  // followed step by step as this user
    std::vector<std::pair<std::string, std::string>> const environment{{"SONBRIX_DEVICE", device_folder}};
    for (int change = 1;; ++change) {
        SCOPED_TRACE("killed before change " + std::to_string(change));
        ASSERT_LT(change, 200) << "the uninstall never ends";
        fs::remove_all(device_folder);
        make_device();
        ToolRun const installing = install();
        ASSERT_EQ(installing.exit_code, 0) << installing.err;
        write_host_file(installed("Program Files/Tiny/tiny.lng.removing"), "the user's own");
        bool traced = false;
        bool const killed =
            tools_test::run_tool_killed_before_change(SONBRIX_INSTALL_PACKAGE, {"uninstall", "Tiny"}, environment, change, &traced);
        if (!traced) GTEST_SKIP() << "the tool cannot be followed step by step here";
        if (!killed) break;

        ToolRun const again = install();
        EXPECT_EQ(again.exit_code, 0) << again.err;
        ToolRun const run = uninstall();
        EXPECT_EQ(run.exit_code, 0) << run.err;
        auto left = set_aside_left(device_folder);
        EXPECT_EQ(left, std::vector<std::string>{"fs/Program Files/Tiny/tiny.lng.removing"});
        EXPECT_EQ(testing_support::read_host_file(installed("Program Files/Tiny/tiny.lng.removing")), "the user's own");
        for (auto const* gone : {"Program Files/Tiny/tiny.exe", "Program Files/Tiny/tiny.lng", "Windows/SonbrixTodayPlugin.dll",
                                 "Windows/AppMgr/Tiny"})
            EXPECT_FALSE(fs::exists(installed(gone))) << gone;
        if (HasFailure()) break;
    }
}

// An access list that lets another user (65534, or 65533 for a test run as 65534) write the
// folder, as `setfacl -m u:65534:rwx` does; false where the file system keeps none.
bool let_other_user_write(const std::string& folder) {
    std::uint32_t const stranger = testing_support::other_user_id - (::geteuid() == testing_support::other_user_id);
    std::string bytes;
    auto const put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
    };
    put(2, 4);  // the list's version
    // owner, the named user, the owning group, the mask, everyone else: tag, permissions, id
    std::uint32_t const entries[][3] = {{0x01, 07, 0xffffffff},
                                        {0x02, 07, stranger},
                                        {0x04, 0, 0xffffffff},
                                        {0x10, 07, 0xffffffff},
                                        {0x20, 0, 0xffffffff}};
    for (auto const& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return ::setxattr(folder.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

// A device whose run/ or registry/ another user may write is refused by the programs. The
// installer refuses it before it writes anything: on a new device and on one it installed in,
// for an install as for an uninstall.
TEST_F(PackageInstallerToolTest, ADeviceThatWillBeRefusedIsRefusedBeforeAnythingIsWritten) {
    as_other_user = false;  // the device is this user's own
    struct Case {
        const char* what;
        const char* folder;  // below the device folder
        bool by_access_list;  // else every user may write it
    } const cases[] = {
        {"run/ every user may write", "run", false},
        {"registry/ every user may write", "registry", false},
        {"run/windows every user may write", "run/windows", false},
        {"run/ another user may write through its access list", "run", true},
        {"registry/ another user may write through its access list", "registry", true},
        {"the program's folder every user may write", "fs/Program Files/Tiny", false},
        {"the program's folder another user may write through its access list", "fs/Program Files/Tiny", true},
        {"a folder on the way to the program every user may write", "fs/Program Files", false},
        {"the package's own folder every user may write", "fs/Windows/AppMgr/Tiny", false},
    };
    enum class Command { install_new, update, uninstall };
    for (Case const& c : cases) {
        for (Command const command : {Command::install_new, Command::update, Command::uninstall}) {
            SCOPED_TRACE(std::string(c.what) + (command == Command::install_new ? ", new device"
                                                : command == Command::update   ? ", update"
                                                                               : ", uninstall"));
            fs::remove_all(device_folder);
            make_device();
            if (command != Command::install_new) {
                ToolRun const installing = install();
                ASSERT_EQ(installing.exit_code, 0) << installing.err;
            }
            std::string const folder = device_folder + "/" + c.folder;
            fs::create_directories(folder);
            ::chmod((device_folder + "/run").c_str(), 0700);
            ::chmod(folder.c_str(), c.by_access_list ? 0700 : 0777);
            if (c.by_access_list && !let_other_user_write(folder)) {
                GTEST_SKIP() << "the file system keeps no access lists";
            }
            auto const before = tree_of(device_folder);

            ToolRun const run = command == Command::uninstall ? uninstall() : install();
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.err.rfind("sonbrix: the device folder " + folder + " may be written by ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(": refused"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
            EXPECT_EQ(tree_of(device_folder), before);
        }
    }
}

}  // namespace
