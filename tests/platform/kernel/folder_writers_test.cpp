// Who a folder's POSIX access list lets write, from the bytes the file system keeps: every
// named entry and the owning group's are limited by the mask, the other users' entry is not,
// and bytes that are not such a list are told apart (the folder is then refused).
#include "platform/linux/kernel/folder_writers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::detail::writers_of_access_list;

// One entry in its stored form: a 2-byte tag, 2-byte permission bits and a 4-byte id, 8 bytes in
// all, written by list_bytes in that order.
struct ListEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

// The id these tests store in entries that name nobody: the owner, the owning group, the mask and
// the other users.
constexpr std::uint32_t unnamed = 0xffffffff;
constexpr std::uint16_t owner_tag = 0x01, user_tag = 0x02, owning_group_tag = 0x04, group_tag = 0x08,
                        mask_tag = 0x10, other_tag = 0x20;

// Builds the stored form: a 4-byte version, 2 by default, then each entry, every field least
// significant byte first. For example, the value 2 written with size 4 gives the bytes 02 00 00
// 00, and a three-entry list is 4 + 3 * 8 = 28 bytes long.
std::string list_bytes(const std::vector<ListEntry>& entries, std::uint32_t version = 2) {
    std::string bytes;
    auto const put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
    };
    put(version, 4);
    for (auto const& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// One parameterised case: the list, then the users and groups writers_of_access_list must name,
// compared as vectors so their order counts, and whether every user may write.
struct ListCase {
    const char* name;
    std::vector<ListEntry> entries;
    std::vector<uid_t> users;
    std::vector<gid_t> groups;  // the owning group is 100
    bool every_user;
};

// The write bit is 2. In NamedUserMaskedToReading the named user's 7 is cut by the mask 5 to no
// write, so nobody is named. In OwningGroupWithoutAMask the owning group's 2 stands unmasked, so
// group 100 is named. In OtherUsersEntryIsNotMasked the other users' 7 passes the mask 5, so
// every_user is true.
const ListCase list_cases[] = {
    {"NamedUserThatMayWrite",
     {{owner_tag, 7, unnamed}, {user_tag, 7, 65534}, {owning_group_tag, 0, unnamed}, {mask_tag, 7, unnamed}, {other_tag, 0, unnamed}},
     {65534},
     {},
     false},
    {"NamedUserMaskedToReading",
     {{owner_tag, 7, unnamed}, {user_tag, 7, 65534}, {owning_group_tag, 5, unnamed}, {mask_tag, 5, unnamed}, {other_tag, 5, unnamed}},
     {},
     {},
     false},
    {"NamedGroupAndOwningGroupThatMayWrite",
     {{owner_tag, 7, unnamed}, {owning_group_tag, 7, unnamed}, {group_tag, 3, 200}, {mask_tag, 7, unnamed}, {other_tag, 0, unnamed}},
     {},
     {100, 200},
     false},
    {"OwningGroupWithoutAMask", {{owner_tag, 7, unnamed}, {owning_group_tag, 2, unnamed}, {other_tag, 0, unnamed}}, {}, {100}, false},
    {"OtherUsersEntryIsNotMasked",
     {{owner_tag, 7, unnamed}, {user_tag, 5, 65534}, {owning_group_tag, 5, unnamed}, {mask_tag, 5, unnamed}, {other_tag, 7, unnamed}},
     {},
     {},
     true},
};

class AccessListWritersTest : public testing::TestWithParam<ListCase> {};

TEST_P(AccessListWritersTest, NamesEveryUserAndGroupThatMayWrite) {
    // Only st_gid is set, to 100, the group the owning-group entry stands for in the expected
    // results.
    struct stat status {};
    status.st_gid = 100;
    auto const writers = writers_of_access_list(list_bytes(GetParam().entries), status);
    ASSERT_TRUE(writers);
    EXPECT_TRUE(writers->by_access_list);
    EXPECT_EQ(writers->users, GetParam().users);
    EXPECT_EQ(writers->groups, GetParam().groups);
    EXPECT_EQ(writers->every_user, GetParam().every_user);
}

INSTANTIATE_TEST_SUITE_P(Lists, AccessListWritersTest, testing::ValuesIn(list_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AccessListBytesTest, BytesThatAreNoListAreToldApart) {
    struct stat const status {};
    std::string const whole = list_bytes({{owner_tag, 7, unnamed}, {owning_group_tag, 5, unnamed}, {other_tag, 5, unnamed}});
    EXPECT_TRUE(writers_of_access_list(whole, status));
    // Dropping 3 bytes of the 28 leaves 24 after the version, no longer a multiple of 8, so the
    // last entry is partial.
    EXPECT_FALSE(writers_of_access_list(whole.substr(0, whole.size() - 3), status)) << "cut short";
    EXPECT_FALSE(writers_of_access_list("", status)) << "empty";
    EXPECT_FALSE(writers_of_access_list(list_bytes({{owner_tag, 7, unnamed}}, 1), status)) << "another version";
    // 0x40 is none of the tags defined above.
    EXPECT_FALSE(writers_of_access_list(list_bytes({{owner_tag, 7, unnamed}, {0x40, 7, 1}}), status)) << "an unknown tag";
}

}  // namespace
