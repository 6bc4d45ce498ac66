// The device's notice program (inside the Linux back end only): a process of its own that
// shows one message box on the screen for a process that must end at once. A process that
// cannot be reached ends without waiting for its user's answer, so that whoever waits for
// its window or its end (the start screen's item that started it) is not kept waiting.
#pragma once

#include <string>

namespace platform::detail {

// Where the package installs it on the device.
inline constexpr char16_t notice_program_path[] = u"\\Windows\\Notice.exe";

// Whether this process is the notice program: its own windows never start another notice.
bool is_notice_program();

// Starts the notice program with the box's caption and text; false when the device has
// none or it cannot be started.
bool start_notice(const std::u16string& caption, const std::u16string& text);

}  // namespace platform::detail
