#include "platform/linux/kernel/group_members.h"

#include <grp.h>
#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform::detail {
namespace {

// Calls a reentrant database lookup with a buffer that grows until the entry fits.
template <typename Entry, typename Lookup>
Entry* look_up_entry(Entry& entry, std::vector<char>& buffer, Lookup lookup) {
    Entry* found = nullptr;
    int error;
    while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    return error == 0 ? found : nullptr;
}

UserEntry user_entry_of(const passwd& entry) { return UserEntry{entry.pw_name, entry.pw_uid, entry.pw_gid}; }

class HostUserDatabase final : public UserDatabase {
public:
    std::optional<GroupEntry> group_with_id(gid_t id) const override {
        group entry;
        std::vector<char> buffer(4096);
        group const* found = look_up_entry(entry, buffer, [id](group* to, char* at, std::size_t size, group** result) {
            return ::getgrgid_r(id, to, at, size, result);
        });
        if (!found) return std::nullopt;
        GroupEntry result{found->gr_gid, {}};
        for (char** member = found->gr_mem; member && *member; ++member) result.members.emplace_back(*member);
        return result;
    }

    std::optional<std::vector<UserEntry>> users_of_primary_group(gid_t id) const override {
        static std::mutex enumeration;  // the host's list of users has one reading position
        std::lock_guard guard(enumeration);
        ::setpwent();
        std::vector<UserEntry> users;
        std::vector<char> buffer(4096);
        passwd entry;
        int error = 0;
        for (passwd* found = nullptr;;) {
            error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
            if (error == ERANGE && buffer.size() < (1u << 24)) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            if (error != 0 || !found) break;
            if (found->pw_gid == id) users.push_back(user_entry_of(*found));
        }
        ::endpwent();
        if (error != ENOENT) return std::nullopt;  // not read to its end
        return users;
    }

    std::optional<UserEntry> user_named(const std::string& name) const override {
        passwd entry;
        std::vector<char> buffer(4096);
        auto const by_name = [&](passwd* to, char* at, std::size_t size, passwd** result) {
            return ::getpwnam_r(name.c_str(), to, at, size, result);
        };
        passwd const* found = look_up_entry(entry, buffer, by_name);
        if (!found) return std::nullopt;
        return user_entry_of(*found);
    }

    std::optional<UserEntry> user_with_id(uid_t id) const override {
        passwd entry;
        std::vector<char> buffer(4096);
        auto const by_id = [id](passwd* to, char* at, std::size_t size, passwd** result) {
            return ::getpwuid_r(id, to, at, size, result);
        };
        passwd const* found = look_up_entry(entry, buffer, by_id);
        if (!found) return std::nullopt;
        return user_entry_of(*found);
    }
};

std::atomic<const UserDatabase*> chosen_database{nullptr};

const UserDatabase& user_database() {
    static HostUserDatabase const host;
    const UserDatabase* const chosen = chosen_database.load();
    return chosen ? *chosen : host;
}

}  // namespace

bool group_is_users_alone(gid_t group, uid_t user) {
    UserDatabase const& database = user_database();
    auto const entry = database.group_with_id(group);
    auto const by_primary_group = database.users_of_primary_group(group);
    if (!entry || !by_primary_group) return false;
    auto const own = database.user_with_id(user);
    bool belongs = own && own->group == group;
    for (auto const& other : *by_primary_group) {
        if (other.id != user) return false;
        belongs = true;
    }
    for (auto const& name : entry->members) {
        auto const listed = database.user_named(name);
        if (!listed || listed->id != user) return false;
        belongs = true;
    }
    return belongs;
}

const UserDatabase* use_user_database(const UserDatabase* database) { return chosen_database.exchange(database); }

}  // namespace platform::detail
