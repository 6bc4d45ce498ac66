/*
 * Keeps wake-up registrations as small text files (".wake") in the device's wake-up folder, each
 * holding the application's name, the host program and a local time as seven numbers, one item per
 * line. write_registration builds the whole text, writes it to a ".new" file beside the target and
 * renames it over the registration. read_registrations scans the folder and skips files that do
 * not parse. WakeUpLock takes an exclusive flock on state.lock or agent.lock for as long as it
 * lives. time_key turns a time into an integer so that registrations can be compared with each
 * other and with local_time_now.
 */
#include "platform/linux/wake_up/wake_up_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "platform/datetime.h"
#include "platform/linux/files/host_io.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/linux/kernel/run_folder.h"
#include "platform/unicode.h"

namespace platform::detail {
namespace {

constexpr const char* registration_extension = ".wake";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Returns nullopt when the file has fewer than three lines or the third holds fewer than seven
// numbers.
std::optional<WakeUpRegistration> read_registration(const std::string& file) {
    std::ifstream in(file);
    std::string application, program, time_line;
    if (!std::getline(in, application) || !std::getline(in, program) || !std::getline(in, time_line)) {
        return std::nullopt;
    }
    WakeUpRegistration registration;
    registration.file = file;
    registration.application = utf8_to_utf16(application);
    registration.host_program = program;
    std::istringstream fields(time_line);
    unsigned values[7];
    for (unsigned& value : values) {
        if (!(fields >> value)) return std::nullopt;
    }
    SYSTEMTIME& t = registration.time;
    t.wYear = static_cast<WORD>(values[0]);
    t.wMonth = static_cast<WORD>(values[1]);
    t.wDay = static_cast<WORD>(values[2]);
    t.wHour = static_cast<WORD>(values[3]);
    t.wMinute = static_cast<WORD>(values[4]);
    t.wSecond = static_cast<WORD>(values[5]);
    t.wMilliseconds = static_cast<WORD>(values[6]);
    return registration;
}

}  // namespace

std::string wake_up_folder(const std::string& device_folder) {
    return owned_device_subfolder(device_folder, "wakeup");
}

// Opens or creates the lock file, refusing a symbolic link at its name, and locks it exclusively.
// Without wait, a lock held elsewhere leaves held_ false at once. An flock cut short by a signal
// (EINTR) is retried. The lock lasts until the destructor closes the descriptor.
WakeUpLock::WakeUpLock(const std::string& path, bool wait) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    int result;
    while ((result = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
}

WakeUpLock::~WakeUpLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string state_lock_path(const std::string& folder) { return folder + "/state.lock"; }
std::string agent_lock_path(const std::string& folder) { return folder + "/agent.lock"; }

// Lowering each character before run_file_name gives names that differ only in case one shared
// registration file.
std::string registration_file(const std::string& folder, std::u16string_view application) {
    std::u16string lower(application);
    for (char16_t& c : lower) c = to_lower(c);
    return folder + "/" + run_file_name(lower) + registration_extension;
}

bool write_registration(const WakeUpRegistration& registration) {
    SYSTEMTIME const& t = registration.time;
    std::ostringstream text;
    text << utf16_to_utf8(registration.application) << '\n'
         << registration.host_program << '\n'
         << t.wYear << ' ' << t.wMonth << ' ' << t.wDay << ' ' << t.wHour << ' ' << t.wMinute << ' ' << t.wSecond
         << ' ' << t.wMilliseconds << '\n';
    // A new file beside the registration (never through a link planted at its name) that
    // takes its place once written whole.
    std::string const temporary = registration.file + ".new";
    FileDescriptor file(create_new_file(temporary, 0644));
    if (!file.valid()) return false;
    // If any step fails, the temporary file is removed and the earlier registration stays as it
    // was.
    if (!write_all(file.get(), text.str()) || ::fsync(file.get()) != 0 ||
        ::rename(temporary.c_str(), registration.file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<WakeUpRegistration> read_registrations(const std::string& folder) {
    std::vector<WakeUpRegistration> registrations;
    DIR* const dir = opendir(folder.c_str());
    if (!dir) return registrations;
    // Entries come in readdir's unspecified order, so the vector is not sorted by time.
    while (dirent const* entry = readdir(dir)) {
        std::string const name = entry->d_name;
        if (!ends_with(name, registration_extension)) continue;
        if (auto registration = read_registration(folder + "/" + name)) registrations.push_back(*registration);
    }
    closedir(dir);
    return registrations;
}

// Each multiplier is larger than the field's greatest value (13 > 12 months, 32 > 31 days), so
// keys sort as times do. With year 0, month 1 day 2 gives (0*13+1)*32+2 = 34, and month 2 day 1
// gives (0*13+2)*32+1 = 65.
std::int64_t time_key(const SYSTEMTIME& t) {
    std::int64_t key = t.wYear;
    key = key * 13 + t.wMonth;
    key = key * 32 + t.wDay;
    key = key * 24 + t.wHour;
    key = key * 60 + t.wMinute;
    key = key * 60 + t.wSecond;
    return key * 1000 + t.wMilliseconds;
}

SYSTEMTIME local_time_now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return t;
}

}  // namespace platform::detail
