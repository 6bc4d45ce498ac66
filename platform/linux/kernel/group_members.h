// Who besides a user may write a folder through its group. A folder its group may write is
// another user's to change as soon as the group has a member other than the user; a private
// group of the user alone (as hosts with umask 002 give every user) is the user's own. The
// host's user and group databases tell who belongs to a group.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

struct GroupEntry {
    gid_t id = 0;
    std::vector<std::string> members;  // the users' names the entry lists
    std::string name;
};

struct UserEntry {
    std::string name;
    uid_t id = 0;
    gid_t group = 0;  // the user's primary group
};

// The user and group databases, as far as who belongs to a group goes. Each answer is
// nullopt when the database has no such entry or cannot be read.
class UserDatabase {
public:
    virtual ~UserDatabase() = default;
    // Every entry with that id: a group database may list one id on several lines (under
    // other names), and a user listed on any of them gets the group.
    virtual std::optional<std::vector<GroupEntry>> groups_with_id(gid_t id) const = 0;
    // Every user whose primary group it is.
    virtual std::optional<std::vector<UserEntry>> users_of_primary_group(gid_t id) const = 0;
    virtual std::optional<UserEntry> user_named(const std::string& name) const = 0;
    virtual std::optional<UserEntry> user_with_id(uid_t id) const = 0;
};

// Whether the user belongs to the group and no other user does, neither listed in it nor by
// its primary group. A group the databases cannot tell about counts as shared.
bool group_is_users_alone(gid_t group, uid_t user);

// The group as a message names it: its name and id ("users (100)"), or its id alone.
std::string group_in_words(gid_t group);

// The databases the decisions read from now on: the host's when nullptr. Returns the one
// read before. For tests, which cannot add users to the host.
const UserDatabase* use_user_database(const UserDatabase* database);

}  // namespace platform::detail
