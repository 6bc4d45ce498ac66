#include "app/playlist/list_m3u.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/playlist/numbers.h"
#include "foundation/file.h"
#include "foundation/paths.h"
#include "foundation/small_helpers.h"
#include "foundation/text_convert.h"
#include "foundation/text_parse.h"
#include "foundation/text_read.h"

namespace playlist {
namespace {

constexpr std::u16string_view header = u"#EXTM3U";
constexpr std::u16string_view info_tag = u"#EXTINF";

enum class Encoding { code_page, utf16, utf8 };

// How a file's text is written, told by the byte-order mark at its start, and the mark's length.
std::pair<Encoding, std::uint32_t> encoding_of(const unsigned char* start, std::uint32_t count) {
    if (count >= 2 && start[0] == 0xFF && start[1] == 0xFE) return {Encoding::utf16, 2};
    if (count >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF) return {Encoding::utf8, 3};
    return {Encoding::code_page, 0};
}

// The text at the start of the file (at most 100 bytes): a UTF-8 text without its mark,
// otherwise as liba::read_text gives it. Empty when the file cannot be read.
std::u16string read_start(os::File& file) {
    constexpr std::uint32_t look = 100;
    std::string bytes(std::min(look, file.get_size()), '\0');
    auto const count = static_cast<std::uint32_t>(bytes.size());
    if (!file.seek(0) || file.read(bytes.data(), count) != count) return {};
    auto const [encoding, mark] = encoding_of(reinterpret_cast<const unsigned char*>(bytes.data()), count);
    std::u16string text;
    if (encoding == Encoding::utf8) {
        liba::utf8_to_wide(bytes.data() + mark, count - mark, text);
        return text;
    }
    return file.seek(0) ? liba::read_text(file, look) : std::u16string();
}

// The lines of a file, read a piece at a time from its start: UTF-16LE after the byte-order
// mark FF FE (a stray odd last byte left out), UTF-8 after the mark EF BB BF, otherwise text
// in the system code page. A line ends at "\r", "\n", "\r\n" or "\n\r"; a break at the
// very end starts no empty line.
class FileLines {
public:
    explicit FileLines(os::File& file) : file_(file), left_(file.get_size()) {}

    // The next line; false at the end of the text, or when a read came short (failed).
    bool next(std::u16string& line) {
        line.clear();
        std::string narrow;
        bool taken = false;  // a character of this line, or its break, was taken
        for (;;) {
            if (at_ == buffer_.size() && !fill()) break;
            char16_t const c = wide_ ? static_cast<char16_t>(static_cast<unsigned char>(buffer_[at_]) |
                                                              static_cast<unsigned char>(buffer_[at_ + 1]) << 8)
                                     : static_cast<char16_t>(static_cast<unsigned char>(buffer_[at_]));
            at_ += wide_ ? 2 : 1;
            if (std::exchange(partner_, u'\0') == c && c != u'\0') continue;  // the second half of a break
            taken = true;
            if (c == u'\r' || c == u'\n') {
                partner_ = c == u'\r' ? u'\n' : u'\r';
                break;
            }
            if (wide_) line.push_back(c);
            else narrow.push_back(buffer_[at_ - 1]);
        }
        if (!wide_ && !narrow.empty()) {
            if (encoding_ == Encoding::utf8) liba::utf8_to_wide(narrow.data(), narrow.size(), line);
            else liba::multibyte_to_wide(narrow.data(), narrow.size(), line);
        }
        return taken && !failed_;
    }
    bool failed() const { return failed_; }

private:
    static constexpr std::uint32_t piece_bytes = 64 * 1024;  // even: UTF-16 never splits

    bool fill() {
        if (!started_) {
            started_ = true;
            unsigned char start[3] = {0, 0, 0};
            std::uint32_t const looked = std::min<std::uint32_t>(left_, 3);
            if (!file_.seek(0) || file_.read(start, looked) != looked) {
                failed_ = true;
                return false;
            }
            auto const [encoding, mark] = encoding_of(start, looked);
            encoding_ = encoding;
            wide_ = encoding == Encoding::utf16;
            left_ -= mark;
            if (wide_) left_ &= ~1u;
            if (!file_.seek(mark)) {
                failed_ = true;
                return false;
            }
        }
        std::uint32_t const count = std::min(left_, piece_bytes);
        if (count == 0) return false;
        buffer_.resize(count);
        at_ = 0;
        if (file_.read(buffer_.data(), count) != count) {
            failed_ = true;
            buffer_.clear();
            return false;
        }
        left_ -= count;
        return true;
    }

    os::File& file_;
    std::uint32_t left_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool started_ = false;
    Encoding encoding_ = Encoding::code_page;
    bool wide_ = false;  // UTF-16: two bytes a character
    bool failed_ = false;
    char16_t partner_ = u'\0';  // the break character that, next, would end no line of its own
};

bool starts_with_header(std::u16string_view text) {
    return text.substr(0, text.find_first_of(u"\r\n")) == header;
}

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
    if (file.has_errors()) return false;
    // A short look first: a file of another kind is not read on.
    std::u16string const start = read_start(file);
    bool const with_header = starts_with_header(start);
    if (!with_header && !is_plain_list(path, start)) return false;
    if (file.get_size() > max_file_bytes) {
        refusal_ = liba::FileRefusal::too_large;
        return false;
    }
    FileLines lines(file);
    std::u16string const folder = os::get_folder(path);
    std::u16string line;
    if (with_header && (!lines.next(line) || line != header)) {
        if (lines.failed()) refusal_ = liba::FileRefusal::unreadable;
        return false;
    }
    auto const add = [&](Entry entry) {
        if (is_relative(entry.path)) {
            entry.path_as_written = std::move(entry.path);
            entry.path = resolve_in_folder(folder, entry.path_as_written);
        }
        get_entries().push_back(std::move(entry));
    };
    // An entry that cannot be read is left out and the rest of the list stays. An info line
    // takes the path line after it (a broken one is passed over with its path) unless that
    // is an info line too; a path without an info line before it is an entry of unknown
    // duration; other lines that begin with "#" are comments.
    std::optional<std::u16string> info;
    auto const add_info = [&](std::u16string_view path_line) {
        Entry entry;
        if (parse_entry(*info, path_line, entry)) add(std::move(entry));
        info.reset();
    };
    while (lines.next(line) && get_entries().size() <= max_entries) {
        bool const is_info = line.starts_with(info_tag);
        if (info && !is_info) {
            add_info(line);
            continue;
        }
        if (info) add_info(u"");
        if (is_info) {
            info = line;
        } else if (!line.empty() && !line.starts_with(u"#")) {
            Entry entry;
            entry.path = line;
            add(std::move(entry));
        }
    }
    if (info && !lines.failed()) add_info(u"");
    if (lines.failed() || get_entries().size() > max_entries) {
        refusal_ = lines.failed() ? liba::FileRefusal::unreadable : liba::FileRefusal::too_large;
        get_entries() = {};
        return false;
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
