#include "app/playlist/list_m3u.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "app/playlist/numbers.h"
#include "foundation/file.h"
#include "foundation/paths.h"
#include "foundation/small_helpers.h"
#include "foundation/text_parse.h"
#include "foundation/text_read.h"

namespace playlist {
namespace {

constexpr std::u16string_view header = u"#EXTM3U";
constexpr std::u16string_view info_tag = u"#EXTINF";

// Lines of a text, one after the other, as views into it: a line ends at "\r", "\n", "\r\n"
// or "\n\r".
class LineReader {
public:
    explicit LineReader(std::u16string_view text) : rest_(text) {}

    bool at_end() const { return rest_.empty(); }
    std::u16string_view next() {
        std::size_t const stop = rest_.find_first_of(u"\r\n");
        if (stop == std::u16string_view::npos) return std::exchange(rest_, std::u16string_view());
        std::u16string_view const line = rest_.substr(0, stop);
        char16_t const other = rest_[stop] == u'\r' ? u'\n' : u'\r';
        std::size_t const after = stop + 1 < rest_.size() && rest_[stop + 1] == other ? stop + 2 : stop + 1;
        rest_.remove_prefix(after);
        return line;
    }

private:
    std::u16string_view rest_;
};

bool starts_with_header(std::u16string_view text) { return LineReader(text).next() == header; }

// A list of paths alone, without the header, is taken from a file named ".m3u" whose start
// is text: no control characters but line ends and tabs.
bool is_plain_list(const std::u16string& path, const std::u16string& start) {
    if (os::to_lower(os::get_extension(path)) != u"m3u") return false;
    return !start.empty() && std::none_of(start.begin(), start.end(), [](char16_t c) {
        return c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t';
    });
}

// "#EXTINF:<duration>,<title>" and the path after it; false when the first line is not such.
bool parse_entry(std::u16string_view info, std::u16string_view path, Entry& entry) {
    std::size_t const colon = info.find(u':');
    if (colon == std::u16string_view::npos) return false;
    std::size_t const comma = info.find(u',', colon + 1);
    if (comma == std::u16string_view::npos) return false;
    if (info.compare(0, colon, info_tag) != 0) return false;
    double duration = -1.0;
    if (!liba::parse_double(duration, info.data() + colon + 1, info.data() + comma)) duration = -1.0;
    entry.duration = duration;
    entry.path = path;
    return true;
}

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// A path that names its place from the list's own folder: no leading separator, no drive or
// scheme ("C:", "http:") and no leading path macro.
bool is_relative(std::u16string_view path) {
    return !path.empty() && !is_separator(path.front()) && path.front() != u'%' &&
           path.find(u':') == std::u16string_view::npos;
}

// The relative path below the folder, with "." and ".." taken away (".." at the top of the
// folder's tree stays there) and every separator a '\'.
std::u16string resolve_in_folder(const std::u16string& folder, std::u16string_view relative) {
    std::vector<std::u16string_view> parts;
    auto const add_parts = [&parts](std::u16string_view text, bool steps) {
        while (!text.empty()) {
            std::size_t const end = std::min(text.size(), text.find_first_of(u"\\/"));
            std::u16string_view const part = text.substr(0, end);
            text.remove_prefix(std::min(text.size(), end + 1));
            if (part.empty() || (steps && part == u".")) continue;
            if (steps && part == u"..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
    };
    add_parts(folder, false);
    add_parts(relative, true);
    std::u16string path = !folder.empty() && is_separator(folder.front()) ? u"\\" : u"";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += u'\\';
        path += parts[i];
    }
    return path;
}

// An entry's path line as the list file is to hold it: as it was read when that still names
// the entry's file from the folder of the file being written.
std::u16string written_path(const Entry& entry, const std::u16string& list_folder) {
    if (!entry.path_as_written.empty() && resolve_in_folder(list_folder, entry.path_as_written) == entry.path) {
        return entry.path_as_written;
    }
    return entry.path;
}

void append_utf16le(std::string& bytes, const std::u16string& text) {
    for (char16_t const c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
}

}  // namespace

ListM3U::ListM3U() : List(u"m3u") {}

ListM3U::ListM3U(const std::u16string& path) : List(u"m3u") { loaded_ = read(path); }

bool ListM3U::read(const std::u16string& path) {
    os::File file(path, 0);
    if (file.has_errors() || file.get_size() > max_file_bytes) return false;
    // A short look first, so that a large file of another kind is not read whole.
    std::u16string const start = liba::read_text(file, 100);
    bool const with_header = starts_with_header(start);
    if (!with_header && !is_plain_list(path, start)) return false;
    if (!file.seek(0)) return false;
    std::u16string const text = liba::read_text(file, max_file_bytes);
    LineReader reader(text);
    if (with_header && reader.next() != header) return false;
    std::u16string const folder = os::get_folder(path);
    std::vector<std::u16string_view> lines;
    while (!reader.at_end()) lines.push_back(reader.next());
    // An entry that cannot be read is left out and the rest of the list stays. An info line
    // takes the path line after it (a broken one is passed over with its path); a path
    // without an info line before it is an entry of unknown duration; other lines that
    // begin with "#" are comments.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string_view const line = lines[i];
        if (line.empty()) continue;
        Entry entry;
        if (line.starts_with(info_tag)) {
            bool const has_path = i + 1 < lines.size() && !lines[i + 1].starts_with(info_tag);
            std::u16string_view const path = has_path ? lines[++i] : std::u16string_view();
            if (!parse_entry(line, path, entry)) continue;
        } else if (line.starts_with(u"#")) {
            continue;
        } else {
            entry.path = line;
            entry.duration = -1.0;
        }
        if (is_relative(entry.path)) {
            entry.path_as_written = std::move(entry.path);
            entry.path = resolve_in_folder(folder, entry.path_as_written);
        }
        get_entries().push_back(std::move(entry));
    }
    return true;
}

bool ListM3U::save(const std::u16string& path) {
    std::u16string const folder = os::get_folder(path);
    std::u16string text = std::u16string(header) + u"\n";
    for (auto const& entry : get_entries()) {
        text += std::u16string(info_tag) + u":" + liba::int_to_wstring(saturated_int(entry.duration)) + u",\n";
        text += written_path(entry, folder) + u"\n";
    }
    std::string bytes = "\xFF\xFE";
    append_utf16le(bytes, text);

    os::File file(path, 1);
    if (file.has_errors()) return false;
    auto const size = static_cast<std::uint32_t>(bytes.size());
    return file.write(bytes.data(), size) == size && file.flush() && !file.has_errors();
}

}  // namespace playlist
