// help-viewer: the device's viewer of HTML help pages, the program that opens .htm files
// (HKEY_CLASSES_ROOT\htmfile\Shell\Open\Command). Its command line is the page's device
// path, quoted or not. A viewer that runs already shows the page instead.
#include <cstdio>
#include <string>

#include "platform/messages.h"
#include "platform/unicode.h"
#include "platform/windows.h"
#include "tools/help_viewer/help_window.h"

namespace {

// The command line's words joined again, without the quotes around them.
std::u16string page_path(int argc, char** argv) {
    std::string line;
    for (int index = 1; index < argc; ++index) line += (index > 1 ? " " : "") + std::string(argv[index]);
    std::u16string path = platform::utf8_to_utf16(line);
    auto const blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!path.empty() && blank(path.back())) path.pop_back();
    std::size_t start = 0;
    while (start < path.size() && blank(path[start])) ++start;
    path.erase(0, start);
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    return path;
}

bool pass_to_running_viewer(const std::u16string& path) {
    HWND const running = FindWindowW(help_viewer::window_class_name, nullptr);
    if (!running) return false;
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(char16_t));
    data.lpData = const_cast<char16_t*>(path.c_str());
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    SetForegroundWindow(running);
    return true;
}

}  // namespace

constexpr const char* usage =
    "usage: help-viewer PAGE\n"
    "  shows the help page PAGE, a device path such as \\Program Files\\Sonbrix\\Help.htm (the\n"
    "  program's help page), on the screen of the device that SONBRIX_DEVICE names; a viewer\n"
    "  that runs already shows it instead\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::u16string const path = page_path(argc, argv);
    platform::end_unless_screen_answers();
    if (pass_to_running_viewer(path)) return 0;
    help_viewer::HelpWindow window;
    if (!window.open(path)) {
        std::fprintf(stderr, "help-viewer: its window cannot be made\n");
        return 1;
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
