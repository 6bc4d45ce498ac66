/*
 * Wraps platform file calls, expanding path macros in each path first. It covers free space, a
 * chain of folders, a folder's entry names, storage cards and opening a file through the shell.
 * make_folders recurses from the outermost parent inward and ignores the result of each folder
 * creation.
 */
#include "foundation/file_system.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/find_handle.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/handles.h"
#include "platform/shell_execute.h"
#include "platform/storage_cards.h"

namespace os {
namespace {

// Parents are made before children. Tracing "\a\b": the chain is "", "\", "\a\", "\a\b", so the
// calls pass "", "", "\a" and "\a\b" after their trailing separator is removed. Recursion stops at
// the empty string, which get_parent_folder yields once no separator is left.
void make_folder_chain(const std::u16string& expanded) {
    if (expanded.empty()) return;
    make_folder_chain(get_parent_folder(expanded));
    CreateDirectoryW(remove_trailing_separator(expanded).c_str(), nullptr);
}

}  // namespace

double get_disk_free_space(const std::u16string& path) {
    ULARGE_INTEGER free_to_caller;
    // Only the bytes available to the calling user are asked for. A double holds sizes beyond 32
    // bits.
    if (!GetDiskFreeSpaceExW(expanded_path(path).c_str(), &free_to_caller, nullptr, nullptr)) return 0;
    return static_cast<double>(free_to_caller.QuadPart);
}

void make_folders(const std::u16string& path) { make_folder_chain(expanded_path(path)); }

std::optional<platform::FolderNames> read_folder_names(const std::u16string& folder) {
    return platform::read_folder_names(remove_trailing_separator(expanded_path(folder)));
}

std::vector<std::u16string> get_storage_cards() {
    std::vector<std::u16string> cards;
    WIN32_FIND_DATAW found;
    // The handle is taken straight from the flash-card search. When no card is present, the empty
    // list is returned.
    FindHandle search(FindFirstFlashCard(&found));
    if (!search.found()) return cards;
    do {
        // The search yields bare card names; joined under the root, a name becomes "\Storage
        // Card".
        cards.push_back(join_path(u"\\", found.cFileName));
    } while (search.next(found));
    return cards;
}

bool is_storage_card(const std::u16string& path) {
    DWORD const attributes = GetFileAttributesW(expanded_path(path).c_str());
    // Both bits must be set: a plain folder lacks the temporary bit, and a temporary file lacks
    // the directory bit.
    DWORD constexpr card = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & card) == card;
}

}  // namespace os

bool execute_file(const std::u16string& file, const std::u16string& parameters) {
    std::u16string const expanded_file = os::expanded_path(file);
    std::u16string const expanded_parameters = os::expanded_path(parameters);
    // The log shows the paths after macro expansion, as the shell receives them.
    os::get_log() << u"execute_file(" + expanded_file + u", " + expanded_parameters + u")\n";

    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    // With this flag, the shell returns the started process's handle in hProcess, which is why it
    // is closed below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = expanded_file.c_str();
    info.lpParameters = expanded_parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // Converted to bool before the handle is closed, so the result does not depend on the cleanup.
    bool const started = ShellExecuteEx(&info) != FALSE;
    // Nobody waits for the program: its handle would only stay behind.
    if (info.hProcess) CloseHandle(info.hProcess);
    return started;
}
