/*
 * Works out who besides the owner may write a folder. It reads an access-list extended attribute
 * through the folder's /proc/self/fd entry. With no list it falls back to the mode bits; otherwise
 * it parses the little-endian list entry by entry. folder_writers and default_writers differ only
 * in which attribute they read and what a missing list means. Both hand the bytes to
 * writers_of_access_list, which finds the mask first and then applies it to the named entries and
 * the owning group's entry.
 */
#include "platform/linux/kernel/folder_writers.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace platform::detail {
namespace {

// The extended attribute's layout: a version, then entries of a tag, a permission and an id,
// every number little-endian.
constexpr const char* access_list_attribute = "system.posix_acl_access";
constexpr const char* default_list_attribute = "system.posix_acl_default";
constexpr std::uint32_t access_list_version = 2;
// A list is a 4-byte version followed by 8-byte entries (2-byte tag, 2-byte permission, 4-byte
// id), so three entries take 4 + 3 * 8 = 28 bytes.
constexpr std::size_t header_size = 4;
constexpr std::size_t entry_size = 8;

enum Tag : std::uint16_t {
    owner_tag = 0x01,
    named_user_tag = 0x02,
    owning_group_tag = 0x04,
    named_group_tag = 0x08,
    mask_tag = 0x10,
    other_tag = 0x20,
};

constexpr std::uint16_t write_permission = 0x2;
constexpr std::uint16_t every_permission = 0x7;

// Builds the value from its last byte back, so the first byte ends up lowest. The caller keeps at
// + size within the bytes, which the length check in writers_of_access_list ensures.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Entry {
    std::uint16_t tag;
    std::uint16_t permission;
    std::uint32_t id;
};

Entry entry_at(std::string_view bytes, std::size_t index) {
    std::size_t const at = header_size + index * entry_size;
    return Entry{static_cast<std::uint16_t>(little_endian(bytes, at, 2)),
                 static_cast<std::uint16_t>(little_endian(bytes, at + 2, 2)), little_endian(bytes, at + 4, 4)};
}

// Only the group-write and other-write bits count here; the owner is never listed as a writer.
FolderWriters writers_by_mode(const struct stat& status) {
    FolderWriters writers;
    writers.every_user = (status.st_mode & S_IWOTH) != 0;
    if (status.st_mode & S_IWGRP) writers.groups.push_back(status.st_gid);
    return writers;
}

// The bytes of the folder's list of that attribute; an empty string when the folder has none
// or its file system keeps none, nullopt when it cannot be read.
std::optional<std::string> list_of(int folder, const char* attribute) {
    // The folder is held by an O_PATH descriptor, which the attribute calls do not take; its
    // entry in /proc leads to the very folder.
    std::string const path = "/proc/self/fd/" + std::to_string(folder);
    // The attribute is sized and then read. Up to four tries allow for it growing between the two
    // calls; if every try hits ERANGE, errno stays ERANGE and the result is nullopt.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t const size = ::getxattr(path.c_str(), attribute, nullptr, 0);
        if (size < 0) break;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        ssize_t const read = ::getxattr(path.c_str(), attribute, bytes.data(), bytes.size());
        if (read >= 0) {
            bytes.resize(static_cast<std::size_t>(read));
            return bytes;
        }
        if (errno != ERANGE) break;  // else it grew meanwhile: ask again
    }
    // No attribute and a file system without attributes both mean no list, so the caller uses the
    // mode bits.
    if (errno == ENODATA || errno == ENOTSUP) return std::string();
    return std::nullopt;
}

}  // namespace

std::optional<FolderWriters> writers_of_access_list(std::string_view bytes, const struct stat& status) {
    // The length must be 4 + 8n: 20 bytes gives two entries, while 22 bytes is rejected, as is any
    // other version.
    if (bytes.size() < header_size || (bytes.size() - header_size) % entry_size != 0 ||
        little_endian(bytes, 0, 4) != access_list_version)
        return std::nullopt;
    std::size_t const count = (bytes.size() - header_size) / entry_size;
    // With no mask entry, every permission passes.
    std::uint16_t mask = every_permission;
    // The mask is found in a first pass because it may come after the entries it limits.
    for (std::size_t i = 0; i < count; ++i)
        if (auto const entry = entry_at(bytes, i); entry.tag == mask_tag) mask = entry.permission;
    FolderWriters writers;
    writers.by_access_list = true;
    for (std::size_t i = 0; i < count; ++i) {
        Entry const entry = entry_at(bytes, i);
        bool const may_write = (entry.permission & mask & write_permission) != 0;
        switch (entry.tag) {
        // The owner is not a writer besides itself, and the mask entry is only a limit.
        case owner_tag:
        case mask_tag: break;
        case named_user_tag:
            if (may_write) writers.users.push_back(entry.id);
            break;
        case owning_group_tag:
            if (may_write) writers.groups.push_back(status.st_gid);
            break;
        case named_group_tag:
            if (may_write) writers.groups.push_back(entry.id);
            break;
        // The other entry is not cut by the mask, and it alone sets every_user.
        case other_tag: writers.every_user = (entry.permission & write_permission) != 0; break;
        // An unknown tag makes the whole list count as unreadable.
        default: return std::nullopt;
        }
    }
    return writers;
}

std::optional<FolderWriters> folder_writers(int folder, const struct stat& status) {
    auto const list = list_of(folder, access_list_attribute);
    if (!list) return std::nullopt;
    if (list->empty()) return writers_by_mode(status);
    return writers_of_access_list(*list, status);
}

std::optional<FolderWriters> default_writers(int folder, const struct stat& status) {
    auto const list = list_of(folder, default_list_attribute);
    if (!list) return std::nullopt;
    // A missing default list gives new entries no writers from it, so the result is an empty set
    // rather than the mode bits.
    if (list->empty()) return FolderWriters{};
    return writers_of_access_list(*list, status);
}

}  // namespace platform::detail
