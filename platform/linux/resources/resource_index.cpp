/*
 * Finds a resource folder, reads its resources.txt index and looks up entries by kind and numeric
 * ID. find_resource drives each lookup: resource_folder picks the folder, read_resource_file loads
 * the index under a 64 KiB cap, and parse_index turns each valid line into a ResourceEntry holding
 * full file paths. Problems go to standard error through report_resource_problem. Nothing is
 * cached, so every lookup rereads and reparses the index.
 */
#include "platform/linux/resources/resource_index.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/errors.h"
#include "platform/linux/kernel/executable_file.h"
#include "platform/resources.h"

namespace platform::resources {
namespace {

// Upper bound in bytes on the index file; a larger file is treated as unreadable.
constexpr std::size_t largest_index = 64 * 1024;
// A line may name at most this many files; a fifth file makes the whole line invalid.
constexpr std::size_t most_files_per_entry = 4;
constexpr char index_name[] = "resources.txt";

bool is_folder(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

std::optional<ResourceKind> kind_of(const std::string& word) {
    if (word == "bitmap") return ResourceKind::bitmap;
    if (word == "icon") return ResourceKind::icon;
    if (word == "rcdata") return ResourceKind::rcdata;
    return std::nullopt;
}

std::optional<WORD> id_of(const std::string& word) {
    // Five digits at most keeps strtoul far from overflow; signs, spaces and hex digits are
    // rejected here.
    if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    unsigned long const value = std::strtoul(word.c_str(), nullptr, 10);
    // IDs run from 1 to 65535: "0" and "70000" pass the digit check but fail here.
    if (value == 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<WORD>(value);
}

// A file name of the folder itself: no separators, no "..", printable ASCII.
bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    for (char const c : name) {
        if (c == '/' || c == '\\' || c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

void report_resource_problem(const std::string& what) { std::fprintf(stderr, "sonbrix: resources: %s\n", what.c_str()); }

std::string resource_folder() {
    // The environment variable wins outright and is not checked to be a folder.
    if (char const* chosen = std::getenv("SONBRIX_RESOURCE_DIR")) return chosen;
    std::vector<std::string> candidates;
    if (std::string const beside = platform::detail::executable_folder(); !beside.empty()) candidates.push_back(beside + "/resources");
#ifdef SONBRIX_RESOURCE_BUILD_DIR
    candidates.push_back(SONBRIX_RESOURCE_BUILD_DIR);
#endif
#ifdef SONBRIX_RESOURCE_INSTALL_DIR
    candidates.push_back(SONBRIX_RESOURCE_INSTALL_DIR);
#endif
    // Candidates are tried in order: beside the executable, then the build folder, then the
    // install folder. The first existing folder wins, else the result is empty.
    for (auto const& folder : candidates) {
        if (is_folder(folder)) return folder;
    }
    return {};
}

std::optional<std::vector<std::uint8_t>> read_resource_file(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char block[4096];
    // The gcount test keeps the last short block, which fails read but still holds bytes; an empty
    // file yields an empty vector.
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        bytes.insert(bytes.end(), block, block + file.gcount());
        // Exactly limit bytes is accepted; one byte more gives nullopt without reading the rest.
        if (bytes.size() > limit) return std::nullopt;
    }
    if (file.bad()) return std::nullopt;
    return bytes;
}

std::vector<ResourceEntry> parse_index(const std::string& text, const std::string& folder,
                                       void (*report)(const std::string& line)) {
    std::vector<ResourceEntry> entries;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Strips a CRLF line ending so the last word on the line compares cleanly.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string kind_word, id_word;
        // Blank lines and lines whose first word starts with # are skipped without a report.
        if (!(words >> kind_word) || kind_word[0] == '#') continue;
        words >> id_word;
        auto const kind = kind_of(kind_word);
        auto const id = id_of(id_word);
        ResourceEntry entry;
        std::string file;
        bool good = kind && id;
        while (good && words >> file) {
            // The size check comes before the push, so with four files already held a fifth sets
            // good to false and the line is rejected.
            good = is_plain_file_name(file) && entry.files.size() < most_files_per_entry;
            entry.files.push_back(folder + "/" + file);
        }
        // Every kind needs at least one file, and rcdata exactly one: "rcdata 5 a.bin b.bin" is
        // rejected.
        good = good && !entry.files.empty() && (*kind != ResourceKind::rcdata || entry.files.size() == 1);
        if (!good) {
            // number counts every line, skipped ones included, so the reported line matches the
            // file.
            report(std::string(index_name) + " line " + std::to_string(number) + " is not \"bitmap|icon|rcdata ID FILE...\"; left out");
            continue;
        }
        entry.kind = *kind;
        entry.id = *id;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<ResourceEntry> find_resource(ResourceKind kind, WORD id) {
    std::string const folder = resource_folder();
    // read_resource_file is not tried when no folder was found.
    auto const text = folder.empty() ? std::nullopt : read_resource_file(folder + "/" + index_name, largest_index);
    if (!text) {
        report_resource_problem(folder.empty() ? std::string("no resource folder") : "no readable " + folder + "/" + index_name);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    auto const entries = parse_index(std::string(text->begin(), text->end()), folder,
                                     [](const std::string& line) { report_resource_problem(line); });
    for (auto const& entry : entries) {
        // When kind and ID repeat, the earliest valid line wins.
        if (entry.kind == kind && entry.id == id) return entry;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
}

}  // namespace platform::resources
