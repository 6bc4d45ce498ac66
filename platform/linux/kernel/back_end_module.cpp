/*
 * Finds entry points in back-end shared modules loaded from a list of folders, and caches each
 * lookup by file name and entry point. The folder list is SONBRIX_MODULE_DIR alone when that is
 * set; otherwise it is the executable's folder followed by any folders fixed at build time,
 * searched in that order. Results, failures included, stay in a process-wide map under one mutex
 * until forget_back_end_modules empties it, after which the next lookup searches again.
 */
#include "platform/linux/kernel/back_end_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/linux/kernel/executable_file.h"
#include "platform/linux/kernel/process_state.h"

namespace platform::detail {

namespace {

struct Lookup {
    void* entry = nullptr;
    std::string error;
};

struct ModuleCache {
    std::mutex lock;
    std::map<std::string, Lookup> lookups;  // by file name and entry point
};

ModuleCache& cache() {
    // Never destroyed, so lookups still work while other static objects are being torn down.
    static auto* const instance = new ModuleCache;  // lives to the process end
    return *instance;
}

Lookup look_up(const std::string& file_name, const char* entry_point) {
    std::vector<std::string> const folders = back_end_module_folders();
    for (auto const& folder : folders) {
        std::filesystem::path const path = std::filesystem::path(folder) / file_name;
        std::error_code missing;
        // The first folder holding a regular file of that name decides. A failure to load it, or
        // to find the entry in it, ends the search without trying later folders.
        if (!std::filesystem::is_regular_file(path, missing)) continue;
        // The module is never closed here, so a returned entry stays valid after the cache is
        // cleared.
        void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return {nullptr, dlerror()};
        void* const entry = dlsym(module, entry_point);
        if (!entry) return {nullptr, path.string() + " has no " + entry_point};
        return {entry, {}};
    }
    std::string searched;
    for (auto const& folder : folders) searched += (searched.empty() ? "" : ", ") + folder;
    return {nullptr, file_name + " is not in " + (searched.empty() ? "any folder" : searched)};
}

}  // namespace

std::vector<std::string> back_end_module_folders() {
    if (char const* chosen = std::getenv("SONBRIX_MODULE_DIR")) return {chosen};
    std::vector<std::string> folders;
    if (std::string const beside = executable_folder(); !beside.empty()) folders.push_back(beside);
#ifdef SONBRIX_MODULE_BUILD_DIR
    folders.push_back(SONBRIX_MODULE_BUILD_DIR);
#endif
#ifdef SONBRIX_MODULE_INSTALL_DIR
    folders.push_back(SONBRIX_MODULE_INSTALL_DIR);
#endif
    return folders;
}

void* find_back_end_entry(const std::string& file_name, const char* entry_point, std::string& error) {
    std::lock_guard guard(cache().lock);
    std::string const key = file_name + ':' + entry_point;
    auto found = cache().lookups.find(key);
    // Failed lookups are stored too, so a missing module is not searched for again until
    // forget_back_end_modules is called.
    if (found == cache().lookups.end()) found = cache().lookups.emplace(key, look_up(file_name, entry_point)).first;
    error = found->second.error;
    return found->second.entry;
}

void forget_back_end_modules() {
    std::lock_guard guard(cache().lock);
    cache().lookups.clear();
}

}  // namespace platform::detail
