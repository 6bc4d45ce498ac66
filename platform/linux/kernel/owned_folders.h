// The device's shared folders (inside the Linux back end only). The device folder, its run/,
// registry/ and wakeup/ decide what every process of the device does and writes; another
// user who could plant a link or a file there could make this user's processes overwrite
// their files or talk to a stranger. So they are used only when they belong to this user
// and no other user may write them, and when no other user can change the way to them
// either: no folder on the way belongs to another user (the superuser aside) or may be
// written by another user without being sticky, and no link on the way is another user's.
// Another user may write what every user may, and what its group may unless that group is
// this user's alone (group_members.h), and so for a user or group a folder's access list
// lets write (folder_writers.h).
#pragma once

#include <optional>
#include <string>

namespace platform::detail {

// Why the folder is refused (it is not a folder, it belongs to another user, another user
// may write it, the way to it passes through a link or a folder that another user may
// change), or nullopt when it may be used.
std::optional<std::string> folder_refusal(const std::string& folder);

// The device folder's subfolder of that relative name ("run", "run/screen", "registry"),
// every folder on the way made (mode 0700, without the access lists it would inherit) where
// missing, the device folder and its parents too, each only once the folder it goes in was
// found sound. The device folder and each subfolder must not hand another user write access
// to what is made in them through a default access list either. A device folder or subfolder
// that is refused ends the process with exit code 1 and a line on standard error that
// names the folder and says why: nothing of the device is touched then, and nothing made.
// The device folder is judged once per process and held open: the path returned leads
// through it (/proc/self/fd/N/name), so that a link swapped in on its way later is not
// followed, and it stays short whatever the device folder's length (socket addresses).
std::string owned_device_subfolder(const std::string& name);
std::string owned_device_subfolder(const std::string& device, const std::string& name);

// The same subfolder when it is there, judged as above but with nothing made: nullopt when
// the device folder or a folder on the way to the subfolder is missing. A lookup (is a
// screen running, which windows are there) takes this, so that a look at a device that has
// none makes nothing.
std::optional<std::string> existing_device_subfolder(const std::string& name);
std::optional<std::string> existing_device_subfolder(const std::string& device, const std::string& name);

// The line that refuses the device's subfolder of that relative name ("fs/Program
// Files/Sonbrix"), or one of the folders on the way to it from the device folder, judged as
// existing_device_subfolder judges them but afresh at every call, with nothing made and the
// process left running; nullopt when they may be used or one is missing. A refused device
// folder ends the process as above.
std::optional<std::string> device_subfolder_refusal(const std::string& device, const std::string& name);

// Opens a file of a shared folder for writing as a new file: whatever is at its place (a
// file left by a crash, a planted link) is removed first, and the file is made without
// following a link; -1 with errno set when it cannot be made.
int create_new_file(const std::string& path, int mode);

// Opens, making it when missing, a lock file of a shared folder, never through a link.
int open_lock_file(const std::string& path, int mode);

}  // namespace platform::detail
