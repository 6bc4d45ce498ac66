/*
 * Keeps a package's install log as tab-separated lines in the package's folder: read_install_log
 * parses it with split_tabs, write_install_log replaces it whole through a side file and a rename,
 * and remove_install_log deletes it. Reading and removing look only for a log that already exists
 * on the host, while writing asks for the path the log should have and makes its folders.
 */
#include "tools/package_installer/install_log.h"

#include <filesystem>
#include <fstream>

#include "platform/device.h"
#include "platform/unicode.h"

namespace installer {
namespace {

std::optional<std::string> log_host_path(const std::u16string& package_name) {
    return platform::host_path(package_folder(package_name) + u"\\install.log");
}

}  // namespace

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each tab ends a field, so "a\t\tb" gives "a", "", "b", and a line with no tab gives the
    // whole line as its one field.
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::u16string package_folder(const std::u16string& package_name) { return u"\\Windows\\AppMgr\\" + package_name; }

std::optional<InstallLog> read_install_log(const std::u16string& package_name) {
    // A look for a package that is not there makes nothing on the device.
    auto const path = platform::existing_host_path(package_folder(package_name) + u"\\install.log");
    if (!path) return std::nullopt;
    std::ifstream in(*path);
    if (!in) return std::nullopt;
    InstallLog log;
    for (std::string line; std::getline(in, line);) {
        auto const fields = split_tabs(line);
        // An empty line or one with no tab has a single field and is skipped; lines with an
        // unknown first field are ignored too.
        if (fields.size() < 2) continue;
        auto const path_field = platform::utf8_to_utf16(fields[1]);
        if (fields[0] == "install-folder") log.install_folder = path_field;
        else if (fields[0] == "folder") log.folders.push_back(path_field);
        else if (fields[0] == "file") log.files.push_back(path_field);
        else if (fields[0] == "value" && fields.size() == 3) {
            log.values.push_back({path_field, platform::utf8_to_utf16(fields[2])});
        }
    }
    return log;
}

bool write_install_log(const std::u16string& package_name, const InstallLog& log) {
    auto const path = log_host_path(package_name);
    if (!path) return false;
    std::error_code error;
    // A failure here is not reported; it shows up as the stream below failing to open.
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), error);
    // The log is written whole to a ".new" file beside it, so the rename at the end is the only
    // step that touches the log itself.
    std::string const partial = *path + ".new";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << "install-folder\t" << platform::utf16_to_utf8(log.install_folder) << '\n';
        for (auto const& folder : log.folders) out << "folder\t" << platform::utf16_to_utf8(folder) << '\n';
        for (auto const& file : log.files) out << "file\t" << platform::utf16_to_utf8(file) << '\n';
        for (auto const& value : log.values) {
            out << "value\t" << platform::utf16_to_utf8(value.key) << '\t' << platform::utf16_to_utf8(value.name)
                << '\n';
        }
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(partial, *path, error);
    return !error;
}

bool remove_install_log(const std::u16string& package_name) {
    auto const path = platform::existing_host_path(package_folder(package_name) + u"\\install.log");
    // No log means nothing to remove, which counts as success.
    if (!path) return true;
    std::error_code error;
    std::filesystem::remove(*path, error);
    return !error;
}

}  // namespace installer
