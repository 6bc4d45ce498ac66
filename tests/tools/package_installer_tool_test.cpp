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
// written, the uninstall removes it. A file that is gone already is no failure, and files an
// interrupted uninstall left set aside are put back and removed with the rest.
TEST_F(PackageInstallerToolTest, AnUninstallThatCannotRemoveEverythingRemovesNothing) {
    struct Case {
        const char* what;
        const char* read_only;  // below the device folder; nullptr: none
        const char* said;       // the line on standard error; nullptr: it succeeds
        const char* moved;      // a file moved before the uninstall, below the root
        const char* moved_to;   // its new name below the root, nullptr: it is removed
    } const cases[] = {
        {"the whole device read-only", "", "cannot remove \\Program Files\\Tiny\\tiny.exe: Permission denied; nothing was removed",
         nullptr, nullptr},
        {"its Windows folder read-only", "fs/Windows",
         "cannot remove \\Windows\\SonbrixTodayPlugin.dll: Permission denied; nothing was removed", nullptr, nullptr},
        {"its registry read-only", "registry", "cannot remove the registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\APPS\\Tiny\\InstlDir",
         nullptr, nullptr},
        {"a file of the package removed already", nullptr, nullptr, "Program Files/Tiny/tiny.lng", nullptr},
        {"a file set aside by an interrupted uninstall", nullptr, nullptr, "Program Files/Tiny/tiny.exe",
         "Program Files/Tiny/tiny.exe.removing"},
        {"the setup library set aside by an interrupted uninstall", nullptr, nullptr, "Windows/AppMgr/Tiny/setup.dll",
         "Windows/AppMgr/Tiny/setup.dll.removing"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device_folder);
        make_device();
        ToolRun const installing = install();
        ASSERT_EQ(installing.exit_code, 0) << installing.err;
        ASSERT_TRUE(fs::exists(installed("Program Files/Tiny/tiny.exe")));
        if (c.moved && c.moved_to) fs::rename(installed(c.moved), installed(c.moved_to));
        else if (c.moved) fs::remove(installed(c.moved));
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
        for (auto const* gone : {"Program Files/Tiny", "Windows/SonbrixTodayPlugin.dll", "Windows/AppMgr/Tiny"})
            EXPECT_FALSE(fs::exists(installed(gone))) << gone;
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
