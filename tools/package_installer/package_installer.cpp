#include "tools/package_installer/package_installer.h"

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
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code error;
        if (std::filesystem::create_directory(*platform::host_path(*it), error)) made.push_back(*it);
    }
}

bool write_value(const PackageValue& value) {
    return value.text ? os::write_registry_string(value.key, value.name, *value.text)
                      : os::write_registry_dword(value.key, value.name, value.number);
}

void remove_file(const std::u16string& path) {
    if (auto const host = platform::host_path(path)) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(*host, ignored)) std::filesystem::remove(*host, ignored);
    }
}

// Removes the value; false with the reason when it is there and cannot be removed (a value or
// key that is gone already is not a failure).
bool remove_value(const InstalledValue& value, std::string& reason) {
    HKEY root = nullptr;
    std::u16string const subkey = os::split_registry_path(value.key, root);
    HKEY key = nullptr;
    if (!root) return true;
    LONG result = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_SET_VALUE, &key);
    if (result == ERROR_SUCCESS) {
        result = RegDeleteValueW(key, value.name.c_str());
        RegCloseKey(key);
    }
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) return true;
    reason = "cannot remove the registry value " + platform::utf16_to_utf8(value.key) + "\\" +
             platform::utf16_to_utf8(value.name) + " (error " + std::to_string(result) + ")";
    return false;
}

void remove_value(const InstalledValue& value) {
    std::string ignored;
    remove_value(value, ignored);
}

// The files an uninstall removes are first set aside beside their places, each under its name
// with ".removing" added: until the uninstall can no longer fail, it can put every one back.
// Another uninstall finds what a crash left set aside and puts it back.
class FilesSetAside {
public:
    // Puts back what an interrupted uninstall set aside; a file set aside beside a file at its
    // place (the package installed again since) is removed.
    static void recover(const std::vector<std::u16string>& paths) {
        for (auto const& path : paths) {
            auto const aside = platform::existing_host_path(path + platform::utf8_to_utf16(suffix));
            if (!aside) continue;
            std::error_code ignored;
            std::string const place = aside->substr(0, aside->size() - suffix.size());
            if (std::filesystem::exists(std::filesystem::symlink_status(place, ignored)))
                std::filesystem::remove(*aside, ignored);
            else
                std::filesystem::rename(*aside, place, ignored);
        }
    }

    // Sets aside every file of the list that is there (a folder at its place is not the
    // package's and stays). False with the reason when one cannot be: then every file is back.
    bool set_aside(const std::vector<std::u16string>& paths, std::string& reason) {
        for (auto const& path : paths) {
            auto const place = platform::existing_host_path(path);
            std::error_code error;
            if (!place || std::filesystem::is_directory(*place, error)) continue;
            std::string const aside = *place + std::string(suffix);
            std::filesystem::rename(*place, aside, error);
            if (error) {
                reason = "cannot remove " + platform::utf16_to_utf8(path) + ": " + error.message();
                put_back();
                return false;
            }
            set_.push_back({path, *place, aside});
        }
        return true;
    }

    void put_back() {
        for (auto it = set_.rbegin(); it != set_.rend(); ++it) {
            std::error_code ignored;
            std::filesystem::rename(it->aside, it->place, ignored);
        }
        set_.clear();
    }

    // Removes the files set aside; false with the reason when one of them stays.
    bool remove(std::string& reason) {
        bool removed = true;
        for (auto const& file : set_) {
            std::error_code error;
            std::filesystem::remove(file.aside, error);
            if (error && removed)
                reason = "cannot remove " + platform::utf16_to_utf8(file.path) + std::string(suffix) + ": " + error.message();
            removed = removed && !error;
        }
        set_.clear();
        return removed;
    }

private:
    static constexpr std::string_view suffix = ".removing";
    struct SetAside {
        std::u16string path;
        std::string place;
        std::string aside;
    };
    std::vector<SetAside> set_;
};

// Folders go last and deepest first, and only when nothing else is left in them.
void remove_empty_folders(const std::vector<std::u16string>& folders) {
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        auto const host = platform::host_path(*it);
        std::error_code ignored;
        if (host && std::filesystem::is_empty(*host, ignored)) std::filesystem::remove(*host, ignored);
    }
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

// Removes what the old installation listed and the new one does not.
void remove_dropped(const InstallLog& old_log, const InstallLog& new_log) {
    for (auto const& file : old_log.files) {
        if (!listed(new_log.files, file)) remove_file(file);
    }
    for (auto const& value : old_log.values) {
        if (!listed(new_log.values, value)) remove_value(value);
    }
}

// The device's folders that an installation or a removal writes in: its files, its registry
// and the window links through which the setup's broadcast and the closing of the package's
// programs go. A device refused halfway would keep what was written before: it is refused
// before anything in it is written.
void check_written_device_folders() { platform::check_device_folders({"fs", "registry", "run/windows"}); }

}  // namespace

bool install_package(const Manifest& manifest, std::string& error) {
    check_written_device_folders();
    auto const previous = read_install_log(manifest.name);
    InstallLog log = planned_log(manifest);
    if (previous) log.folders = previous->folders;
    std::u16string const library = setup_library_path(manifest.name);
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
    if (previous) remove_dropped(*previous, log);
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
    if (exit_code != codeINSTALL_EXIT_DONE) {
        error = "the package's setup asked to undo the installation; remove it with uninstall";
        return false;
    }
    return true;
}

bool uninstall_package(const std::u16string& package_name, std::string& error) {
    check_written_device_folders();
    auto const log = read_install_log(package_name);
    if (!log) {
        error = "the package " + platform::utf16_to_utf8(package_name) + " is not installed";
        return false;
    }
    std::u16string const library = setup_library_path(package_name);
    FilesSetAside::recover(log->files);
    FilesSetAside::recover({library});
    Hooks hooks;
    if (!load_hooks(library, platform::utf16_to_utf8(library), hooks, error)) return false;
    // Nothing is changed before every file is known to go: a device (or a folder of it) that
    // cannot be written keeps the whole package. The setup library goes last, after the log:
    // an uninstall stopped before then can be run again.
    FilesSetAside files;
    FilesSetAside setup;
    if (!files.set_aside(log->files, error) || !setup.set_aside({library}, error)) {
        files.put_back();
        error += "; nothing was removed";
        return false;
    }
    auto const put_back = [&] {
        setup.put_back();
        files.put_back();
    };
    if (hooks.uninstall_init(nullptr, log->install_folder.c_str()) != codeUNINSTALL_INIT_CONTINUE) {
        put_back();
        error = "the package's setup refused to be removed";
        return false;
    }
    // A program left running would go on from files that are gone, out of the user's reach.
    close_running_programs(package_name, log->install_folder);
    bool values_removed = true;
    for (auto const& value : log->values) {
        std::string reason;
        if (!remove_value(value, reason) && values_removed) {
            values_removed = false;
            error = reason + "; the package's files are kept: run the uninstall again once the registry can be written";
        }
    }
    if (!values_removed) {
        put_back();
        return false;
    }
    bool const files_removed = files.remove(error);
    hooks.uninstall_exit(nullptr);
    if (!files_removed) {
        setup.put_back();
        error += "; run the uninstall again";
        return false;
    }
    if (!remove_install_log(package_name)) {
        setup.put_back();
        error = "cannot remove the install log of " + platform::utf16_to_utf8(package_name) + "; run the uninstall again";
        return false;
    }
    if (!setup.remove(error)) return false;
    remove_empty_folders(log->folders);
    return true;
}

}  // namespace installer
