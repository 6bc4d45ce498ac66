/*
 * Implements os::File on Win32 file handles kept in FileImpl. The constructor maps the mode to an
 * access and creation pair, opens the expanded path and, for appending, moves to the end. A failed
 * open is recorded as an error, after which every other method returns 0 or false without touching
 * the handle.
 */
#include "foundation/file.h"

#include "foundation/paths.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handles.h"

namespace os {

struct FileImpl {
    // INVALID_HANDLE_VALUE marks a file that is not open; the destructor closes only a valid
    // handle.
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

struct OpenMode {
    DWORD access;
    DWORD creation;
    bool at_end;
};

OpenMode open_mode(int mode) {
    switch (mode) {
    case 0: return {GENERIC_READ, OPEN_EXISTING, false};
    case 1: return {GENERIC_WRITE, CREATE_ALWAYS, false};
    case 2: return {GENERIC_WRITE, OPEN_ALWAYS, true};
    case 4: return {GENERIC_WRITE, CREATE_NEW, false};
    // Mode 3 and any other value land here.
    default: return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, false};
    }
}

// Moves to an unsigned 32-bit position from the start. The high half is given so that
// positions from 2 GB up are not taken as negative distances.
bool move_to(HANDLE handle, std::uint32_t position) {
    LONG high = 0;
    return SetFilePointer(handle, static_cast<LONG>(position), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

}  // namespace

File::File(const std::u16string& path, int mode) {
    emplace_impl();
    OpenMode const how = open_mode(mode);
    std::u16string const name = expanded_path(path);
    // FILE_SHARE_READ lets other openers read but not write while this file is open.
    HANDLE handle = CreateFileW(name.c_str(), how.access, FILE_SHARE_READ, nullptr, how.creation,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (handle != INVALID_HANDLE_VALUE && how.at_end) {
        // A file of size 0xFFFFFFFF makes SetFilePointer return the same value as a failure, so
        // the cleared last error decides instead.
        SetLastError(NO_ERROR);
        SetFilePointer(handle, 0, nullptr, FILE_END);
        if (GetLastError() != NO_ERROR) {
            // The handle is closed here, so a failed move to the end leaves nothing open and
            // counts as a failed open.
            CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
    }
    impl().handle = handle;
    if (handle == INVALID_HANDLE_VALUE) add_error(u"can't open file");
}

File::~File() {
    if (impl().handle != INVALID_HANDLE_VALUE) CloseHandle(impl().handle);
    impl().handle = INVALID_HANDLE_VALUE;
    destroy_impl();
}

std::uint32_t File::read(void* buffer, std::uint32_t count) {
    if (has_errors() || count == 0) return 0;
    DWORD done = 0;
    // The byte count is returned only when ReadFile succeeds; a failure returns 0.
    return ReadFile(impl().handle, buffer, count, &done, nullptr) ? done : 0;
}

std::uint32_t File::write(const void* buffer, std::uint32_t count) {
    if (has_errors() || count == 0) return 0;
    // A write that fails part way (a full card) has still put its first bytes in the file.
    DWORD done = 0;
    WriteFile(impl().handle, buffer, count, &done, nullptr);
    return done;
}

std::uint32_t File::skip(std::int32_t count) {
    if (has_errors() || count == 0) return 0;
    DWORD const before = SetFilePointer(impl().handle, 0, nullptr, FILE_CURRENT);
    if (before == INVALID_SET_FILE_POINTER) return 0;
    DWORD const after = SetFilePointer(impl().handle, count, nullptr, FILE_CURRENT);
    if (after == INVALID_SET_FILE_POINTER) return 0;
    // The unsigned difference carries a backward move as a wrapped value: before 100, count -30
    // and after 70 give 0xFFFFFFE2.
    return after - before;
}

std::uint32_t File::get_size() {
    if (has_errors()) return 0;
    DWORD const size = GetFileSize(impl().handle, nullptr);
    // A failure reports size 0, the same as an empty file.
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool File::seek(std::uint32_t position) {
    if (has_errors()) return false;
    return move_to(impl().handle, position);
}

std::uint32_t File::get_position() {
    if (has_errors()) return 0;
    DWORD const position = SetFilePointer(impl().handle, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

bool File::truncate(std::uint32_t position) {
    if (has_errors()) return false;
    // The file ends at the new position, which is also where the file pointer stays.
    return move_to(impl().handle, position) && SetEndOfFile(impl().handle);
}

bool File::flush() {
    if (has_errors()) return false;
    return FlushFileBuffers(impl().handle) != FALSE;
}

}  // namespace os
