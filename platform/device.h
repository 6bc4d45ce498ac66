// The device that the program runs on: a host folder that holds the device's file system
// (fs/, the root "\"), its registry (registry/) and its run folder (run/). Used by the rest
// of the platform layer and by tests; the program itself only sees device paths.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// SONBRIX_DEVICE, else $XDG_DATA_HOME/sonbrix/device, else $HOME/.local/share/sonbrix/device.
// The environment is read at every call.
std::string device_folder();

// The host path of an absolute device path ("\My Documents\a.wav"; '\' and '/' both separate,
// the leading separator is optional, empty components and "." are skipped, ".." goes up).
// The device's file system ignores case but keeps it: each component is taken as it stands
// when such an entry exists, else the entry whose name equals it ignoring case, else it is
// kept as given (a name about to be created). A path that would leave the root is refused:
// nullopt, with the last error set; so is one that a symbolic link inside the file system
// leads outside it (ERROR_ACCESS_DENIED). The first call for a device folder in this
// process creates the file system root and the special folders; the first that reaches the
// root or "\Windows" makes the system sounds in "\Windows" where they are missing.
std::optional<std::string> host_path(std::u16string_view device_path);

// As host_path for a look at what is there, which makes nothing: no device folder, root,
// special folder or system sound. Nullopt when the entry is missing (ERROR_FILE_NOT_FOUND),
// as it is on a device that has no file system yet, or refused as host_path refuses it.
std::optional<std::string> existing_host_path(std::u16string_view device_path);

// Judges, making nothing, the device folder and those of its subfolders named ("fs",
// "registry", "run/windows", with every folder on the way) that are there, as their first
// use judges them: one that is refused ends the process with exit code 1 and its line on
// standard error. A command that writes in several of them calls it before it writes in
// any, so that a device refused halfway is refused before anything in it is written. A
// folder that is missing is judged when it is made.
void check_device_folders(std::initializer_list<std::string_view> subfolders);

// As existing_host_path, but a symbolic link as the last component is the entry itself,
// wherever it leads (it is not followed): what removing or renaming that entry touches.
std::optional<std::string> existing_host_entry(std::u16string_view device_path);

// Judges, making nothing, the file system's folders from the root "\" down to the device
// path's folder, itself included, that are there, as check_device_folders judges fs: a folder
// that another user may write (where a program or a file of a package could be swapped)
// ends the process with exit code 1 and its line. An installer calls it for every folder it
// writes in, before it writes anything.
void check_file_system_folders(std::u16string_view folder_device_path);

// As host_path for a program to start: the program itself may be a link to a program kept
// elsewhere on the host (the folders on its way may not). A program whose folder, or a
// folder on the way to it from the root, another user may write is not started: nullopt
// (ERROR_ACCESS_DENIED), with the line that says why on standard error.
std::optional<std::string> host_path_of_program(std::u16string_view device_path);

// The device path ("\a\b.wav", "\" for the root) of a host path inside the device's file
// system; nullopt for any other host path. Creates nothing.
std::optional<std::u16string> device_path(const std::string& host_path);

}  // namespace platform
