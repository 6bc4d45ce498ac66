/*
 * Expands path macros and works on paths as strings. A path that starts with one of the fixed
 * macros has that prefix replaced by the module path or by a special folder, and every '/' becomes
 * '\'. The special folders are looked up once per run. The splitting helpers use the last '\' or
 * '/' and the last dot after it. Comparisons expand both sides, drop one trailing separator and
 * lower-case them.
 */
#include "foundation/paths.h"

#include <vector>

#include "platform/module.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace os {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// Either separator counts, so "a/b\c" splits before "c".
std::size_t find_last_separator(const std::u16string& path) { return path.find_last_of(u"\\/"); }

// The special folders never change while the program runs, so they are looked up once.
struct SpecialFolders {
    // Each lookup yields the empty string when the platform cannot give the folder, and a macro
    // naming that folder then expands to nothing.
    std::u16string my_documents = get_special_folder_path(CSIDL_PERSONAL);
    std::u16string windows = get_special_folder_path(CSIDL_WINDOWS);
    std::u16string startup = get_special_folder_path(CSIDL_STARTUP);
    std::u16string programs = get_special_folder_path(CSIDL_PROGRAMS);
    std::u16string start_menu = get_special_folder_path(CSIDL_STARTMENU);
    std::u16string program_files = get_special_folder_path(CSIDL_PROGRAM_FILES);
};

// Ready on first use, so that other static initialisers may expand macros already.
const SpecialFolders& special_folders() {
    // A function-local static: built on the first call and shared by every later call.
    static SpecialFolders const folders;
    return folders;
}

// Looks the folders up during static initialisation, before the main routine.
[[maybe_unused]] SpecialFolders const& looked_up_at_start = special_folders();

struct Macro {
    std::u16string_view name;
    std::u16string value;
};

// Built on each call, so the module path is asked for again on each path that begins with '%'.
std::vector<Macro> path_macros() {
    std::u16string const module = get_module_path();
    SpecialFolders const& folders = special_folders();
    // Every name ends in '%', so no name is a prefix of another and at most one can match.
    return {
        {u"%app_full_name%", module},
        {u"%app_path%", remove_trailing_separator(get_folder(module))},
        {u"%app_name%", get_file_name(module)},
        {u"%my_documents%", folders.my_documents},
        {u"%windows%", folders.windows},
        {u"%startup%", folders.startup},
        {u"%programs%", folders.programs},
        {u"%start_menu%", folders.start_menu},
        {u"%program_files%", folders.program_files},
    };
}

}  // namespace

// Only a macro at the very start is replaced; one further in stays as text. For example,
// "%windows%/fonts" gives the windows folder followed by "\fonts". A path that starts with '%' but
// matches no macro is copied with its slashes converted.
std::u16string expand_path_macros(const std::u16string& path) {
    std::u16string result;
    std::size_t rest = 0;
    // Every macro begins with '%'; only such a path asks the platform for the macros' values
    // (the module's path, the special folders), which costs system calls.
    std::vector<Macro> const macros = path.starts_with(u'%') ? path_macros() : std::vector<Macro>();
    for (auto const& macro : macros) {
        if (path.starts_with(macro.name)) {
            result = macro.value;
            rest = macro.name.size();
            break;
        }
    }
    // Conversion covers only the characters after the macro; the macro's value is kept as the
    // platform gave it.
    for (std::size_t i = rest; i < path.size(); ++i) result += path[i] == u'/' ? u'\\' : path[i];
    return result;
}

std::u16string expanded_path(const std::u16string& path) { return expand_path_macros(path); }

std::u16string get_module_path() {
    // Starts at 1024 characters and doubles until the whole path fits.
    std::vector<char16_t> buffer(1024);
    for (;;) {
        auto const size = static_cast<DWORD>(buffer.size());
        DWORD const length = GetModuleFileNameW(nullptr, buffer.data(), size);
        // A length equal to the buffer size means the name was cut short: 1024 written into 1024
        // leads to a retry with 2048.
        if (length < size) return std::u16string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string get_special_folder_path(int csidl) {
    LPITEMIDLIST item_list = nullptr;
    // A failed lookup gives the empty string.
    if (SHGetSpecialFolderLocation(nullptr, csidl, &item_list) != S_OK) return {};
    char16_t path[MAX_PATH];
    if (!SHGetPathFromIDList(item_list, path)) return {};
    return path;
}

// Returns the index of the last dot, or -1 when there is none or a separator follows it. "a\b.c"
// gives 3, "a.b\c" gives -1, and ".txt" gives 0.
int find_extension_dot(const std::u16string& path) {
    std::size_t const dot = path.rfind(u'.');
    if (dot == std::u16string::npos) return -1;
    std::size_t const separator = find_last_separator(path);
    if (separator != std::u16string::npos && separator > dot) return -1;
    return static_cast<int>(dot);
}

std::u16string remove_trailing_separator(const std::u16string& path) {
    // Only one separator is removed: "a\\" becomes "a\".
    if (!path.empty() && is_separator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::u16string get_folder(const std::u16string& path) {
    std::size_t const separator = find_last_separator(path);
    // The folder keeps its separator ("a\b" gives "a\"); with no separator the result is empty.
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

std::u16string get_file_name(const std::u16string& path) {
    std::size_t const separator = find_last_separator(path);
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

std::u16string get_extension(const std::u16string& path) {
    int const dot = find_extension_dot(path);
    return dot < 0 ? std::u16string() : path.substr(static_cast<std::size_t>(dot) + 1);
}

std::u16string remove_extension(const std::u16string& path) {
    int const dot = find_extension_dot(path);
    return dot < 0 ? path : path.substr(0, static_cast<std::size_t>(dot));
}

// Removing the trailing separator first makes "a\b\" give "a\", not "a\b\".
std::u16string get_parent_folder(const std::u16string& path) { return get_folder(remove_trailing_separator(path)); }

std::u16string get_name_without_extension(const std::u16string& path) { return remove_extension(get_file_name(path)); }

// The extension is passed without its dot: "a.doc" with "txt" gives "a.txt", and "a" with "txt"
// gives "a.txt".
std::u16string change_extension(const std::u16string& path, const std::u16string& extension) {
    return remove_extension(path) + u"." + extension;
}

// Exactly one separator sits between folder and name: "a\" with "b" gives "a\b". An empty folder
// returns the name unchanged.
std::u16string join_path(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty()) return name;
    return remove_trailing_separator(folder) + u"\\" + name;
}

std::u16string to_lower(const std::u16string& text) {
    std::u16string result = text;
    // Case is changed in place on the copy, by the platform's rules for the whole character set.
    CharLowerBuffW(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

std::u16string to_upper(const std::u16string& text) {
    std::u16string result = text;
    CharUpperBuffW(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

std::u16string normalize_path(const std::u16string& path) {
    // Trailing separators and case differences vanish, so "%windows%\" and the windows folder in
    // capitals compare equal.
    return to_lower(remove_trailing_separator(expand_path_macros(path)));
}

bool paths_equal(const std::u16string& a, const std::u16string& b) { return normalize_path(a) == normalize_path(b); }

bool is_path_prefix(const std::u16string& prefix, const std::u16string& path) {
    if (path.size() < prefix.size()) return false;
    // Cuts the path to the prefix's raw length, then compares the normalized strings. The test is
    // by characters: "\a\b" is a prefix of "\a\bc".
    return paths_equal(path.substr(0, prefix.size()), prefix);
}

}  // namespace os
