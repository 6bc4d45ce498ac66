// Who may write a folder besides its owner: its group and every user by the mode bits, or,
// when the folder has a POSIX access list, every user and group the list lets write (the
// named entries and the owning group's, each limited by the list's mask).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace platform::detail {

struct FolderWriters {
    bool every_user = false;
    std::vector<uid_t> users;    // named in the access list
    std::vector<gid_t> groups;   // the owning group (when it may write) and the named ones
    bool by_access_list = false;  // the users and groups come from an access list
};

// The writers of the folder held open (O_PATH will do) with that status; nullopt when it has
// an access list that cannot be read or is not one.
std::optional<FolderWriters> folder_writers(int folder, const struct stat& status);

// The writers that the folder's default access list gives what is made in it, as its access
// list would: nobody when it has none; nullopt when it cannot be read or is not one.
std::optional<FolderWriters> default_writers(int folder, const struct stat& status);

// The writers an access list in the file system's extended attribute form gives a folder of
// that status; nullopt when the bytes are not such a list.
std::optional<FolderWriters> writers_of_access_list(std::string_view bytes, const struct stat& status);

}  // namespace platform::detail
