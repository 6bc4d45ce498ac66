// The device folder belongs to one user. Another user who made the folder, or may write it,
// could plant links that make this user's processes overwrite their own files, or serve a
// screen that receives their windows: such a folder is refused before anything is touched,
// and nothing in the run and registry folders is written through a link. Another user may
// write what its group may, unless the group is the device's user's alone, and what its
// access list lets them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/mutex.h"
#include "platform/registry.h"
#include "platform/linux/kernel/group_members.h"
#include "platform/linux/screen/screen_client.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_server.h"
#include "tests/support/captured_errors.h"
#include "tests/support/child_work.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_host_file;
using testing_support::run_child_work;
using testing_support::write_host_file;

constexpr const char* precious = "the victim's own words\n";

// What the device's user does first: stores a setting, takes a named mutex, starts the screen.
void use_the_device() {
    BYTE const value[] = {1, 0, 0, 0};
    RegSetValueExW(HKEY_CURRENT_USER, u"Probe", 0, REG_DWORD, value, sizeof value);
    CreateMutexW(nullptr, FALSE, u"ProbeMutex");
    platform::screen::ensure_screen_server();
}

// What an installation does first: writes a program's file.
void write_a_file() {
    HANDLE const file = CreateFileW(u"\\Program Files\\a.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, "MZ", 2, &written, nullptr);
    CloseHandle(file);
}

// Links that lead to the victim's file from where the device's processes write.
void plant_links(const std::string& device, const std::string& victim) {
    fs::create_directories(device + "/registry");
    fs::create_directories(device + "/run/screen");
    fs::create_symlink(victim, device + "/registry/HKEY_CURRENT_USER.new");
    fs::create_symlink(victim, device + "/run/screen/server.lock");
}

enum class Foreign { device_folder, run_folder, registry_folder, file_folder, writable_by_all };

struct RefusedCase {
    const char* name;
    Foreign what;
    const char* use;  // the piece of work that uses the device
};

const char* subfolder_of(Foreign what) {
    switch (what) {
    case Foreign::run_folder: return "/run";
    case Foreign::registry_folder: return "/registry";
    default: return "/fs";
    }
}

class RefusedDeviceFolderTest : public testing_support::DeviceTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDeviceFolderTest, IsRefusedWithAMessageAndNothingIsWrittenThroughIt) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    std::string const victim = device.folder() + "/victim.txt";
    write_host_file(victim, precious);
    std::string const shared = device.folder() + "-shared";
    fs::remove_all(shared);
    Foreign const what = GetParam().what;
    if (what == Foreign::device_folder) {
        ::mkdir(shared.c_str(), 01777);
        ::chmod(shared.c_str(), 01777);
        std::string const theirs = shared + "/device";
        auto const made = run_child_work("file-steps", {"mkdir", theirs, "plant-links", theirs, victim}, true);
        ASSERT_EQ(made.exit_code, 0) << made.error_output;
    } else {
        std::string const ours = shared + "/device";
        fs::create_directories(ours);
        ::chmod(ours.c_str(), 0777);
        if (what != Foreign::writable_by_all) {
            std::string const sub = ours + subfolder_of(what);
            auto const made = run_child_work("file-steps", {"mkdir-open", sub}, true);
            ASSERT_EQ(made.exit_code, 0) << made.error_output;
            ::chmod(ours.c_str(), 0755);
        }
    }
    std::string const device_folder = shared + "/device";
    if (what != Foreign::device_folder) plant_links(device_folder, victim);

    testing_support::ScopedEnvironment on_shared("SONBRIX_DEVICE", device_folder.c_str());
    auto const used = run_child_work(GetParam().use);
    EXPECT_EQ(used.exit_code, 1);
    EXPECT_NE(used.error_output.find("refused"), std::string::npos) << used.error_output;
    EXPECT_NE(used.error_output.find(shared + "/device"), std::string::npos) << used.error_output;
    EXPECT_EQ(read_host_file(victim), precious);
    EXPECT_FALSE(fs::exists(device_folder + "/fs/Program Files/a.exe"));
    fs::remove_all(shared);
}

