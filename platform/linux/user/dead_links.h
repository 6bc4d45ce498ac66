// What processes that died left in the folder of window links (inside the Linux back end
// only; window_link_socket.h): a link named by a process id that nobody listens at any more,
// a "<pid>.new" that a process was making when it died, and what a sweeper that died had set
// aside. A process that asks for the device's windows finds them and removes them, so
// that a link a live process has just put under such a name is never the one removed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::detail {

// A name of the folder and the file found under it.
struct FoundLink {
    std::string name;
    pid_t pid = 0;
    ino_t inode = 0;
};

struct FolderOfLinks {
    std::vector<FoundLink> links;       // "<pid>": a process's link (this process's left out)
    std::vector<FoundLink> half_made;   // "<pid>.new": the link a process was making
    std::vector<std::string> set_aside; // what sweepers set aside while they judged it
};

// The folder's entries by kind; folders under such names are left out.
FolderOfLinks read_folder_of_links(const std::string& folder);

// Removes the link found under the name, whose process did not answer, unless it is no
// longer that file or someone listens at it now.
void remove_dead_link(const std::string& folder, const FoundLink& dead);

// Removes the half-made links of processes that no longer run, and what sweepers that no
// longer run set aside (a live link among it goes back under its name).
void sweep_leftovers(const std::string& folder, const FolderOfLinks& found);

// For tests: called with the name just before a link found dead is taken away (nothing
// when empty).
void set_dead_link_removal_hook(std::function<void(const std::string& name)> hook);

}  // namespace platform::detail
