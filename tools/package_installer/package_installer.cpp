#include "tools/package_installer/package_installer.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "foundation/registry.h"
#include "platform/device.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/install_hooks.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "tools/package_installer/files_set_aside.h"
#include "tools/package_installer/install_log.h"
#include "tools/package_installer/running_programs.h"

namespace installer {
namespace {

struct Hooks {
    InstallInitHook install_init = nullptr;
    InstallExitHook install_exit = nullptr;
    UninstallInitHook uninstall_init = nullptr;
    UninstallExitHook uninstall_exit = nullptr;
};

std::u16string setup_library_path(const std::u16string& package_name) {
    return package_folder(package_name) + u"\\setup.dll";
}

// The hooks of the library at library_path; the library is named as shown_name in the error.
bool load_hooks(const std::u16string& library_path, const std::string& shown_name, Hooks& hooks, std::string& error) {
    HMODULE const module = LoadLibraryW(library_path.c_str());
    if (!module) {
        error = "cannot load the setup library " + shown_name;
        return false;
    }
    hooks.install_init = reinterpret_cast<InstallInitHook>(GetProcAddressW(module, u"Install_Init"));
    hooks.install_exit = reinterpret_cast<InstallExitHook>(GetProcAddressW(module, u"Install_Exit"));
    hooks.uninstall_init = reinterpret_cast<UninstallInitHook>(GetProcAddressW(module, u"Uninstall_Init"));
    hooks.uninstall_exit = reinterpret_cast<UninstallExitHook>(GetProcAddressW(module, u"Uninstall_Exit"));
    if (!hooks.install_init || !hooks.install_exit || !hooks.uninstall_init || !hooks.uninstall_exit) {
        error = "the setup library lacks one of Install_Init, Install_Exit, Uninstall_Init, Uninstall_Exit";
        return false;
    }
    return true;
}

// A new file is first written whole beside its target, through the device's own file calls
// (so that a full device refuses it as it refuses the program), and takes the target's
// place only when every file of the package has been written so.
std::u16string staged_path(const std::u16string& target) { return target + u".installing"; }

bool write_staged(const std::string& source, const std::u16string& target) {
    auto const target_host = platform::host_path(target);
    std::error_code error;
    if (!target_host || std::filesystem::is_directory(*target_host, error)) return false;
    std::ifstream input(source, std::ios::binary);
    if (!input) return false;
    std::u16string const staged = staged_path(target);
    HANDLE const file = CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<char> buffer(1 << 16);
    bool written = true;
    while (written && input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto const count = static_cast<DWORD>(input.gcount());
        DWORD put = 0;
        written = count == 0 || (WriteFile(file, buffer.data(), count, &put, nullptr) && put == count);
    }
    written = written && input.eof() && FlushFileBuffers(file);
    CloseHandle(file);
    if (written) {
        // A program stays a program: the source's permissions go with it.
        std::filesystem::permissions(*platform::host_path(staged), std::filesystem::status(source).permissions(), error);
        written = !error;
    }
    if (!written) DeleteFileW(staged.c_str());
    return written;
}

bool put_staged_in_place(const std::u16string& target) {
    return MoveFileExW(staged_path(target).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Makes the target's missing folders, noting each one made.
void make_folders(const std::u16string& target, std::vector<std::u16string>& made) {
    std::vector<std::u16string> missing;
    for (auto at = target.find_last_of(u"\\/"); at != std::u16string::npos && at > 0;
         at = target.find_last_of(u"\\/", at - 1)) {
        std::u16string const folder = target.substr(0, at);
        auto const host = platform::host_path(folder);
        if (!host || std::filesystem::exists(*host)) break;
        missing.push_back(folder);
    }
    // Writable by no other user, whatever the umask: programs are started from them.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(platform::host_path(*it)->c_str(), 0755) == 0) made.push_back(*it);
    }
}

bool write_value(const PackageValue& value) {
    return value.text ? os::write_registry_string(value.key, value.name, *value.text)
                      : os::write_registry_dword(value.key, value.name, value.number);
}

// Removes a file that the package had (a link is removed itself, not what it leads to); a
// file that is gone, or a folder at its place (not the package's), is no failure. False with
// the error when it is there and stays.
bool remove_file(const std::u16string& path, std::error_code& error) {
    auto const host = platform::existing_host_entry(path);
    if (!host || std::filesystem::is_directory(std::filesystem::symlink_status(*host, error))) return true;
    std::filesystem::remove(*host, error);
    return !error;
}

std::string value_shown(const InstalledValue& value) {
    std::string const key = platform::utf16_to_utf8(value.key);
    return value.name.empty() ? "the default value of " + key
                              : "the registry value " + key + "\\" + platform::utf16_to_utf8(value.name);
}

// A value as it was before it was removed, so that it can be written back.
struct RemovedValue {
    InstalledValue value;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Removes the value, noting what it held; the error when it is there and cannot be removed
// (a value or key that is gone already is not a failure: ERROR_SUCCESS).
LONG remove_value(const InstalledValue& value, std::vector<RemovedValue>& removed) {
    HKEY root = nullptr;
    std::u16string const subkey = os::split_registry_path(value.key, root);
    HKEY key = nullptr;
    if (!root) return ERROR_SUCCESS;
    LONG result = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (result == ERROR_SUCCESS) {
        RemovedValue held{value, 0, {}};
        DWORD size = 0;
        bool read = RegQueryValueExW(key, value.name.c_str(), nullptr, &held.type, nullptr, &size) == ERROR_SUCCESS;
        if (read) {
            held.data.resize(size);
            read = RegQueryValueExW(key, value.name.c_str(), nullptr, &held.type, held.data.data(), &size) == ERROR_SUCCESS;
            held.data.resize(size);
        }
        result = RegDeleteValueW(key, value.name.c_str());
        if (result == ERROR_SUCCESS && read) removed.push_back(std::move(held));
        RegCloseKey(key);
    }
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

void write_back(const RemovedValue& removed) {
    HKEY root = nullptr;
    std::u16string const subkey = os::split_registry_path(removed.value.key, root);
    HKEY key = nullptr;
    if (!root || RegOpenKeyExW(root, subkey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, removed.value.name.c_str(), 0, removed.type, removed.data.data(),
                   static_cast<DWORD>(removed.data.size()));
    RegCloseKey(key);
}

// Removes every value, or none: when one cannot be removed, those removed before it are
// written back, and the reason names it.
bool remove_values(const std::vector<InstalledValue>& values, std::string& reason) {
    std::vector<RemovedValue> removed;
    for (auto const& value : values) {
        LONG const result = remove_value(value, removed);
        if (result == ERROR_SUCCESS) continue;
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) write_back(*it);
        reason = "cannot remove " + value_shown(value) + " (error " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

template <typename T>
bool listed(const std::vector<T>& list, const T& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void add_missing(std::vector<T>& list, const std::vector<T>& more) {
    for (auto const& item : more) {
        if (!listed(list, item)) list.push_back(item);
    }
}

InstallLog planned_log(const Manifest& manifest) {
    InstallLog log;
    log.install_folder = manifest.install_folder;
    for (auto const& file : manifest.files) log.files.push_back(file.target);
    for (auto const& value : manifest.values) log.values.push_back({value.key, value.name});
    return log;
}

// What an update could not remove of what the old installation listed and the new one does
// not: it stays listed, so that the next install or uninstall removes it.
struct LeftOver {
    std::vector<std::u16string> files;
    std::vector<InstalledValue> values;
    std::string reason;  // of the first
};

LeftOver remove_dropped(const InstallLog& old_log, const InstallLog& new_log) {
    LeftOver left;
    std::string const dropped = ", which the new version does not have";
    for (auto const& file : old_log.files) {
        std::error_code error;
        if (listed(new_log.files, file) || remove_file(file, error)) continue;
        if (left.reason.empty())
            left.reason = "cannot remove " + platform::utf16_to_utf8(file) + dropped + ": " + error.message();
        left.files.push_back(file);
    }
    for (auto const& value : old_log.values) {
        std::vector<RemovedValue> ignored;
        if (listed(new_log.values, value)) continue;
        LONG const result = remove_value(value, ignored);
        if (result == ERROR_SUCCESS) continue;
        if (left.reason.empty())
            left.reason = "cannot remove " + value_shown(value) + dropped + " (error " + std::to_string(result) + ")";
        left.values.push_back(value);
    }
    return left;
}

std::u16string folder_of(const std::u16string& path) {
    auto const at = path.find_last_of(u"\\/");
    return at == std::u16string::npos || at == 0 ? u"\\" : path.substr(0, at);
}

// The device's folders that an installation or a removal writes in: its files, its registry,
// the window links through which the setup's broadcast and the closing of the package's
// programs go, and every folder of the file system it puts a file in or removes one from
// (a program there that another user could swap would run as this user). A device refused
// halfway would keep what was written before: it is refused before anything in it is written.
void check_written_device_folders(const std::vector<std::u16string>& files) {
    platform::check_device_folders({"fs", "registry", "run/windows"});
    for (auto const& file : files) platform::check_file_system_folders(folder_of(file));
}

}  // namespace

bool install_package(const Manifest& manifest, std::string& error) {
    std::u16string const library = setup_library_path(manifest.name);
    auto const previous = read_install_log(manifest.name);
    std::vector<std::u16string> written{library};
    for (auto const& file : manifest.files) written.push_back(file.target);
    if (previous) written.insert(written.end(), previous->files.begin(), previous->files.end());
    check_written_device_folders(written);
    // What an interrupted uninstall set aside does not outlast this installation.
    FilesSetAside aside(manifest.name);
    if (!aside.recover(previous.has_value(), error)) {
        error += "; nothing was installed";
        return false;
    }
    InstallLog log = planned_log(manifest);
    if (previous) log.folders = previous->folders;
    // Every file, the setup library among them, is written before anything of the
    // installation changes, so that a device without room for the package keeps what it
    // had, the previous installation and its setup library included.
    std::vector<std::u16string> folders_made;
    make_folders(library, folders_made);
    for (auto const& file : manifest.files) make_folders(file.target, folders_made);
    std::vector<std::u16string> unwritten;
    if (!write_staged(manifest.setup_library, library)) unwritten.push_back(library);
    for (auto const& file : manifest.files) {
        if (!write_staged(file.source, file.target)) unwritten.push_back(file.target);
    }
    auto const discard_staged = [&] {
        DeleteFileW(staged_path(library).c_str());
        for (auto const& file : manifest.files) DeleteFileW(staged_path(file.target).c_str());
        remove_empty_folders(folders_made);
    };
    if (!unwritten.empty()) {
        discard_staged();
        error = "cannot write";
        for (auto const& target : unwritten) error += " " + platform::utf16_to_utf8(target);
        error += "; the device is left as it was";
        return false;
    }
    // The new hooks come from the new library, loaded where it waits for its place.
    Hooks hooks;
    if (!load_hooks(staged_path(library), manifest.setup_library, hooks, error)) {
        discard_staged();
        return false;
    }
    add_missing(log.folders, folders_made);
    // The package's own folder is the installer's, whoever made it (an uninstall stopped
    // before it removed the folder).
    add_missing(log.folders, {package_folder(manifest.name)});
    if (hooks.install_init(nullptr, TRUE, previous ? TRUE : FALSE, manifest.install_folder.c_str()) !=
        codeINSTALL_INIT_CONTINUE) {
        discard_staged();
        error = "the package's setup cancelled the installation";
        return false;
    }
    // Listed before anything is put in place, with what the old installation had, so that
    // an interrupted installation can still be removed.
    InstallLog interim = log;
    if (previous) {
        add_missing(interim.files, previous->files);
        add_missing(interim.values, previous->values);
    }
    if (!write_install_log(manifest.name, interim)) {
        discard_staged();
        error = "cannot write the install log";
        return false;
    }
    WORD failed_files = 0;
    WORD failed_values = 0;
    if (!put_staged_in_place(library)) ++failed_files;
    for (auto const& file : manifest.files) {
        if (!put_staged_in_place(file.target)) ++failed_files;
    }
    for (auto const& value : manifest.values) {
        if (!write_value(value)) ++failed_values;
    }
    LeftOver const left = previous ? remove_dropped(*previous, log) : LeftOver{};
    add_missing(log.files, left.files);
    add_missing(log.values, left.values);
    codeINSTALL_EXIT const exit_code =
        hooks.install_exit(nullptr, manifest.install_folder.c_str(), 0, failed_files, 0, failed_values, 0);
    if (!write_install_log(manifest.name, log)) {
        error = "cannot write the install log";
        return false;
    }
    if (failed_files || failed_values) {
        error = std::to_string(failed_files) + " files and " + std::to_string(failed_values) +
                " registry values could not be written";
        return false;
    }
    if (!left.reason.empty()) {
        error = "installed " + platform::utf16_to_utf8(manifest.name) + ", but " + left.reason +
                "; run the install again once it can be removed";
        return false;
    }
    if (exit_code != codeINSTALL_EXIT_DONE) {
        error = "the package's setup asked to undo the installation; remove it with uninstall";
        return false;
    }
    return true;
}

bool uninstall_package(const std::u16string& package_name, std::string& error) {
    std::u16string const library = setup_library_path(package_name);
    auto const log = read_install_log(package_name);
    std::vector<std::u16string> written{library};
    if (log) {
        written.insert(written.end(), log->files.begin(), log->files.end());
        written.insert(written.end(), log->folders.begin(), log->folders.end());
    }
    check_written_device_folders(written);
    // What an interrupted uninstall set aside is settled first, installed or not.
    FilesSetAside aside(package_name);
    if (!aside.recover(log.has_value(), error)) {
        error += "; nothing was removed";
        return false;
    }
    if (!log) {
        error = "the package " + platform::utf16_to_utf8(package_name) + " is not installed";
        return false;
    }
    Hooks hooks;
    if (!load_hooks(library, platform::utf16_to_utf8(library), hooks, error)) return false;
    // Nothing is changed before every file is known to go: a device (or a folder of it) that
    // cannot be written keeps the whole package. The setup library goes last, after the log:
    // an uninstall stopped before then can be run again.
    std::vector<std::u16string> files = log->files;
    files.push_back(library);
    if (!aside.set_aside(files, error)) {
        error += "; nothing was removed";
        return false;
    }
    if (hooks.uninstall_init(nullptr, log->install_folder.c_str()) != codeUNINSTALL_INIT_CONTINUE) {
        aside.put_back();
        error = "the package's setup refused to be removed";
        return false;
    }
    // A program left running would go on from files that are gone, out of the user's reach.
    close_running_programs(package_name, log->install_folder);
    if (!remove_values(log->values, error)) {
        aside.put_back();
        error += "; nothing was removed: run the uninstall again once the registry can be written";
        return false;
    }
    bool const files_removed = aside.remove(log->files, error);
    hooks.uninstall_exit(nullptr);
    if (!files_removed) {
        aside.put_back(library);
        error += "; run the uninstall again";
        return false;
    }
    // Past the log's removal a crash leaves only the list of what is set aside: it names
    // the package's folders too, for the next run to remove.
    std::string reason;
    if (!aside.keep_folders(log->folders, reason) || !remove_install_log(package_name)) {
        aside.put_back(library);
        error = (reason.empty() ? "cannot remove the install log of " + platform::utf16_to_utf8(package_name) : reason) +
                "; run the uninstall again";
        return false;
    }
    if (!aside.remove({library}, error)) return false;
    remove_empty_folders(log->folders);
    if (!aside.finish(error)) return false;
    remove_empty_folders(log->folders);
    return true;
}

}  // namespace installer
