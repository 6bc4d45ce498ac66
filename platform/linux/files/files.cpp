/*
 * Implements the handle-based file functions on top of host file descriptors. CreateFileW checks
 * the name and creation disposition, opens the host file, vets what it opened, then wraps the
 * descriptor in a FileObject that it registers as a handle. Every other function here starts from
 * find_file, which turns the handle back into that object. The descriptor's own offset serves as
 * the file pointer, so ReadFile, WriteFile, SetFilePointer and SetEndOfFile all use or move one
 * shared position. Writing, and growing a file past its end, are held to the device's write budget
 * and report a full disk when it runs out.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/linux/kernel/errors.h"
#include "platform/linux/files/entries.h"
#include "platform/linux/files/file_object.h"
#include "platform/linux/files/folder_index.h"
#include "platform/linux/files/write_budget.h"

namespace platform::detail {

// The object owns the descriptor: it is closed when the last shared reference to the object goes.
FileObject::~FileObject() { close(descriptor_); }

std::shared_ptr<FileObject> find_file(HANDLE handle) {
    // Null for a handle that is unknown or names another kind of object. Both cases report
    // ERROR_INVALID_HANDLE.
    auto file = find_handle_as<FileObject>(handle);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

}  // namespace platform::detail

namespace {

using platform::detail::FileObject;

bool ends_with_separator(std::u16string_view path) {
    // An empty path ends with no separator.
    return !path.empty() && (path.back() == u'\\' || path.back() == u'/');
}

// Characters that no device file name may hold (wildcards and the like).
bool has_invalid_name_character(std::u16string_view path) {
    for (char16_t const c : path) {
        switch (c) {
        case u'*': case u'?': case u'<': case u'>': case u'|': case u'"': case u':': return true;
        default:
            if (c < 0x20) return true;
        }
    }
    return false;
}

bool is_folder(const std::string& host_path) {
    struct stat status;
    return stat(host_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The platform tells a missing file from a missing folder on the way to it.
DWORD open_error(int host_error, const std::string& host_path) {
    // ENOENT is split the same way as in missing_entry_error: if the parent folder exists, the
    // file is what is missing.
    if (host_error == ENOENT) {
        std::string const folder = host_path.substr(0, host_path.rfind('/'));
        return is_folder(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    // EEXIST comes from the exclusive create of CREATE_NEW.
    if (host_error == EEXIST) return ERROR_FILE_EXISTS;
    return platform::detail::error_from_errno(host_error);
}

// A descriptor of -1 marks failure, with errno still holding the cause. existed tells whether the
// file was already there before this open.
struct Opened {
    int descriptor = -1;
    bool existed = false;
};

int open_file(const std::string& path, int flags) {
    int descriptor;
    do {
        // O_CLOEXEC is always added. The 0666 mode matters only when a file is created and is
        // narrowed by the umask. The call is retried when a signal interrupts it.
        descriptor = open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Opens by the creation disposition and tells whether the file was there before, without
// a race between the test and the creation. An existing file is not emptied here: that waits
// until it is known to be writable.
Opened open_by_disposition(const std::string& path, int access_flags, DWORD creation) {
    switch (creation) {
    case CREATE_NEW: return {open_file(path, access_flags | O_CREAT | O_EXCL), false};
    case OPEN_EXISTING:
    // These dispositions never create, so a missing file fails with ENOENT.
    case TRUNCATE_EXISTING: return {open_file(path, access_flags), true};
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: {
        // An exclusive create is tried first. If it finds a file, that file is opened instead. If
        // the file vanishes in between, ENOENT sends the loop round to create it again.
        for (;;) {
            int descriptor = open_file(path, access_flags | O_CREAT | O_EXCL);
            if (descriptor >= 0 || errno != EEXIST) return {descriptor, false};
            descriptor = open_file(path, access_flags);
            if (descriptor >= 0 || errno != ENOENT) return {descriptor, true};
        }
    }
    // Any other disposition fails with EINVAL, which open_error passes to error_from_errno.
    default: errno = EINVAL; return {-1, false};
    }
}

// The device refuses to write a read-only file, whoever asks; the host would let its
// superuser do it.
DWORD check_opened(const Opened& opened, bool can_write, DWORD creation) {
    struct stat status;
    // Anything but a regular file is refused. For example, a folder can be opened read-only on
    // Linux and is caught here.
    if (fstat(opened.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return ERROR_ACCESS_DENIED;
    // A file this call created needs neither the read-only check nor emptying.
    if (!opened.existed) return ERROR_SUCCESS;
    // A read-only file is refused only when write access was asked for, so it can still be opened
    // for reading.
    if (can_write && platform::detail::is_read_only(status.st_mode)) return ERROR_ACCESS_DENIED;
    bool const empties = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
    // The file is emptied only after the checks above, so a read-only file opened with
    // CREATE_ALWAYS is refused without losing its data.
    if (empties && ftruncate(opened.descriptor, 0) != 0) return platform::detail::error_from_errno(errno);
    return ERROR_SUCCESS;
}

// Whether making the file this long would take more than the device's write budget leaves.
bool grows_past_budget(int descriptor, off_t length) {
    struct stat status;
    // Keeping or shrinking the length never counts as growth, and an fstat failure does not block
    // the change.
    if (fstat(descriptor, &status) != 0 || length <= status.st_size) return false;
    auto const growth = static_cast<std::uint64_t>(length - status.st_size);
    // budget_allows answers how many of the growth bytes fit. For example, size 100 and length 150
    // give growth 50, and if only 30 fit the growth is refused.
    return platform::detail::budget_allows(descriptor, static_cast<std::uint64_t>(status.st_size), growth) < growth;
}

HANDLE fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR file_name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD,
                   HANDLE) {
    if (!file_name) return fail(ERROR_INVALID_PARAMETER);
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING) return fail(ERROR_INVALID_PARAMETER);
    bool const can_read = (access & GENERIC_READ) != 0;
    bool const can_write = (access & GENERIC_WRITE) != 0;
    // Emptying a file requires write access.
    if (creation == TRUNCATE_EXISTING && !can_write) return fail(ERROR_INVALID_PARAMETER);
    std::u16string_view const name = file_name;
    // A name ending in a separator names a folder, not a file.
    if (ends_with_separator(name) || has_invalid_name_character(name)) return fail(ERROR_INVALID_NAME);
    auto const path = platform::host_path(name);
    // No error is set here on this path.
    if (!path) return INVALID_HANDLE_VALUE;

    // Asking for neither read nor write access still opens the file read-only.
    int const access_flags = can_write ? (can_read ? O_RDWR : O_WRONLY) : O_RDONLY;
    Opened const opened = open_by_disposition(*path, access_flags, creation);
    // errno is still the one left by the last open attempt inside open_by_disposition.
    if (opened.descriptor < 0) return fail(open_error(errno, *path));
    // Runs before the checks below, because the created file exists whichever way they turn out.
    if (!opened.existed) platform::detail::forget_folder_index_of(*path);
    if (DWORD const error = check_opened(opened, can_write, creation); error != ERROR_SUCCESS) {
        close(opened.descriptor);
        return fail(error);
    }
    // From here the descriptor belongs to the FileObject and is no longer closed by this function.
    HANDLE const handle =
        platform::detail::add_handle(std::make_shared<FileObject>(opened.descriptor, can_read, can_write));
    bool const reports_existing = creation == CREATE_ALWAYS || creation == OPEN_ALWAYS;
    // ERROR_ALREADY_EXISTS is reported only for the two dispositions that may either create or
    // reuse a file, and only when the file was already there. Otherwise the last error is cleared.
    SetLastError(reports_existing && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytes_read, LPOVERLAPPED) {
    // The count is zeroed before any check, so every failure reports 0 unless bytes were already
    // read.
    if (bytes_read) *bytes_read = 0;
    auto const object = platform::detail::find_file(file);
    if (!object) return FALSE;
    if (!object->can_read()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null buffer is allowed with a zero count, which reads nothing and succeeds.
    if (!buffer && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* const bytes = static_cast<char*>(buffer);
    DWORD total = 0;
    // Reads until the count is met or end of file, and a short read is not an error. For example,
    // asking 100 bytes with 40 left gives 40 and TRUE.
    while (total < count) {
        ssize_t const got = read(object->descriptor(), bytes + total, count - total);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // On a host error the bytes already read are still reported.
            if (bytes_read) *bytes_read = total;
            platform::detail::set_last_error_from_errno();
            return FALSE;
        }
        total += static_cast<DWORD>(got);
    }
    if (bytes_read) *bytes_read = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD bytes_written, LPOVERLAPPED) {
    if (bytes_written) *bytes_written = 0;
    auto const object = platform::detail::find_file(file);
    if (!object) return FALSE;
    if (!object->can_write()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto const* const bytes = static_cast<const char*>(buffer);
    // The write starts at the descriptor's offset. If that cannot be read, the whole count is
    // allowed without consulting the budget.
    off_t const position = lseek(object->descriptor(), 0, SEEK_CUR);
    // budget_allows caps the count at what the budget permits at this position.
    auto const allowed = position < 0 ? count
                                      : static_cast<DWORD>(platform::detail::budget_allows(
                                            object->descriptor(), static_cast<std::uint64_t>(position), count));
    DWORD total = 0;
    while (total < allowed) {
        ssize_t const put = write(object->descriptor(), bytes + total, allowed - total);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (bytes_written) *bytes_written = total;
            // A write that stores nothing gives no errno, so it is reported as a write fault.
            if (put == 0) SetLastError(ERROR_WRITE_FAULT);
            else platform::detail::set_last_error_from_errno();
            return FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    if (bytes_written) *bytes_written = total;
    // A write cut short by the budget reports the bytes it did write and fails with
    // ERROR_DISK_FULL. For example, count 1000 with 600 allowed writes 600 and returns FALSE.
    if (total < count) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD move_method) {
    auto const object = platform::detail::find_file(file);
    if (!object) return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value.
    std::int64_t offset = distance;
    if (distance_high) {
        auto const high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_high));
        // With a high part the two halves form one signed 64-bit offset. For example, high 1 and
        // low 0 give 4294967296, and high -1 with low -1 give -1.
        offset = static_cast<std::int64_t>(high << 32 | static_cast<std::uint32_t>(distance));
    }
    int whence;
    switch (move_method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    std::int64_t base = 0;
    // A failing lseek returns -1 here, and the check below reports its errno.
    if (whence == SEEK_CUR) base = lseek(object->descriptor(), 0, SEEK_CUR);
    if (whence == SEEK_END) {
        struct stat status;
        // The end of the file comes from its current size. An fstat failure becomes -1 like a
        // failed lseek.
        base = fstat(object->descriptor(), &status) == 0 ? status.st_size : -1;
    }
    if (base < 0) {
        platform::detail::set_last_error_from_errno();
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t position;
    if (__builtin_add_overflow(base, offset, &position)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Before the overflow check this would already have caught a sum that cannot be stored. A
    // negative result fails with its own error instead of moving the pointer.
    if (position < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part only the low DWORD can be returned, so positions above 0xFFFFFFFF are
    // refused.
    if (!distance_high && position > 0xFFFFFFFFll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(object->descriptor(), position, SEEK_SET) < 0) {
        platform::detail::set_last_error_from_errno();
        return INVALID_SET_FILE_POINTER;
    }
    // The high half is written back only when the caller supplied a place for it.
    if (distance_high) *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    // The last error is cleared so a caller can tell a real low half of 0xFFFFFFFF from
    // INVALID_SET_FILE_POINTER.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
    auto const object = platform::detail::find_file(file);
    if (!object) return INVALID_FILE_SIZE;
    struct stat status;
    if (fstat(object->descriptor(), &status) != 0) {
        platform::detail::set_last_error_from_errno();
        return INVALID_FILE_SIZE;
    }
    auto const size = static_cast<std::uint64_t>(status.st_size);
    // Without size_high the upper 32 bits are dropped. The cleared last error tells a low half of
    // 0xFFFFFFFF from INVALID_FILE_SIZE.
    if (size_high) *size_high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
    auto const object = platform::detail::find_file(file);
    if (!object) return FALSE;
    if (!object->can_write()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The new end of the file is the current file pointer.
    off_t const here = lseek(object->descriptor(), 0, SEEK_CUR);
    // Only growth is checked against the budget. A pointer at 0 skips the check, and a failed
    // lseek is reported below.
    if (here > 0 && grows_past_budget(object->descriptor(), here)) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    if (here < 0 || ftruncate(object->descriptor(), here) != 0) {
        platform::detail::set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto const object = platform::detail::find_file(file);
    if (!object) return FALSE;
    // Flushing requires write access, even though fsync itself would not.
    if (!object->can_write()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(object->descriptor()) != 0) {
        platform::detail::set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}
