// notice: the device's notice program (\Windows\Notice.exe). It shows one message box on the
// screen of the device that SONBRIX_DEVICE names and ends once the box is answered. The
// platform starts it for a process that ends at once and so cannot wait for the answer
// itself: one whose window link cannot be made.
#include <cstdio>
#include <string>

#include "native/native_controls.h"
#include "platform/dialogs.h"
#include "platform/unicode.h"

constexpr const char* usage =
    "usage: notice CAPTION TEXT\n"
    "  shows TEXT in a message box titled CAPTION on the device's screen, and ends once it is\n"
    "  answered\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "notice: takes CAPTION TEXT, not %d argument%s\n%s", argc - 1, argc == 2 ? "" : "s", usage);
        return 2;
    }
    native::start_native_controls();
    MessageBoxW(nullptr, platform::utf8_to_utf16(argv[2]).c_str(), platform::utf8_to_utf16(argv[1]).c_str(), MB_OK);
    return 0;
}
