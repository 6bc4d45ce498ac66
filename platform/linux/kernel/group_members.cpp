/*
 * Decides whether a group is one user's alone, reading the host's user and group databases through
 * the reentrant C library calls, or a replacement chosen with use_user_database. The host reader
 * looks a group up by id and also scans the whole group list, because one id may sit on several
 * lines. Each scan holds a function-local mutex, since enumeration has a single shared position.
 * group_is_users_alone combines three answers: the group's entries, the users whose primary group
 * it is, and the id of each listed member.
 */
#include "platform/linux/kernel/group_members.h"

#include <grp.h>
#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace platform::detail {
namespace {

// Calls a reentrant database lookup with a buffer that grows until the entry fits.
template <typename Entry, typename Lookup>
Entry* look_up_entry(Entry& entry, std::vector<char>& buffer, Lookup lookup) {
    Entry* found = nullptr;
    int error;
    // On ERANGE the buffer doubles until it reaches 1 << 24 bytes, which is twelve doublings from
    // 4096. Any other error, or no entry at all, gives nullptr.
    while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    return error == 0 ? found : nullptr;
}

UserEntry user_entry_of(const passwd& entry) { return UserEntry{entry.pw_name, entry.pw_uid, entry.pw_gid}; }

GroupEntry group_entry_of(const group& entry) {
    GroupEntry result{entry.gr_gid, {}, entry.gr_name ? entry.gr_name : ""};
    // gr_mem is a null-terminated array that may itself be null.
    for (char** member = entry.gr_mem; member && *member; ++member) result.members.emplace_back(*member);
    return result;
}

// Reads every entry of a host database from its start (setpwent, getpwent_r, endpwent or the
// group database's), the buffer growing as an entry needs; false when not read to its end.
template <typename Entry, typename Next, typename Take>
bool read_every_entry(void (*rewind)(), Next next, void (*close)(), Take take) {
    rewind();
    std::vector<char> buffer(4096);
    Entry entry;
    int error = 0;
    for (Entry* found = nullptr;;) {
        error = next(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A still-too-small buffer at the cap, any other error, or a null result ends the loop.
        if (error != 0 || !found) break;
        take(*found);
    }
    close();
    // Only ENOENT, the end-of-list result of getgrent_r and getpwent_r, counts as a full read.
    return error == ENOENT;
}

class HostUserDatabase final : public UserDatabase {
public:
    std::optional<std::vector<GroupEntry>> groups_with_id(gid_t id) const override {
        std::vector<GroupEntry> entries;
        group entry;
        std::vector<char> buffer(4096);
        // The entry a lookup by id gives (its source may list no entries), then every listed
        // entry that carries the id: an entry found both ways counts twice, which changes nothing.
        group const* found = look_up_entry(entry, buffer, [id](group* to, char* at, std::size_t size, group** result) {
            return ::getgrgid_r(id, to, at, size, result);
        });
        if (found) entries.push_back(group_entry_of(*found));
        static std::mutex enumeration;  // the host's list of groups has one reading position
        std::lock_guard guard(enumeration);
        bool const whole = read_every_entry<group>(::setgrent, ::getgrent_r, ::endgrent, [&](const group& line) {
            if (line.gr_gid == id) entries.push_back(group_entry_of(line));
        });
        // No entry with that id is reported like an unreadable database, so the group counts as
        // shared.
        if (!whole || entries.empty()) return std::nullopt;
        return entries;
    }

    std::optional<std::vector<UserEntry>> users_of_primary_group(gid_t id) const override {
        static std::mutex enumeration;  // the host's list of users has one reading position
        std::lock_guard guard(enumeration);
        std::vector<UserEntry> users;
        bool const whole = read_every_entry<passwd>(::setpwent, ::getpwent_r, ::endpwent, [&](const passwd& user) {
            if (user.pw_gid == id) users.push_back(user_entry_of(user));
        });
        // An empty list is a valid answer: no user has the group as primary.
        if (!whole) return std::nullopt;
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

// The pointer is atomic and is read on every decision, so a swap takes effect on the next call.
// The caller must keep the chosen database alive while it is in use.
std::atomic<const UserDatabase*> chosen_database{nullptr};

const UserDatabase& user_database() {
    static HostUserDatabase const host;
    const UserDatabase* const chosen = chosen_database.load();
    return chosen ? *chosen : host;
}

}  // namespace

// Example: the user's primary group is 1000, no other user has it as primary, and no entry lists
// members; the first check sets belongs, so the result is true. A second user with primary group
// 1000 makes it false.
bool group_is_users_alone(gid_t group, uid_t user) {
    UserDatabase const& database = user_database();
    auto const entries = database.groups_with_id(group);
    auto const by_primary_group = database.users_of_primary_group(group);
    if (!entries || !by_primary_group) return false;
    auto const own = database.user_with_id(user);
    bool belongs = own && own->group == group;
    for (auto const& other : *by_primary_group) {
        // Any other user whose primary group it is makes the group shared.
        if (other.id != user) return false;
        belongs = true;
    }
    for (auto const& entry : *entries) {
        for (auto const& name : entry.members) {
            auto const listed = database.user_named(name);
            // A listed name the database cannot resolve counts as another user.
            if (!listed || listed->id != user) return false;
            belongs = true;
        }
    }
    return belongs;
}

std::string group_in_words(gid_t group) {
    auto const entries = user_database().groups_with_id(group);
    std::string const id = std::to_string(group);
    // front() is reached only for a non-empty result, since groups_with_id gives nullopt when it
    // finds no entry.
    if (!entries || entries->front().name.empty()) return id;
    return entries->front().name + " (" + id + ")";
}

// The previous choice is returned so that a test can put it back.
const UserDatabase* use_user_database(const UserDatabase* database) { return chosen_database.exchange(database); }

}  // namespace platform::detail
