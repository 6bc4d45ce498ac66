/*
 * Writes a compiled skin image to its output path together with the picture files the source
 * names, including their companions. As a plain image, the bytes go to the output and every
 * picture is copied beside it. As an archive, a stored zip holds the image, named after the
 * output's stem with ".skin", plus the GIF and BMP pictures; other pictures are still copied
 * beside it. Files are written through a ".part" file that is renamed over the target.
 * read_whole_file and write_whole_file are also usable on their own.
 */
#include "tools/skin_compiler/skin_package.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/skin_compiler/picture_file.h"
#include "tools/skin_compiler/stored_zip.h"
#include "tools/skin_compiler/utf.h"

namespace skin_compiler {
namespace {

// The extension is lowercased, so ".GIF" and ".Bmp" go into the archive as well.
bool goes_into_archive(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".gif" || extension == ".bmp";
}

// Files shared by several picture names are listed once. The list is sorted so the package order
// does not depend on the order of the picture list.
std::vector<std::filesystem::path> picture_files(const SkinSource& source, const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (NamedEntry const& picture : source.pictures) {
        for (auto const& file : picture_files_with_companions(folder, utf16_to_utf8(picture.text))) {
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// An error, such as a target that does not exist yet, counts as not the same file, so the copy
// goes ahead.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

bool read_whole_file(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    // A directory is refused before any stream is opened on it.
    if (std::filesystem::is_directory(file, error)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;  // the stream buffer reports a failed read by throwing
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error reports failure
    // here.
    return !in.bad();
}

bool write_whole_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // The temporary sits next to the target, so the rename stays within one folder, and an
    // existing output is replaced only after the new bytes have been flushed.
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

bool write_skin_package(const std::vector<std::uint8_t>& image, const SkinSource& source,
                        const std::filesystem::path& picture_folder, const std::filesystem::path& output,
                        PackageKind kind, std::string& problem) {
    // A bare file name has an empty parent path, which is taken as the current directory.
    std::filesystem::path folder = output.parent_path().empty() ? "." : output.parent_path();
    std::error_code error;
    // A failure here is not reported directly; it shows up when a copy or the final write fails.
    std::filesystem::create_directories(folder, error);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    if (kind == PackageKind::archive) entries.push_back({output.stem().string() + ".skin", image});
    for (auto const& file : picture_files(source, picture_folder)) {
        if (kind == PackageKind::archive && goes_into_archive(file)) {
            std::vector<std::uint8_t> bytes;
            if (!read_whole_file(file, bytes)) {
                problem = "cannot read " + file.string();
                return false;
            }
            entries.push_back({file.filename().string(), std::move(bytes)});
            continue;
        }
        std::filesystem::path target = folder / file.filename();
        // Skipping this avoids copying a file onto itself when the picture folder is the output
        // folder.
        if (same_file(file, target)) continue;
        std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            problem = "cannot copy " + file.string() + " to " + target.string() + ": " + error.message();
            return false;
        }
    }
    // A plain package writes the image bytes unchanged.
    std::vector<std::uint8_t> bytes = kind == PackageKind::archive ? make_stored_zip(entries) : image;
    if (!write_whole_file(output, bytes)) {
        problem = "cannot write " + output.string();
        return false;
    }
    return true;
}

}  // namespace skin_compiler
