/*
 * Turns an XML package manifest, a Package element holding File and Value children, into a
 * Manifest, or into nullopt with one error sentence for the first problem found. The package name
 * and InstallDir are read first, because every File target and String value has "%InstallDir%"
 * replaced by the expanded install folder. Sources and the setup library are resolved against the
 * given source folder and must be readable files when the manifest is read.
 */
#include "tools/package_installer/manifest.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/unicode.h"

namespace installer {
namespace {

std::u16string replace_install_folder(std::u16string text, const std::u16string& install_folder) {
    std::u16string const placeholder = u"%InstallDir%";
    // The search goes on after the inserted folder, so a folder that itself contains the
    // placeholder is not replaced again; "%InstallDir%\a.exe" with "\Apps\X" becomes
    // "\Apps\X\a.exe".
    for (auto at = text.find(placeholder); at != std::u16string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), install_folder);
        at += install_folder.size();
    }
    return os::expand_path_macros(text);
}

// A device path starts with a slash or backslash; an empty one is not.
bool is_device_path(const std::u16string& path) { return !path.empty() && (path[0] == u'\\' || path[0] == u'/'); }

bool readable_file(const std::string& path) {
    std::error_code ignored;
    // A stat error counts as not a regular file, and the file must also open for reading.
    return std::filesystem::is_regular_file(path, ignored) && std::ifstream(path, std::ios::binary).good();
}

// The manifest's text; false with the reason when it cannot be read.
bool read_manifest_text(const std::string& path, std::string& text, std::string& error) {
    std::error_code ignored;
    // A folder is refused first, with its own reason, before the stream is opened.
    if (std::filesystem::is_directory(path, ignored)) {
        error = "cannot read the manifest " + path + ": it is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the manifest " + path + ": " + std::strerror(errno);
        return false;
    }
    try {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        file.setstate(std::ios::badbit);  // the stream buffer reports a failed read by throwing
    }
    // Reading through the stream buffer leaves the stream's state alone, so badbit here comes only
    // from the catch above.
    if (file.bad()) {
        error = "cannot read the manifest " + path;
        return false;
    }
    return true;
}

std::string source_path(const std::string& source_folder, const char* source) {
    std::filesystem::path const path(source);
    // An absolute source is kept and a relative one is joined to the source folder: "bin/app"
    // under "pkg" is "pkg/bin/app", while an empty source names the folder itself, which
    // readable_file then rejects.
    return (path.is_absolute() ? path : std::filesystem::path(source_folder) / path).string();
}

// An optional file whose source is missing is left out of the package.
bool read_file_entry(const pugi::xml_node& node, Manifest& manifest, const std::string& source_folder,
                     std::string& error) {
    PackageFile file;
    file.source = source_path(source_folder, node.attribute("Source").value());
    file.target = replace_install_folder(platform::utf8_to_utf16(node.attribute("Target").value()),
                                         manifest.install_folder);
    // The target is checked before the source, so a bad target is reported even when the source is
    // missing.
    if (!is_device_path(file.target)) {
        error = "the target of " + file.source + " is not a device path";
        return false;
    }
    if (!readable_file(file.source)) {
        std::error_code ignored;
        // Optional excuses only a source that does not exist at all; one that exists but is a
        // folder or cannot be opened is still an error.
        if (node.attribute("Optional").as_bool() && !std::filesystem::exists(file.source, ignored)) return true;
        error = "cannot read the file " + file.source;
        return false;
    }
    manifest.files.push_back(std::move(file));
    return true;
}

bool read_value_entry(const pugi::xml_node& node, const Manifest& manifest, PackageValue& value, std::string& error) {
    value.key = platform::utf8_to_utf16(node.attribute("Key").value());
    value.name = platform::utf8_to_utf16(node.attribute("Name").value());
    HKEY root = nullptr;
    os::split_registry_path(value.key, root);
    if (!root) {
        error = "the key " + std::string(node.attribute("Key").value()) + " is under no known root";
        return false;
    }
    // A String attribute, even an empty one, makes a string value and wins over any Dword.
    if (auto text = node.attribute("String")) {
        value.text = replace_install_folder(platform::utf8_to_utf16(text.value()), manifest.install_folder);
        return true;
    }
    std::string const number = node.attribute("Dword").value();
    // The whole Dword text must be a decimal number in range: "12" is read, while "", "0x10",
    // "12a" or a number too large for value.number all give the same error.
    auto const [end, failure] = std::from_chars(number.data(), number.data() + number.size(), value.number);
    if (number.empty() || failure != std::errc() || end != number.data() + number.size()) {
        error = "the value " + std::string(node.attribute("Name").value()) + " has neither a String nor a Dword";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Manifest> read_manifest(const std::string& manifest_path, const std::string& source_folder,
                                      std::string& error) {
    std::string text;
    if (!read_manifest_text(manifest_path, text, error)) return std::nullopt;
    pugi::xml_document document;
    auto const parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = "cannot read the manifest " + manifest_path + ": " + parsed.description();
        return std::nullopt;
    }
    // With no Package element the node is empty and its attributes read as "", so the name check
    // below reports it.
    auto const package = document.child("Package");
    Manifest manifest;
    manifest.name = platform::utf8_to_utf16(package.attribute("Name").value());
    manifest.install_folder = os::expand_path_macros(platform::utf8_to_utf16(package.attribute("InstallDir").value()));
    if (manifest.name.empty() || manifest.name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos ||
        manifest.name == u"." || manifest.name == u"..") {
        error = "the manifest names no usable package (Package Name)";
        return std::nullopt;
    }
    if (!is_device_path(manifest.install_folder)) {
        error = "the manifest's InstallDir is not a device path";
        return std::nullopt;
    }
    // An empty Setup attribute resolves to the source folder itself and fails the readable check.
    manifest.setup_library = source_path(source_folder, package.attribute("Setup").value());
    if (!readable_file(manifest.setup_library)) {
        error = "cannot read the setup library " + manifest.setup_library;
        return std::nullopt;
    }
    for (auto const& node : package.children("File")) {
        if (!read_file_entry(node, manifest, source_folder, error)) return std::nullopt;
    }
    for (auto const& node : package.children("Value")) {
        // The entry is made in place before it is filled; on failure the whole manifest is
        // dropped, so a half-filled value never leaves this function.
        if (!read_value_entry(node, manifest, manifest.values.emplace_back(), error)) return std::nullopt;
    }
    return manifest;
}

}  // namespace installer
