// The names of a folder by their lower-case form (inside the Linux back end only), so that
// a name is found ignoring case without reading the whole folder for every lookup.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::detail {

// Every host name of a folder by its lower-case form.
struct IndexedNames {
    std::unordered_multimap<std::u16string, std::string> by_key;
};

// The host names of the folder that equal name ignoring case, smallest first (empty when
// there is none); nullopt with errno when the folder cannot be read. A folder's index is
// kept while its change time stays the same, and only once that change time lies far
// enough in the past that a later change cannot carry the same time.
std::optional<std::vector<std::string>> host_names_ignoring_case(const std::string& folder, std::u16string_view name);

// Every host name of the folder (the index itself, shared: it never changes once made);
// null with errno when the folder cannot be read.
std::shared_ptr<const IndexedNames> folder_names(const std::string& folder);
// Whether the names hold one that equals name ignoring case.
bool contains_ignoring_case(const IndexedNames& names, std::u16string_view name);

// Drops what is known of the folder; the file layer calls it whenever it adds, removes or
// renames an entry of that folder.
void forget_folder_index(const std::string& folder);
// As above for the folder that holds the entry.
void forget_folder_index_of(const std::string& host_path);

}  // namespace platform::detail
