/*
 * Tests the package installer on a test device. The fixture writes a small package in two
 * versions, with its manifest, into a package folder, reads it with read_manifest and hands it to
 * install_package. The tests then check files on the host side, and registry values through
 * helpers that never create keys. Install, uninstall, reinstall over an earlier version, a
 * refusing setup library, writes that fail part way and malformed manifests are covered. The
 * failure cases compare a snapshot of the whole device tree before and after. The last tests run
 * the install-package tool in its own process, as a user would.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/registry.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "tests/support/test_device.h"
#include "tools/package_installer/install_log.h"
#include "tools/package_installer/package_installer.h"

namespace {

using testing_support::host_file_exists;
using testing_support::read_host_file;
using testing_support::write_host_file;

// The package's own key holds both packaged values and the user's TodaySkin; the item key below is
// the start-screen item the manifest writes its DLL value into.
const char16_t* const xelo_key = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\APPS\\XELO Sonbrix";
const char16_t* const item_key = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Sonbrix";

// Opens the key read-only and closes it at once, so checking for a key never creates it;
// split_registry_path hands back the root through its second argument and returns the rest as the
// subkey.
bool key_exists(const std::u16string& path) {
    HKEY root = nullptr;
    std::u16string const subkey = os::split_registry_path(path, root);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The text, or "(none)"; reads without making the key.
std::string value_text(const std::u16string& key_path, const std::u16string& name) {
    if (!key_exists(key_path)) return "(none)";
    std::u16string text;
    if (!os::read_registry_string(key_path, name, text)) return "(none)";
    return std::string(text.begin(), text.end());  // the tests use ASCII only
}

long long value_number(const std::u16string& key_path, const std::u16string& name) {
    if (!key_exists(key_path)) return -1;
    // The read's result is not checked: the number starts at all ones, so unless the read stores
    // another value the function reports -1, and a stored 0xFFFFFFFF is reported as -1 too.
    DWORD number = 0xFFFFFFFF;
    os::read_registry_dword(key_path, name, number);
    return number == 0xFFFFFFFF ? -1 : static_cast<long long>(number);
}

class PackageInstallerTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        platform::host_path(u"\\");  // makes the device's folders
        // The setup library is copied in as setup.dll, the name the manifests give in their Setup
        // attribute; copy_file without options throws if the file is already there.
        std::filesystem::create_directories(package_folder());
        std::filesystem::copy_file(SONBRIX_SETUP_LIBRARY, package_folder() + "/setup.dll");
    }

    std::string package_folder() const { return device.folder() + "/package"; }

    // A package in version 1 or 2: version 2 changes the program and drops the help file.
    installer::Manifest package(int version) {
        // The program's bytes carry the version, so a later read tells which install is in place,
        // "program 1" or "program 2"; help.htm is written for both versions, but only the version
        // 1 manifest lists it.
        write_host_file(package_folder() + "/Sonbrix.exe", "program " + std::to_string(version));
        write_host_file(package_folder() + "/help.htm", "help");
        write_host_file(package_folder() + "/plugin.dll", "plug-in");
        write_host_file(package_folder() + "/Default.skin", "skin");
        // The targets use %InstallDir%, %windows% and %program_files%; the tests expect these to
        // come out on the device as \Program Files\Sonbrix and \Windows.
        std::string manifest = R"(<Package Name="Sonbrix" InstallDir="%program_files%\Sonbrix" Setup="setup.dll">
  <File Source="Sonbrix.exe" Target="%InstallDir%\Sonbrix.exe"/>
  <File Source="Default.skin" Target="%InstallDir%\skins\Default\Default.skin"/>
  <File Source="plugin.dll" Target="%windows%\SonbrixTodayPlugin.dll"/>
  <Value Key="HKEY_LOCAL_MACHINE\SOFTWARE\APPS\XELO Sonbrix" Name="InstlDir" String="%InstallDir%"/>
  <Value Key="HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Today\Items\Sonbrix" Name="DLL" String="%windows%\SonbrixTodayPlugin.dll"/>
)";
        // Only version 1 carries the help file and the Version number, so installing 2 over 1 must
        // remove both.
        if (version == 1) {
            manifest += R"(  <File Source="help.htm" Target="%windows%\XeloSonbrix_help.htm"/>
  <Value Key="HKEY_LOCAL_MACHINE\SOFTWARE\APPS\XELO Sonbrix" Name="Version" Dword="1"/>
)";
        }
        manifest += "</Package>\n";
        write_host_file(package_folder() + "/sonbrix.xml", manifest);
        std::string error;
        // Sources are looked up in the package folder given as the second argument.
        auto read = installer::read_manifest(package_folder() + "/sonbrix.xml", package_folder(), error);
        // A failed read is reported, but the test goes on with the empty Manifest that value_or
        // gives.
        EXPECT_TRUE(read) << error;
        return read.value_or(installer::Manifest{});
    }

    void install(int version) {
        std::string error;
        // The package and its manifest are written and read anew on each call, so the package
        // folder always matches the version asked for.
        EXPECT_TRUE(installer::install_package(package(version), error)) << error;
    }

    // What the user has made of the installed program: settings, a recording, a Today skin,
    // an association and a button binding.
    void use_the_program() {
        // The settings file sits inside the install folder and TodaySkin inside the package's own
        // key, so removal has to go by what was installed rather than by folder or key.
        write_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.xml"), "<Settings Volume=\"3\"/>");
        write_host_file(device.host_path("My Documents/rec.wav"), "RIFF");
        os::write_registry_string(xelo_key, u"TodaySkin", u"\\Windows\\Today Classic.skin");
        os::write_registry_string(u"HKEY_CLASSES_ROOT\\.mp3", u"", u"SonbrixFile");
        os::write_registry_string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys\\40C1", u"",
                                  u"\\Program Files\\Sonbrix\\Sonbrix.exe");
    }

    void expect_the_users_own_kept() {
        EXPECT_EQ(read_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.xml")), "<Settings Volume=\"3\"/>");
        EXPECT_EQ(read_host_file(device.host_path("My Documents/rec.wav")), "RIFF");
        EXPECT_EQ(value_text(xelo_key, u"TodaySkin"), "\\Windows\\Today Classic.skin");
        EXPECT_EQ(value_text(u"HKEY_CLASSES_ROOT\\.mp3", u""), "SonbrixFile");
        EXPECT_EQ(value_text(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys\\40C1", u""),
                  "\\Program Files\\Sonbrix\\Sonbrix.exe");
    }
};

// Enabled is not in the manifest, so a value of 1 shows that the installer sets it for the item;
// no file with the .installing suffix may be left beside the program.
TEST_F(PackageInstallerTest, InstallPutsTheFilesValuesAndItemInPlace) {
    install(1);
    EXPECT_EQ(read_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.exe")), "program 1");
    EXPECT_EQ(read_host_file(device.host_path("Program Files/Sonbrix/skins/Default/Default.skin")), "skin");
    EXPECT_EQ(read_host_file(device.host_path("Windows/SonbrixTodayPlugin.dll")), "plug-in");
    EXPECT_EQ(value_text(xelo_key, u"InstlDir"), "\\Program Files\\Sonbrix");
    EXPECT_EQ(value_text(item_key, u"DLL"), "\\Windows\\SonbrixTodayPlugin.dll");
    EXPECT_EQ(value_number(item_key, u"Enabled"), 1);
    EXPECT_TRUE(host_file_exists(device.host_path("Windows/AppMgr/Sonbrix/install.log")));
    EXPECT_FALSE(host_file_exists(device.host_path("Program Files/Sonbrix/Sonbrix.exe.installing")));
}

// Version 1 put the help file in \Windows and wrote Version, so their absence after uninstall
// shows that entries outside the install folder go too.
TEST_F(PackageInstallerTest, UninstallRemovesWhatItListsAndKeepsTheUsersOwn) {
    install(1);
    use_the_program();
    std::string error;
    ASSERT_TRUE(installer::uninstall_package(u"Sonbrix", error)) << error;

    for (auto const* file : {"Program Files/Sonbrix/Sonbrix.exe", "Program Files/Sonbrix/skins",
                             "Windows/SonbrixTodayPlugin.dll", "Windows/XeloSonbrix_help.htm", "Windows/AppMgr/Sonbrix"}) {
        EXPECT_FALSE(host_file_exists(device.host_path(file))) << file;
    }
    EXPECT_EQ(value_text(xelo_key, u"InstlDir"), "(none)");
    EXPECT_EQ(value_number(xelo_key, u"Version"), -1);
    // The whole item key goes, not only its DLL value.
    EXPECT_FALSE(key_exists(item_key));
    expect_the_users_own_kept();
    // With the log gone, a second uninstall finds nothing and fails with this exact message.
    EXPECT_FALSE(installer::uninstall_package(u"Sonbrix", error));
    EXPECT_EQ(error, "the package Sonbrix is not installed");
}

TEST_F(PackageInstallerTest, ReinstallReplacesThePackageAndKeepsTheUsersOwn) {
    install(1);
    use_the_program();
    install(2);
    EXPECT_EQ(read_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.exe")), "program 2");
    EXPECT_FALSE(host_file_exists(device.host_path("Windows/XeloSonbrix_help.htm")));  // not packaged
    // Version 2 lists no Version value, yet it is gone: whatever the old install held and the new
    // one does not is removed.
    EXPECT_EQ(value_number(xelo_key, u"Version"), -1);
    // Enabled, which the installer sets, survives the replacement.
    EXPECT_EQ(value_number(item_key, u"Enabled"), 1);
    expect_the_users_own_kept();

    // The new log is the one an uninstall follows.
    std::string error;
    ASSERT_TRUE(installer::uninstall_package(u"Sonbrix", error)) << error;
    EXPECT_FALSE(host_file_exists(device.host_path("Program Files/Sonbrix/Sonbrix.exe")));
    expect_the_users_own_kept();
}

TEST_F(PackageInstallerTest, ACancellingSetupLeavesTheDeviceAsItWas) {
    auto manifest = package(1);
    std::filesystem::copy_file(SONBRIX_REFUSING_SETUP_LIBRARY, package_folder() + "/refusing.dll");
    // The refusing library is swapped in after the manifest is read, so the manifest checks pass
    // and only the setup's answer fails the install.
    manifest.setup_library = package_folder() + "/refusing.dll";
    std::string error;
    EXPECT_FALSE(installer::install_package(manifest, error));
    EXPECT_EQ(error, "the package's setup cancelled the installation");
    // Neither the install folder nor the AppMgr folder may be left behind, not even empty.
    EXPECT_FALSE(host_file_exists(device.host_path("Program Files/Sonbrix")));
    EXPECT_FALSE(host_file_exists(device.host_path("Windows/AppMgr/Sonbrix/install.log")));
    EXPECT_FALSE(host_file_exists(device.host_path("Windows/AppMgr")));
    EXPECT_FALSE(key_exists(xelo_key));
}

// Every file and folder below the device's root, with each file's bytes.
std::map<std::string, std::string> device_contents(const testing_support::TestDevice& device) {
    std::map<std::string, std::string> contents;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(device.fs())) {
        // Keys are relative to the device root so that two snapshots compare path by path; folders
        // hold the marker "(folder)" instead of bytes, so a folder that takes a file's name counts
        // as a change.
        std::string const below_root = std::filesystem::relative(entry.path(), device.fs()).string();
        contents[below_root] = entry.is_directory() ? "(folder)" : read_host_file(entry.path().string());
    }
    return contents;
}

// The paths whose presence or bytes differ.
std::vector<std::string> changed_paths(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after) {
    // The first loop finds paths removed or altered, the second finds paths added. For example,
    // before {a: x} and after {a: y, b: z} give [a, b], and equal maps give an empty list.
    std::vector<std::string> changed;
    for (auto const& [path, bytes] : before) {
        auto const found = after.find(path);
        if (found == after.end() || found->second != bytes) changed.push_back(path);
    }
    for (auto const& [path, bytes] : after) {
        if (!before.count(path)) changed.push_back(path);
    }
    return changed;
}

TEST_F(PackageInstallerTest, AFileThatCannotBeWrittenFailsTheInstallAndLeavesTheDeviceAsItWas) {
    // There are two ways to make one file unwritable, each tried over a previous install and on a
    // fresh device.
    struct Case {
        const char* name;
        bool installed_before;
        bool folder_in_place_of_help;  // else no room for the program
    };
    Case const cases[] = {
        {"reinstall, full device", true, false},
        {"reinstall, a folder where the help goes", true, true},
        {"fresh install, full device", false, false},
        {"fresh install, a folder where the help goes", false, true},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty device: the tree, the write-budget file and the item key
        // go, and host_path remakes the folders. RegDeleteKeyW's result is not checked, so an
        // absent key is fine.
        std::filesystem::remove_all(device.fs());
        std::filesystem::remove(device.folder() + "/write-budget");
        platform::host_path(u"\\");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Today\\Items\\Sonbrix");
        if (row.installed_before) install(1);
        // Rebuilding the version 1 package rewrites Sonbrix.exe, so the oversized program below
        // has to be written after it.
        auto manifest = package(1);
        // The new package's setup library is another one than the installed (this one would
        // refuse, but a failed install never gets as far as asking it).
        std::filesystem::copy_file(SONBRIX_REFUSING_SETUP_LIBRARY, package_folder() + "/new-setup.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        manifest.setup_library = package_folder() + "/new-setup.dll";
        if (row.folder_in_place_of_help) {
            // After a previous install the help file is there; a folder of the same name in its
            // place makes its target unwritable.
            std::filesystem::remove(device.host_path("Windows/XeloSonbrix_help.htm"));
            std::filesystem::create_directories(device.host_path("Windows/XeloSonbrix_help.htm"));
        } else {
            // A 5000-byte program against a 4000-byte budget on \Program Files makes the program's
            // write fail.
            write_host_file(package_folder() + "/Sonbrix.exe", std::string(5000, 'p'));
            std::filesystem::create_directories(device.host_path("Program Files"));
            device.set_write_budget("\\Program Files", 4000);
        }
        // The snapshot is taken after all the preparation, so only what the failed install does
        // shows up as a change.
        auto const before = device_contents(device);

        std::string error;
        EXPECT_FALSE(installer::install_package(manifest, error));
        // The error has to name the one target that could not be written.
        char const* const unwritten = row.folder_in_place_of_help ? "\\Windows\\XeloSonbrix_help.htm"
                                                                   : "\\Program Files\\Sonbrix\\Sonbrix.exe";
        EXPECT_NE(error.find(unwritten), std::string::npos) << error;
        EXPECT_EQ(changed_paths(before, device_contents(device)), std::vector<std::string>{});
        if (row.installed_before) {
            EXPECT_EQ(value_number(item_key, u"Enabled"), 1) << "the start-screen item stays";
            // The previous installation still works: its own setup removes it.
            std::string const uninstall = std::string(SONBRIX_INSTALL_PACKAGE) + " uninstall Sonbrix >/dev/null";
            EXPECT_EQ(std::system(uninstall.c_str()), 0);
            EXPECT_FALSE(host_file_exists(device.host_path("Program Files/Sonbrix/Sonbrix.exe")));
        } else {
            EXPECT_FALSE(key_exists(item_key)) << "no start-screen item for a program that is not there";
        }
    }
}

// The uninstall runs in a process of its own: this one still has the package's setup loaded.
TEST_F(PackageInstallerTest, AnUninstallTheSetupRefusesKeepsTheProgram) {
    install(1);
    // Uninstall uses the installed copy of the setup library under AppMgr, so replacing that copy
    // with the refusing library makes the uninstall refuse.
    std::string const library = device.host_path("Windows/AppMgr/Sonbrix/setup.dll");
    std::filesystem::remove(library);
    std::filesystem::copy_file(SONBRIX_REFUSING_SETUP_LIBRARY, library);
    std::string const uninstall = std::string(SONBRIX_INSTALL_PACKAGE) + " uninstall Sonbrix 2>/dev/null";
    // std::system returns the POSIX wait status, so 256 means the tool exited with status 1.
    EXPECT_EQ(std::system(uninstall.c_str()), 256);
    EXPECT_TRUE(host_file_exists(device.host_path("Program Files/Sonbrix/Sonbrix.exe")));
    EXPECT_TRUE(host_file_exists(device.host_path("Windows/AppMgr/Sonbrix/install.log")));
}

// error_start is only a prefix of the expected message, so the rest of each message is left free.
struct BadManifest {
    const char* name;
    const char* text;
    const char* error_start;
};

// An Optional source that is a folder is still an error, unlike an absent optional source, which
// the test after this table shows being left out.
BadManifest const bad_manifests[] = {
    {"not XML", "<Package", "cannot read the manifest"},
    {"no name", R"(<Package InstallDir="\P" Setup="setup.dll"/>)", "the manifest names no usable package"},
    {"name with a separator", R"(<Package Name="..\x" InstallDir="\P" Setup="setup.dll"/>)",
     "the manifest names no usable package"},
    {"folder not on the device", R"(<Package Name="S" InstallDir="P" Setup="setup.dll"/>)",
     "the manifest's InstallDir is not a device path"},
    {"missing setup library", R"(<Package Name="S" InstallDir="\P" Setup="none.dll"/>)",
     "cannot read the setup library"},
    {"missing source", R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><File Source="none" Target="\a"/></Package>)",
     "cannot read the file"},
    {"source is a folder", R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><File Source="." Target="\a"/></Package>)",
     "cannot read the file"},
    {"optional source that is a folder",
     R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><File Source="." Target="\a" Optional="yes"/></Package>)",
     "cannot read the file"},
    {"target not on the device",
     R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><File Source="setup.dll" Target="a"/></Package>)",
     "the target of"},
    {"unknown root", R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><Value Key="HKLM\x" Name="n" Dword="1"/></Package>)",
     "the key HKLM\\x is under no known root"},
    {"value without data",
     R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><Value Key="HKEY_USERS\x" Name="n"/></Package>)",
     "the value n has neither"},
    {"number that is no number",
     R"(<Package Name="S" InstallDir="\P" Setup="setup.dll"><Value Key="HKEY_USERS\x" Name="n" Dword="4x"/></Package>)",
     "the value n has neither"},
};

TEST_F(PackageInstallerTest, ABadManifestIsRefusedWithItsReason) {
    for (auto const& row : bad_manifests) {
        SCOPED_TRACE(row.name);
        write_host_file(package_folder() + "/bad.xml", row.text);
        std::string error;
        EXPECT_FALSE(installer::read_manifest(package_folder() + "/bad.xml", package_folder(), error));
        // rfind from position 0 can match only at the start, which makes this a starts-with check.
        EXPECT_EQ(error.rfind(row.error_start, 0), 0u) << error;
    }
}

TEST_F(PackageInstallerTest, AnOptionalFileThatIsNotBuiltIsLeftOut) {
    write_host_file(package_folder() + "/built.dll", "built");
    write_host_file(package_folder() + "/parts.xml", R"(<Package Name="S" InstallDir="\P" Setup="setup.dll">
  <File Source="absent.exe" Target="%InstallDir%\absent.exe" Optional="yes"/>
  <File Source="built.dll" Target="%InstallDir%\built.dll" Optional="yes"/>
</Package>)");
    std::string error;
    auto const manifest = installer::read_manifest(package_folder() + "/parts.xml", package_folder(), error);
    ASSERT_TRUE(manifest) << error;
    // The absent optional file is dropped from the list rather than failing the read.
    ASSERT_EQ(manifest->files.size(), 1u);
    // The target comes back with %InstallDir% already expanded to \P, the package's InstallDir.
    EXPECT_EQ(manifest->files[0].target, u"\\P\\built.dll");
}

// The tool as a user runs it, with the project's own manifest over the build folder.
TEST_F(PackageInstallerTest, TheToolInstallsAndRemovesTheProjectsPackage) {
    std::string const tool = SONBRIX_INSTALL_PACKAGE;
    // The macros are string literals, so the adjacent literals join into one command when
    // compiled.
    std::string const install = tool + " install " SONBRIX_PACKAGE_MANIFEST " " SONBRIX_BUILD_DIR " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    EXPECT_EQ(value_text(xelo_key, u"InstlDir"), "\\Program Files\\Sonbrix");
    EXPECT_EQ(value_text(item_key, u"DLL"), "\\Windows\\SonbrixTodayPlugin.dll");
    // Type is checked here as well, though the fixture's own package never writes it.
    EXPECT_EQ(value_number(item_key, u"Type"), 4);
    EXPECT_EQ(value_number(item_key, u"Enabled"), 1);
    ASSERT_EQ(std::system(install.c_str()), 0);  // an update over itself

    EXPECT_EQ(std::system((tool + " uninstall Sonbrix >/dev/null").c_str()), 0);
    EXPECT_FALSE(key_exists(item_key));
    EXPECT_EQ(value_text(xelo_key, u"InstlDir"), "(none)");
    // After the first uninstall the package is gone, so a second one must exit non-zero.
    EXPECT_NE(std::system((tool + " uninstall Sonbrix 2>/dev/null").c_str()), 0);
}

}  // namespace
