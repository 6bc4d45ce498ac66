// bench-scale: the cost of the file layer's lookups as a folder grows.
//
//   bench-scale exists COUNT   one FileInfo of each of COUNT files, as a list made one per row
//   bench-scale walk COUNT     a folder of COUNT files walked and a record made of each entry
//                              (what the file list did for its rows)
//   bench-scale list COUNT     the walk alone (the file list now takes the rows' details from it)
//   bench-scale name COUNT     the free name after COUNT numbered recordings ("rec1.wav"...)
//   bench-scale playlist COUNT a playlist of the COUNT files read, a record made of each entry
//                              (what the playlist list does for its rows)
//
// Each run makes a device folder of its own in the host's temporary folder (SONBRIX_DEVICE),
// fills "\My Documents" with COUNT empty files and removes it at the end. It prints the
// CPU milliseconds (user + system) of the measured work alone, without the filling.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/playlist/open.h"
#include "app/text_utils.h"
#include "bench/scratch_device.h"
#include "foundation/file_info.h"
#include "foundation/finder.h"
#include "foundation/paths.h"
#include "platform/unicode.h"

namespace {

namespace fs = std::filesystem;

double cpu_milliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto const ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}


// The entries' paths alone.
class NamesWalk : public os::Finder {
public:
    bool on_file(const std::u16string& path) override { return take(path); }
    bool on_folder(const std::u16string& path) override { return take(path); }
    std::vector<std::u16string> paths;

private:
    bool take(const std::u16string& path) {
        paths.push_back(path);
        return true;
    }
};

class CountingWalk : public os::Finder {
public:
    bool on_file(const std::u16string& path) override { return count(path); }
    bool on_folder(const std::u16string& path) override { return count(path); }
    std::uint64_t bytes = 0;

private:
    bool count(const std::u16string& path) {
        bytes += os::FileInfo(path).get_full_size();
        return true;
    }
};

std::u16string device_name(const std::string& name) { return u"\\My Documents\\" + platform::utf8_to_utf16(name); }

std::string take_name(int i) { return "take " + std::to_string(i) + ".wav"; }

int usage() {
    std::fprintf(stderr, "usage: bench-scale exists|walk|list|name|playlist COUNT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    std::string const mode = argv[1];
    int const count = std::atoi(argv[2]);
    if (count < 1) return usage();
    bench::ScratchDevice device("bench-scale");
    bool const numbered = mode == "name";
    for (int i = 1; i <= count; ++i) {
        std::ofstream(device.documents() / (numbered ? "rec" + std::to_string(i) + ".wav" : take_name(i)));
    }
    if (mode == "playlist") {
        std::ofstream list(device.documents() / "all.m3u");
        list << "#EXTM3U\r\n";
        for (int i = 1; i <= count; ++i) list << "#EXTINF:1,\r\n\\My Documents\\" << take_name(i) << "\r\n";
    }
    os::FileInfo(u"\\My Documents").exists();  // the device set up, as a running program has it

    double const start = cpu_milliseconds();
    std::size_t found = 0;
    if (mode == "exists") {
        for (int i = 1; i <= count; ++i) found += os::FileInfo(device_name(take_name(i))).exists() ? 1 : 0;
    } else if (mode == "walk") {
        CountingWalk walk;
        os::find_files(walk, u"\\My Documents", u"*", u"*", false);
        found = walk.bytes == 0 ? static_cast<std::size_t>(count) : 0;
    } else if (mode == "list") {
        NamesWalk walk;
        os::find_files(walk, u"\\My Documents", u"*", u"*", false);
        found = walk.paths.size();
    } else if (mode == "name") {
        std::u16string const expected =
            count < 9999 ? u"rec" + platform::utf8_to_utf16(std::to_string(count + 1)) : u"";  // numbers end at 9999
        found = find_free_numbered_name(u"\\My Documents", u"rec", u"wav") == expected ? static_cast<std::size_t>(count)
                                                                                        : 0;
    } else if (mode == "playlist") {
        auto const list = playlist::open(u"\\My Documents\\all.m3u");
        if (list) {
            for (auto const& entry : list->get_entries()) found += os::FileInfo(entry.path).exists() ? 1 : 0;
        }
    } else {
        return usage();
    }
    double const spent = cpu_milliseconds() - start;
    if (found != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "bench-scale: wrong result (%zu of %d)\n", found, count);
        return 1;
    }
    std::printf("%.3f\n", spent);
    return 0;
}