INSTANTIATE_TEST_SUITE_P(Owners, RefusedDeviceFolderTest,
                         testing::Values(RefusedCase{"MadeByAnotherUser", Foreign::device_folder, "use-the-device"},
                                         RefusedCase{"RunFolderOfAnotherUser", Foreign::run_folder, "use-the-device"},
                                         RefusedCase{"RegistryFolderOfAnotherUser", Foreign::registry_folder,
                                                     "use-the-device"},
                                         RefusedCase{"WritableByEveryUser", Foreign::writable_by_all, "use-the-device"},
                                         RefusedCase{"FilesInAFolderOfAnotherUser", Foreign::device_folder, "write-a-file"},
                                         RefusedCase{"FileFolderOfAnotherUser", Foreign::file_folder, "write-a-file"},
                                         RefusedCase{"FilesInAFolderWritableByEveryUser", Foreign::writable_by_all,
                                                     "write-a-file"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The way to the device folder: another user who can change a folder or a link on it can
// lead the device's processes into a folder of the victim's choosing.
struct WayCase {
    const char* name;
    // Lays out the way inside shared (a folder of ours) to the folder target; the device path.
    std::string (*lay_out)(const std::string& shared, const std::string& target);
    bool refused;
};

// Runs those steps of "file-steps" as the other user.
void as_other_user(const std::vector<std::string>& steps) {
    auto const done = run_child_work("file-steps", steps, true);
    ASSERT_EQ(done.exit_code, 0) << done.error_output;
}

std::string sticky_folder(const std::string& shared) {
    std::string const open = shared + "/tmp";
    ::mkdir(open.c_str(), 01777);
    ::chmod(open.c_str(), 01777);
    return open;
}

const WayCase way_cases[] = {
    {"LinkOfAnotherUserInASharedFolder",
     [](const std::string& shared, const std::string& target) {
         std::string const link = sticky_folder(shared) + "/dev";
         as_other_user({"symlink", target, link});
         return link;
     },
     true},
    {"LinkInAFolderOfAnotherUser",
     [](const std::string& shared, const std::string& target) {
         std::string const theirs = sticky_folder(shared) + "/theirs";
         as_other_user({"mkdir", theirs, "symlink", target, theirs + "/dev"});
         return theirs + "/dev";
     },
     true},
    {"FolderOfAnotherUserOnTheWay",
     [](const std::string& shared, const std::string& target) {
         std::string const theirs = sticky_folder(shared) + "/theirs";
         as_other_user({"mkdir", theirs});
         fs::rename(target, theirs + "/dev");
         return theirs + "/dev";
     },
     true},
    {"FolderWritableByEveryUserOnTheWay",
     [](const std::string& shared, const std::string& target) {
         std::string const open = shared + "/open";
         ::mkdir(open.c_str(), 0777);
         ::chmod(open.c_str(), 0777);
         fs::rename(target, open + "/dev");
         return open + "/dev";
     },
     true},
    {"OwnFolderInASharedStickyFolder",
     [](const std::string& shared, const std::string& target) {
         std::string const own = sticky_folder(shared) + "/own";
         ::mkdir(own.c_str(), 0755);
         fs::rename(target, own + "/dev");
         return own + "/dev";
     },
     false},
    {"OwnLinkToOwnFolder",
     [](const std::string& shared, const std::string& target) {
         std::string const link = shared + "/dev";
         fs::create_directory_symlink(target, link);
         return link;
     },
     false},
    {"MissingFoldersBehindALinkOfAnotherUser",
     [](const std::string& shared, const std::string& target) {
         std::string const link = sticky_folder(shared) + "/dev";
         as_other_user({"symlink", target, link});
         return link + "/sub/dev2";
     },
     true},
};

// Every entry below the folder, links not followed.
std::set<std::string> entries_below(const std::string& folder) {
    std::set<std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) entries.insert(entry.path().string());
    return entries;
}

class DeviceFolderWayTest : public testing_support::DeviceTest, public testing::WithParamInterface<WayCase> {};

TEST_P(DeviceFolderWayTest, AWayThatAnotherUserCanChangeIsRefused) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    std::string const shared = device.folder() + "-way";
    fs::remove_all(shared);
    ::mkdir(shared.c_str(), 0755);
    // A folder of ours, as a device folder should be: the other user must not lead us into it.
    std::string const ours = shared + "/ours";
    ::mkdir(ours.c_str(), 0700);
    std::string const device_path = GetParam().lay_out(shared, ours);
    std::string const written = device_path + "/fs/Program Files/a.exe";
    auto const entries_before = entries_below(shared);

    testing_support::ScopedEnvironment on_the_way("SONBRIX_DEVICE", device_path.c_str());
    auto const used = run_child_work("write-a-file");
    if (GetParam().refused) {
        EXPECT_EQ(used.exit_code, 1);
        EXPECT_NE(used.error_output.find("refused"), std::string::npos) << used.error_output;
        EXPECT_NE(used.error_output.find(device_path), std::string::npos) << used.error_output;
        EXPECT_FALSE(fs::exists(written)) << "written through the way";
        EXPECT_EQ(entries_below(shared), entries_before) << "made on a refused way";
    } else {
        EXPECT_EQ(used.exit_code, 0) << used.error_output;
        EXPECT_EQ(read_host_file(written), "MZ");
    }
    fs::remove_all(shared);
}

INSTANTIATE_TEST_SUITE_P(Ways, DeviceFolderWayTest, testing::ValuesIn(way_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using platform::detail::GroupEntry;
using platform::detail::UserEntry;

// User and group databases of a test's own, for the groups a test cannot add to the host.
class UserDatabaseFixture : public platform::detail::UserDatabase {
public:
    UserDatabaseFixture(std::vector<GroupEntry> groups, std::vector<UserEntry> users, bool users_readable = true)
        : groups_(std::move(groups)), users_(std::move(users)), users_readable_(users_readable) {}

    std::optional<std::vector<GroupEntry>> groups_with_id(gid_t id) const override {
        std::vector<GroupEntry> found;
        for (auto const& group : groups_)
            if (group.id == id) found.push_back(group);
        if (found.empty()) return std::nullopt;
        return found;
    }
    std::optional<std::vector<UserEntry>> users_of_primary_group(gid_t id) const override {
        if (!users_readable_) return std::nullopt;
        std::vector<UserEntry> found;
        for (auto const& user : users_)
            if (user.group == id) found.push_back(user);
        return found;
    }
    std::optional<UserEntry> user_named(const std::string& name) const override {
        for (auto const& user : users_)
            if (user.name == name) return user;
        return std::nullopt;
    }
    std::optional<UserEntry> user_with_id(uid_t id) const override {
        for (auto const& user : users_)
            if (user.id == id) return user;
        return std::nullopt;
    }

private:
    std::vector<GroupEntry> groups_;
    std::vector<UserEntry> users_;
    bool users_readable_;
};

// Reads the databases given for a scope (the host's when nullptr), and the host's again after.
class ChosenUserDatabase {
public:
    explicit ChosenUserDatabase(const platform::detail::UserDatabase* database)
        : previous_(platform::detail::use_user_database(database)) {}
    ~ChosenUserDatabase() { platform::detail::use_user_database(previous_); }
    ChosenUserDatabase(const ChosenUserDatabase&) = delete;
    ChosenUserDatabase& operator=(const ChosenUserDatabase&) = delete;

private:
    const platform::detail::UserDatabase* previous_;
};

// Who belongs to a group, for alice (1000), whose private group is 1000.
struct MembershipCase {
    const char* name;
    gid_t group;
    bool users_readable;
    bool alone;
};

const MembershipCase membership_cases[] = {
    {"HerPrimaryGroupWithNoOneElse", 1000, true, true},
    {"AGroupListingHerAlone", 2000, true, true},
    {"AGroupListingAnotherUserToo", 2001, true, false},
    {"AGroupListingHerThatIsAnotherUsersPrimaryGroup", 3000, true, false},
    {"AGroupListingANameNoUserHas", 4000, true, false},
    {"AGroupWithoutMembers", 5000, true, false},
    {"AnotherUsersPrivateGroup", 1001, true, false},
    {"AGroupTheDatabaseLacks", 6000, true, false},
    {"AGroupListedAgainWithAnotherUser", 7000, true, false},
    {"AGroupListedAgainWithHerAlone", 7001, true, true},
    {"HerPrimaryGroupWhenTheUsersCannotBeReadWhole", 1000, false, false},
};

class GroupOfTheUserAloneTest : public testing::TestWithParam<MembershipCase> {};

TEST_P(GroupOfTheUserAloneTest, OnlyAGroupNoOtherUserBelongsToIsHers) {
    UserDatabaseFixture const database({{1000, {}, "alice"},
                                        {1001, {}, "bob"},
                                        {2000, {"alice"}, "hers"},
                                        {2001, {"alice", "bob"}, "theirs"},
                                        {3000, {"alice"}, "carols"},
                                        {4000, {"alice", "nobody-here"}, "strangers"},
                                        {5000, {}, "empty"},
                                        {7000, {"alice"}, "hers-again"},
                                        {7000, {"bob"}, "bobs-too"},
                                        {7001, {}, "alone"},
                                        {7001, {"alice"}, "alone-again"}},
                                       {{"alice", 1000, 1000}, {"bob", 1001, 1001}, {"carol", 1002, 3000}},
                                       GetParam().users_readable);
    ChosenUserDatabase const chosen(&database);
    EXPECT_EQ(platform::detail::group_is_users_alone(GetParam().group, 1000), GetParam().alone);
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupOfTheUserAloneTest, testing::ValuesIn(membership_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The group of another user's (nogroup, which the other user has) and a private group of
// the device's user (the superuser here) alone, as the test's own databases tell.
constexpr gid_t their_group = testing_support::other_user_id;
constexpr gid_t private_group = 4242;

UserDatabaseFixture const private_group_database({{0, {}, "root"}, {their_group, {}, "theirs"}, {private_group, {"root"}, "own"}},
                                                 {{"root", 0, 0}, {"nobody", testing_support::other_user_id, their_group}});

constexpr const char* their_words = "the other user's program";

// A program file of the other user's, planted in a file folder of theirs where they can.
void plant_program(const std::string& file_folder) {
    ::mkdir(file_folder.c_str(), 0755);
    ::mkdir((file_folder + "/Program Files").c_str(), 0755);
    int const file = ::open((file_folder + "/Program Files/a.exe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    if (file < 0) return;
    (void)!::write(file, their_words, std::strlen(their_words));
    ::close(file);
}

// The program file as the device's process reads it.
std::string read_the_program_file() {
    HANDLE const file = CreateFileW(u"\\Program Files\\a.exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    char buffer[64];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

// A folder with its owner, group and mode (set after it is made, whatever the umask).
std::string folder_of(const std::string& path, gid_t group, mode_t mode) {
    ::mkdir(path.c_str(), 0700);
    (void)!::chown(path.c_str(), 0, group);
    ::chmod(path.c_str(), mode);
    return path;
}

// An entry of a POSIX access list as the file system keeps it (acl(5)).
struct AccessEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

enum AccessTag : std::uint16_t {
    owner_entry = 0x01,
    user_entry = 0x02,
    owning_group_entry = 0x04,
    group_entry = 0x08,
    mask_entry = 0x10,
    other_entry = 0x20,
};
constexpr std::uint32_t no_id = 0xffffffff;

// Gives the folder an access list (the access one, or the default one that folders made in it
// inherit); false where the file system keeps none.
bool set_access_list(const std::string& folder, const std::vector<AccessEntry>& entries,
                     const char* which = "system.posix_acl_access") {
    std::string bytes;
    auto const put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
    };
    put(2, 4);
    for (auto const& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return ::setxattr(folder.c_str(), which, bytes.data(), bytes.size(), 0) == 0;
}

// What `setfacl -m u:65534:rwx` (or g:...) gives a folder of that mode: the entry, and a mask
// that lets it write, the group's mode bits showing the mask (drwxrwx---).
std::vector<AccessEntry> access_list_with(AccessEntry extra, mode_t mode, std::uint16_t mask_permissions = 07) {
    std::vector<AccessEntry> entries{{owner_entry, static_cast<std::uint16_t>(mode >> 6 & 07), no_id},
                                     extra,
                                     {owning_group_entry, static_cast<std::uint16_t>(mode >> 3 & 07), no_id},
                                     {mask_entry, mask_permissions, no_id},
                                     {other_entry, static_cast<std::uint16_t>(mode & 07), no_id}};
    // The file system takes a list only in the order of its tags.
    std::sort(entries.begin(), entries.end(), [](auto const& a, auto const& b) { return a.tag < b.tag; });
    return entries;
}

// A folder of the superuser's with that mode and access list; "" where the file system keeps
// no access lists.
std::string folder_listing(const std::string& path, mode_t mode, const std::vector<AccessEntry>& entries,
                           const char* which = "system.posix_acl_access") {
    folder_of(path, 0, mode);
    return set_access_list(path, entries, which) ? path : "";
}

constexpr AccessEntry their_user_entry{user_entry, 07, testing_support::other_user_id};
constexpr AccessEntry their_group_entry{group_entry, 07, their_group};

// A group-writable folder on the way to the device, or the device folder or its file folder
// so (by its mode bits or its access list): a member of its group, or a user the list names,
// moves the device's files aside and puts their own in place while a process of the device
// runs, which would then take their program for its own.
struct GroupWayCase {
    const char* name;
    // Makes the folders in shared (the superuser's); the device path, "" when the file
    // system cannot hold them.
    std::string (*lay_out)(const std::string& shared);
    // What the other user, a member of their_group, does to the device of that path: a step
    // of "file-steps".
    const char* move;
    bool private_group_known;
    bool refused;
    // Who the refusal names as the other writers; their group by its host name when nullptr.
    const char* told = nullptr;
    // A line the host's group database gains for the run (in a private mount namespace).
    const char* group_line = nullptr;
};

void move_the_file_folder(const std::string& device) {
    ::rename((device + "/fs").c_str(), (device + "/fs-aside").c_str());
    plant_program(device + "/fs");
}

void move_the_device_folder(const std::string& device) {
    ::rename(device.c_str(), (device + "-aside").c_str());
    ::mkdir(device.c_str(), 0755);
    plant_program(device + "/fs");
}

void move_the_program_folder(const std::string& device) {
    ::rename((device + "/fs/Program Files").c_str(), (device + "/fs/aside").c_str());
    plant_program(device + "/fs");
}

// A folder under which the superuser's new folders inherit an entry for the other user.
std::string way_with_default_entry(const std::string& shared) {
    std::string const way = folder_of(shared + "/way", 0, 0755);
    if (!set_access_list(way, access_list_with(their_user_entry, 0755), "system.posix_acl_default")) return "";
    return way + "/dev";
}

const GroupWayCase group_way_cases[] = {
    {"DeviceFolderItsGroupMayWrite",
     [](const std::string& shared) { return folder_of(shared + "/dev", their_group, 0770); }, "move-the-file-folder",
     false, true},
    {"FolderItsGroupMayWriteOnTheWay",
     [](const std::string& shared) {
         return folder_of(folder_of(shared + "/way", their_group, 0775) + "/dev", 0, 0700);
     },
     "move-the-device-folder", false, true},
    {"FileFolderItsGroupMayWrite",
     [](const std::string& shared) {
         std::string const device = folder_of(shared + "/dev", 0, 0755);
         folder_of(device + "/fs", their_group, 0770);
         return device;
     },
     "move-the-program-folder", false, true},
    {"StickyFolderItsGroupMayWriteOnTheWay",
     [](const std::string& shared) {
         return folder_of(folder_of(shared + "/way", their_group, 01775) + "/dev", 0, 0700);
     },
     "move-the-device-folder", false, false},
    {"FolderOfTheUsersPrivateGroupOnTheWay",
     [](const std::string& shared) {
         return folder_of(folder_of(shared + "/way", private_group, 0775) + "/dev", 0, 0700);
     },
     "move-the-device-folder", true, false},
    {"DeviceFolderOfTheUsersPrivateGroup",
     [](const std::string& shared) { return folder_of(shared + "/dev", private_group, 0770); }, "move-the-file-folder",
     true, false},
    {"DeviceFolderWithAnAccessEntryForAnotherUser",
     [](const std::string& shared) {
         return folder_listing(shared + "/dev", 0700, access_list_with(their_user_entry, 0700));
     },
     "move-the-file-folder", false, true, "user 65534 through its access list"},
    {"DeviceFolderWithAnAccessEntryForASharedGroup",
     [](const std::string& shared) {
         return folder_listing(shared + "/dev", 0700, access_list_with(their_group_entry, 0700));
     },
     "move-the-file-folder", false, true},
    {"FileFolderWithAnAccessEntryForAnotherUser",
     [](const std::string& shared) {
         std::string const device = folder_of(shared + "/dev", 0, 0755);
         if (folder_listing(device + "/fs", 0700, access_list_with(their_user_entry, 0700)).empty()) return std::string();
         return device;
     },
     "move-the-program-folder", false, true, "user 65534 through its access list"},
    {"FolderWithAnAccessEntryForAnotherUserOnTheWay",
     [](const std::string& shared) {
         std::string const way = folder_listing(shared + "/way", 0755, access_list_with(their_user_entry, 0755));
         return way.empty() ? way : folder_of(way + "/dev", 0, 0700);
     },
     "move-the-device-folder", false, true, "user 65534 may write through its access list"},
    {"FolderWithAnAccessEntryForASharedGroupOnTheWay",
     [](const std::string& shared) {
         std::string const way = folder_listing(shared + "/way", 0755, access_list_with(their_group_entry, 0755));
         return way.empty() ? way : folder_of(way + "/dev", 0, 0700);
     },
     "move-the-device-folder", false, true},
    {"DeviceFolderMadeUnderADefaultAccessEntryForAnotherUser",
     [](const std::string& shared) {
         std::string const device = way_with_default_entry(shared);
         if (!device.empty()) ::mkdir(device.c_str(), 0777);  // as mkdir(1) makes it
         return device;
     },
     "move-the-file-folder", false, true, "user 65534 through its access list"},
    // The device's own folders are made 0700: an entry they inherit is masked to nothing.
    {"DeviceFolderTheProgramMakesUnderADefaultAccessEntryForAnotherUser", way_with_default_entry,
     "move-the-file-folder", false, false},
    {"DeviceFolderWithAnAccessEntryMaskedToReading",
     [](const std::string& shared) {
         return folder_listing(shared + "/dev", 0750, access_list_with(their_user_entry, 0750, 05));
     },
     "move-the-file-folder", false, false},
    {"DeviceFolderWithAnAccessEntryForTheUsersPrivateGroup",
     [](const std::string& shared) {
         return folder_listing(shared + "/dev", 0700, access_list_with({group_entry, 07, private_group}, 0700));
     },
     "move-the-file-folder", true, false},
    {"DeviceFolderOfAGroupListedAgainWithAnotherMember",
     [](const std::string& shared) { return folder_of(shared + "/dev", 0, 0770); }, "move-the-file-folder", false, true,
     "the members of group root (0)", "alias0:x:0:nobody"},
    {"DeviceFolderOfAGroupListedAgainWithTheUserAlone",
     [](const std::string& shared) { return folder_of(shared + "/dev", 0, 0770); }, "move-the-file-folder", false, false,
     nullptr, "alias0:x:0:root"},
};

// How a refusal names the other user's group: by its name on this host and its id.
std::string their_group_told() {
    struct group const* entry = ::getgrgid(their_group);
    std::string const id = std::to_string(their_group);
    return "the members of group " + (entry ? std::string(entry->gr_name) + " (" + id + ")" : id);
}

constexpr int cannot_bind = 77;

// Shows this process (in a mount namespace of its own) the group database in that file.
void bind_group_file(const std::string& file) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(file.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
        ::_exit(cannot_bind);
}

class GroupWritableWayTest : public testing_support::DeviceTest, public testing::WithParamInterface<GroupWayCase> {};

TEST_P(GroupWritableWayTest, AFolderAnotherMemberOfItsGroupMayWriteIsRefused) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    std::string const shared = device.folder() + "-group";
    fs::remove_all(shared);
    ::mkdir(shared.c_str(), 0755);
    ChosenUserDatabase const chosen(GetParam().private_group_known ? &private_group_database : nullptr);
    std::string const device_path = GetParam().lay_out(shared);
    if (device_path.empty()) {
        fs::remove_all(shared);
        GTEST_SKIP() << "the file system here keeps no access lists";
    }
    auto const move = GetParam().move;
    std::string const group_file = device.folder() + "/group";
    if (GetParam().group_line)
        write_host_file(group_file, read_host_file("/etc/group") + GetParam().group_line + "\n");

    testing_support::ScopedEnvironment on_the_way("SONBRIX_DEVICE", device_path.c_str());
    // A process of the device that runs on (as the start screen's host does) writes its
    // program, the other user acts meanwhile, and the process then reads the program back.
    auto const used = run_child_work("write-and-read-back", {move, device_path,
                                                             GetParam().private_group_known ? "private-group" : "",
                                                             GetParam().group_line ? group_file : ""});
    fs::remove_all(shared);
    if (used.exit_code == cannot_bind) GTEST_SKIP() << "cannot bind a group file in a mount namespace of its own";
    if (GetParam().refused) {
        EXPECT_EQ(used.exit_code, 1) << "3: took the other user's program";
        EXPECT_NE(used.error_output.find("refused"), std::string::npos) << used.error_output;
        EXPECT_NE(used.error_output.find(device_path), std::string::npos) << used.error_output;
        std::string const told = GetParam().told ? GetParam().told : their_group_told();
        EXPECT_NE(used.error_output.find(told), std::string::npos) << used.error_output;
        EXPECT_NE(used.error_output.find("not group-writable"), std::string::npos) << used.error_output;
    } else {
        EXPECT_EQ(used.exit_code, 0) << used.error_output;
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupWritableWayTest, testing::ValuesIn(group_way_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ids of the other users and groups (named entries) in a file's or folder's list of that
// attribute; none where it has no such list.
std::vector<std::uint32_t> named_entries(const std::string& path, const char* which) {
    std::string bytes(4096, '\0');
    ssize_t const size = ::lgetxattr(path.c_str(), which, bytes.data(), bytes.size());
    auto const number = [&bytes](ssize_t at, int size) {
        std::uint32_t value = 0;
        for (int i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    std::vector<std::uint32_t> ids;
    for (ssize_t at = 4; at + 8 <= size; at += 8)
        if (auto const tag = number(at, 2); tag == user_entry || tag == group_entry) ids.push_back(number(at + 4, 4));
    return ids;
}

// What a device's process makes first: its files (the special folders and a program's file),
// a folder of the user's, a setting, a named mutex.
void make_the_devices_folders() {
    write_a_file();
    CreateDirectoryW(u"\\My Documents\\Recordings", nullptr);
    BYTE const value[] = {1, 0, 0, 0};
    RegSetValueExW(HKEY_CURRENT_USER, u"Probe", 0, REG_DWORD, value, sizeof value);
    CreateMutexW(nullptr, FALSE, u"ProbeMutex");
}

// What the tests' other processes do, each in a process of its own (the device's
// SONBRIX_DEVICE is in their environment).
testing_support::ChildWork const using_the_device{"use-the-device", [](const std::vector<std::string>&) {
    use_the_device();
    return 0;
}};
testing_support::ChildWork const writing_a_file{"write-a-file", [](const std::vector<std::string>&) {
    write_a_file();
    return 0;
}};
testing_support::ChildWork const making_the_devices_folders{"make-the-devices-folders",
                                                            [](const std::vector<std::string>&) {
                                                                make_the_devices_folders();
                                                                return 0;
                                                            }};

// Steps on host paths, in order, each a word and its paths: "mkdir <folder>" (0755),
// "mkdir-open <folder>" (0777), "symlink <target> <link>", "plant-links <device> <victim>",
// "create <file>" (exit code 1 when it cannot be made), "move-the-file-folder <device>",
// "move-the-device-folder <device>", "move-the-program-folder <device>".
testing_support::ChildWork const file_steps{"file-steps", [](const std::vector<std::string>& steps) {
    for (std::size_t at = 0; at < steps.size();) {
        std::string const& step = steps[at];
        auto const path = [&](std::size_t n) { return at + n < steps.size() ? steps[at + n] : std::string(); };
        if (step == "mkdir" || step == "mkdir-open") {
            ::mkdir(path(1).c_str(), step == "mkdir" ? 0755 : 0777);
            at += 2;
        } else if (step == "symlink") {
            ::symlink(path(1).c_str(), path(2).c_str());
            at += 3;
        } else if (step == "plant-links") {
            plant_links(path(1), path(2));
            at += 3;
        } else if (step == "create") {
            int const file = ::open(path(1).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            if (file < 0) return 1;
            ::close(file);
            at += 2;
        } else if (step == "move-the-file-folder") {
            move_the_file_folder(path(1));
            at += 2;
        } else if (step == "move-the-device-folder") {
            move_the_device_folder(path(1));
            at += 2;
        } else if (step == "move-the-program-folder") {
            move_the_program_folder(path(1));
            at += 2;
        } else {
            return 2;
        }
    }
    return 0;
}};

// A process of the device that runs on: <move step> <device> <"private-group" or ""> <group
// file or "">. With the group file as the host's group database (in a mount namespace of its
// own) and the test's databases when the private group is known, it writes its program, the
// other user makes the move meanwhile, and it reads the program back: exit code 0 when it
// reads its own, 3 when it reads the other user's, 4 otherwise, 1 when refused.
testing_support::ChildWork const writing_and_reading_back{
    "write-and-read-back", [](const std::vector<std::string>& arguments) {
        if (arguments.size() != 4) return 2;
        if (!arguments[3].empty()) bind_group_file(arguments[3]);
        ChosenUserDatabase const chosen(arguments[2] == "private-group" ? &private_group_database : nullptr);
        write_a_file();
        run_child_work("file-steps", {arguments[0], arguments[1]}, true);
        std::string const read = read_the_program_file();
        return read == "MZ" ? 0 : read == their_words ? 3 : 4;
    }};

class InheritedAccessTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
        fs::remove_all(shared);
        ::mkdir(shared.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(shared); }
    std::string const shared = device.folder() + "-inherit";
};

// A device made under a folder whose default list gives another user every right: the folders
// the programs make drop what they inherit, so that none made later carries the entry, and
// the device stays closed to that user once its owner opens it to its group.
TEST_F(InheritedAccessTest, NoFolderOrFileMadeInTheDeviceCarriesAnotherUsersEntry) {
    std::string const device_path = way_with_default_entry(shared);
    if (device_path.empty()) GTEST_SKIP() << "the file system here keeps no access lists";
    testing_support::ScopedEnvironment on_the_way("SONBRIX_DEVICE", device_path.c_str());
    auto const made = run_child_work("make-the-devices-folders");
    ASSERT_EQ(made.exit_code, 0) << made.error_output;
    ASSERT_TRUE(fs::exists(device_path + "/fs/My Documents/Recordings"));

    std::vector<std::string> entries{device_path};
    for (auto const& entry : entries_below(device_path)) entries.push_back(entry);
    for (auto const& entry : entries) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(named_entries(entry, "system.posix_acl_access"), std::vector<std::uint32_t>{});
        EXPECT_EQ(named_entries(entry, "system.posix_acl_default"), std::vector<std::uint32_t>{});
    }

    ::chmod(device_path.c_str(), 0750);
    ::chmod((device_path + "/fs").c_str(), 0750);
    std::string const planted = device_path + "/fs/My Documents/planted";
    auto const plant = run_child_work("file-steps", {"create", planted}, true);
    EXPECT_EQ(plant.exit_code, 1) << "the other user wrote into My Documents";
    EXPECT_FALSE(fs::exists(planted));
    auto const used_again = run_child_work("make-the-devices-folders");
    EXPECT_EQ(used_again.exit_code, 0) << used_again.error_output;
}

// A device made before its folders dropped what they inherit: one of its own folders hands
// another user write access to what is made in it through its default list, which the
// programs refuse (with the remedy); a default entry masked to reading is accepted.
struct InheritedCase {
    const char* name;
    const char* folder;  // the device's folder that carries the list, "" for the device folder
    std::uint16_t default_mask;
    bool refused;
};

constexpr InheritedCase inherited_cases[] = {
    {"DeviceFolder", "", 07, true},
    {"FileFolder", "/fs", 07, true},
    {"RegistryFolder", "/registry", 07, true},
    {"RunFolder", "/run", 07, true},
    {"FileFolderMaskedToReading", "/fs", 05, false},
};

class InheritedDefaultListTest : public InheritedAccessTest, public testing::WithParamInterface<InheritedCase> {};

TEST_P(InheritedDefaultListTest, ADeviceWhoseFolderHandsAnotherUserWriteIsRefused) {
    std::string const device_path = folder_of(shared + "/dev", 0, 0700);
    std::string const carrier = device_path + GetParam().folder;
    ::mkdir(carrier.c_str(), 0700);
    // As a folder made 0700 inherits them: the access entry masked to nothing, the default
    // list whole.
    if (!set_access_list(carrier, access_list_with(their_user_entry, 0700, 0)) ||
        !set_access_list(carrier, access_list_with(their_user_entry, 0755, GetParam().default_mask),
                         "system.posix_acl_default"))
        GTEST_SKIP() << "the file system here keeps no access lists";
    testing_support::ScopedEnvironment on_device("SONBRIX_DEVICE", device_path.c_str());
    auto const used = run_child_work("make-the-devices-folders");
    if (!GetParam().refused) {
        EXPECT_EQ(used.exit_code, 0) << used.error_output;
        return;
    }
    EXPECT_EQ(used.exit_code, 1);
    EXPECT_NE(used.error_output.find("sonbrix: the device folder " + carrier +
                                     " lets user 65534 write what is made in it, through its default access list: "
                                     "refused; remove the access lists its folders inherited (setfacl -R -b"),
              std::string::npos)
        << used.error_output;
}

INSTANTIATE_TEST_SUITE_P(Lists, InheritedDefaultListTest, testing::ValuesIn(inherited_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class OwnDeviceFolderTest : public testing_support::DeviceTest {};

// A link left in the user's own folders (by an earlier user of a folder now taken back, say)
// is never followed: the registry replaces it by its new file, the screen's lock refuses it.
TEST_F(OwnDeviceFolderTest, LinksInItsFoldersAreNotWrittenThrough) {
    std::string const victim = device.folder() + "/victim.txt";
    write_host_file(victim, precious);
    plant_links(device.folder(), victim);

    BYTE const value[] = {7, 0, 0, 0};
    EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"Probe", 0, REG_DWORD, value, sizeof value), ERROR_SUCCESS);
    platform::screen::ensure_screen_server();

    EXPECT_EQ(read_host_file(victim), precious);
    DWORD stored = 0;
    DWORD size = sizeof stored;
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"Probe", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, 7u);
}

TEST_F(OwnDeviceFolderTest, ANewDeviceFolderIsTheUsersAlone) {
    std::string const fresh = device.folder() + "/missing/new-device";
    testing_support::ScopedEnvironment on_fresh("SONBRIX_DEVICE", fresh.c_str());
    BYTE const value[] = {1, 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"Probe", 0, REG_DWORD, value, sizeof value), ERROR_SUCCESS);
    for (auto const& folder : {device.folder() + "/missing", fresh, fresh + "/registry"}) {
        struct stat status;
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
}

// A screen served by another user would receive the windows' pixels and could send input:
// the program asks who serves it before it sends anything.
TEST_F(OwnDeviceFolderTest, AScreenServedByAnotherUserGetsNothing) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    std::string const path = platform::screen::screen_socket_path();
    int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The stranger listens (the peer's credentials are taken then) and counts what it receives.
    pid_t const stranger = ::fork();
    if (stranger == 0) {
        if (::setgid(testing_support::other_user_id) != 0 || ::setuid(testing_support::other_user_id) != 0) ::_exit(125);
        if (::listen(listener, 4) != 0) ::_exit(126);
        ::write(ready[1], "r", 1);
        int const link = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        ssize_t received = 0;
        for (ssize_t n; (n = ::read(link, buffer, sizeof buffer)) > 0;) received += n;
        ::_exit(received > 100 ? 100 : static_cast<int>(received));
    }
    ::close(listener);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    platform::screen::ScreenClient client;
    testing_support::CapturedErrors errors(device.folder() + "/errors.txt");
    EXPECT_FALSE(client.connect());
    errors.restore();
    // The socket is named as the user knows it, not by the way this process reaches it.
    EXPECT_NE(errors.text().find("the screen at " + device.folder() + "/run/screen/socket is served by another user"),
              std::string::npos)
        << errors.text();

    int status = 0;
    ::waitpid(stranger, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bytes the stranger received";
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
