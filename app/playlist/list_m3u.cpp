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
        get_entries().push_back(std::move(entry));
    }
    return true;
}

bool ListM3U::save(const std::u16string& path) {
    std::u16string text = std::u16string(header) + u"\n";
    for (auto const& entry : get_entries()) {
        text += std::u16string(info_tag) + u":" + liba::int_to_wstring(saturated_int(entry.duration)) + u",\n";
        text += entry.path + u"\n";
    }
    std::string bytes = "\xFF\xFE";
    append_utf16le(bytes, text);

    os::File file(path, 1);
    if (file.has_errors()) return false;
    auto const size = static_cast<std::uint32_t>(bytes.size());
    return file.write(bytes.data(), size) == size && file.flush() && !file.has_errors();
}

}  // namespace playlist
