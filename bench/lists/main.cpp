// bench-lists: the peak memory of reading a large playlist, as the program opens one.
//
//   bench-lists m3u MIB   an M3U list of about MIB MiB ("#EXTINF" and a path a pair)
//   bench-lists asx MIB   an ASX list of about MIB MiB (an ENTRY with its REF and TITLE each)
//
// Each run makes a device folder of its own in the host's temporary folder (SONBRIX_DEVICE),
// writes the list there a line at a time, opens it with playlist::open and removes the
// folder at the end. It prints one line: the file's size in MiB, the growth of the peak
// resident memory while the list was read in MB (over what was resident before), the
// entries read and "refused" when no list came of it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/playlist/open.h"
#include "bench/scratch_device.h"
#include "foundation/file_info.h"

namespace {

namespace fs = std::filesystem;

// A figure of /proc/self/status ("VmRSS", "VmHWM") in MB; -1 when it cannot be read.
double status_mb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;  // kB
    }
    return -1.0;
}

// Starts the peak resident memory afresh from what is resident now (Linux 4.0 on), so that
// what the process did before (writing the list) does not hide what reading costs.
bool reset_peak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }


// A path as a desktop list holds one: a card, an artist's folder, an album, a numbered title.
std::string entry_path(long i) {
    return "\\Storage Card\\Music\\Artist " + std::to_string(i / 200) + "\\Album " + std::to_string(i / 12) + "\\" +
           std::to_string(i % 12 + 1) + " Title of the song " + std::to_string(i) + ".mp3";
}

long write_list(const fs::path& file, bool asx, std::uintmax_t bytes) {
    std::ofstream out(file, std::ios::binary);
    out << (asx ? "<ASX version=\"3.0\">\r\n" : "#EXTM3U\r\n");
    long entries = 0;
    for (; static_cast<std::uintmax_t>(out.tellp()) < bytes; ++entries) {
        std::string const title = "Title of the song " + std::to_string(entries);
        if (asx) {
            out << "  <ENTRY><TITLE>" << title << "</TITLE><REF HREF=\"" << entry_path(entries) << "\"/></ENTRY>\r\n";
        } else {
            out << "#EXTINF:" << 180 + entries % 120 << "," << title << "\r\n" << entry_path(entries) << "\r\n";
        }
    }
    if (asx) out << "</ASX>\r\n";
    return entries;
}

int usage() {
    std::fprintf(stderr, "usage: bench-lists m3u|asx MIB\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    std::string const format = argv[1];
    double const mib = std::atof(argv[2]);
    if ((format != "m3u" && format != "asx") || mib <= 0) return usage();
    bench::ScratchDevice device("bench-lists");
    std::string const name = "big." + format;
    write_list(device.documents() / name, format == "asx", static_cast<std::uintmax_t>(mib * 1024 * 1024));
    std::u16string const path = u"\\My Documents\\big." + std::u16string(format.begin(), format.end());
    double const file_mib = static_cast<double>(os::FileInfo(path).get_full_size()) / (1024.0 * 1024.0);

    if (!reset_peak()) {
        std::fprintf(stderr, "bench-lists: the peak memory cannot be reset (/proc/self/clear_refs)\n");
        return 1;
    }
    double const before = status_mb("VmRSS");
    std::size_t entries = 0;
    bool refused = true;
    {
        auto const list = playlist::open(path);
        if (list) {
            refused = false;
            entries = list->get_entries().size();
        }
    }
    double const grown = status_mb("VmHWM") - before;
    std::printf("%.1f %.1f %zu%s\n", file_mib, grown, entries, refused ? " refused" : "");
    return 0;
}
