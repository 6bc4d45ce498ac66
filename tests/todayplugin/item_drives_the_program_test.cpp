// The item library on the start screen (today-host) and the program Sonbrix, both as
// processes on one headless screen of a device on which the program is installed: the
// item's taps act on the running program, or start it, and the item shows what it does.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/message_timeout.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tests/support/captured_errors.h"
#include "tests/support/channel_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/expected_image.h"
#include "tests/support/child_work.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"
#include "tests/todayplugin/item_buttons.h"
#include "tests/todayplugin/registry_values.h"

namespace {

using platform::screen::ScreenPicture;
using platform::screen::ScreenWindow;
using testing_support::CapturedErrors;
using testing_support::ChildProcess;
using testing_support::eventually;

// With the default settings a new recording is the first numbered MP3 file in the documents folder.
constexpr char first_recording[] = "My Documents/1.mp3";
// About six seconds of it (32 kbit/s): long enough to tap through its playback.
constexpr std::uintmax_t six_seconds_of_recording = 24000;

// The item's buttons, and where its time and file name are, in the item skin at 240 pixels
// wide.
using namespace today_item_test;

struct Area {
    int left, top, right, bottom;
};
constexpr Area elapsed_time{40, 27, 96, 49};

long read_number(const char* path) {
    long value = 0;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%ld", &value) != 1) value = 0;
        std::fclose(file);
    }
    return value;
}

// The process ids given out after that one, as the kernel gives them (upwards, starting
// again low once past the highest).
std::vector<long> process_ids_after(long pid, int count) {
    long const highest = read_number("/proc/sys/kernel/pid_max");
    std::vector<long> ids;
    for (int i = 0; i < count; ++i) {
        pid = pid + 1 >= highest ? 301 : pid + 1;
        ids.push_back(pid);
    }
    return ids;
}

struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
};

Address host_wide_address(long pid) {
    Address a;
    a.address.sun_family = AF_UNIX;
    std::string const name = "sonbrix-windows-" + std::to_string(pid);
    std::memcpy(a.address.sun_path + 1, name.data(), name.size());
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return a;
}

Address path_address(const std::string& path) {
    Address a;
    a.address.sun_family = AF_UNIX;
    if (path.size() < sizeof a.address.sun_path) std::memcpy(a.address.sun_path, path.c_str(), path.size() + 1);
    a.length = sizeof a.address;
    return a;
}

// 1 when the name is held now, by this process or (the host is shared) another one.
int hold(const Address& a) {
    int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0 || ::listen(fd, 1) != 0) {
        bool const taken = errno == EADDRINUSE;
        ::close(fd);
        return taken ? 1 : 0;
    }
    return 1;
}

// The other user's process of NamesOfOtherUser: <folder of links> <count>. It holds the
// host-wide names of the process ids given out next and a name in the folder, prints "<names
// held> <1 when it made the name in the folder>" and waits to be killed.
testing_support::ChildWork const holding_next_names{"hold-next-names", [](const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) return 2;
    int const count = std::stoi(arguments[1]);
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = std::max(descriptors.rlim_cur, std::min(descriptors.rlim_max, static_cast<rlim_t>(count) + 64));
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    int held = 0;
    for (long pid : process_ids_after(::getpid(), count)) held += hold(host_wide_address(pid));
    int const in_folder = hold(path_address(arguments[0] + "/" + std::to_string(::getpid() + 1)));
    std::cout << held << " " << in_folder << std::endl;
    for (;;) ::pause();
}};

// Another user's process that holds the names the device's next processes could use for
// their window links: the host-wide name that a link once had, for each of the next process
// ids, and a name in the device's folder of links if it could make one there.
class NamesOfOtherUser {
public:
    NamesOfOtherUser(const std::string& links_folder, int count)
        : process_(testing_support::test_program(),
                   testing_support::child_work_arguments("hold-next-names", {links_folder, std::to_string(count)}),
                   true) {
        std::sscanf(process_.read_line().c_str(), "%d %d", &held_, &in_folder_);
    }
    int held() const { return held_; }
    bool made_a_name_in_the_folder() const { return in_folder_ > 0; }

private:
    ChildProcess process_;
    int held_ = 0;
    int in_folder_ = 0;
};

// The window links of the device's next processes cannot be made while it lives: a folder
// stands where each of them would prepare its link, for each of the process ids the kernel
// gives out next (upwards, starting again low once past the highest).
class LinksThatCannotBeMade {
public:
    LinksThatCannotBeMade(const std::string& links_folder, int count) {
        std::filesystem::create_directories(links_folder);
        long const last = read_number("/proc/sys/kernel/ns_last_pid");
        for (long pid : process_ids_after(last > 0 ? last : ::getpid(), count)) {
            std::string const place = links_folder + "/" + std::to_string(pid) + ".new";
            if (std::filesystem::create_directory(place)) places_.push_back(place);
        }
    }
    ~LinksThatCannotBeMade() {
        for (auto const& place : places_) std::filesystem::remove(place);
    }
    LinksThatCannotBeMade(const LinksThatCannotBeMade&) = delete;
    LinksThatCannotBeMade& operator=(const LinksThatCannotBeMade&) = delete;

private:
    std::vector<std::string> places_;
};

// The first process that said on standard error that it ends for want of its window link.
std::optional<pid_t> first_ended_process(const std::string& errors) {
    std::string const said = "sonbrix: process ";
    std::size_t const at = errors.find(said);
    if (at == std::string::npos || errors.find(" ends: ", at) == std::string::npos) return std::nullopt;
    return static_cast<pid_t>(std::atol(errors.c_str() + at + said.size()));
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Whether the process has ended (gone, or ended and not yet collected).
bool has_ended(pid_t pid) {
    std::string const status = testing_support::read_host_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t const after_name = status.rfind(')');
    return after_name == std::string::npos || status.compare(after_name, 3, ") Z") == 0;
}

// The process's arguments, separated by spaces.
std::string command_line_of(pid_t pid) {
    std::string line = testing_support::read_host_file("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

class ItemDrivesTheProgramTest : public testing_support::DeviceTest {
protected:
    explicit ItemDrivesTheProgramTest(const char* size = "240x320", int scale = 1, bool shell = false)
        : screen_size(size), scale(scale), screen(size, shell) {}

    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        std::filesystem::copy(SONBRIX_DATA_STAGE, device.fs(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(SONBRIX_TODAY_PLUGIN, device.host_path("Windows/SonbrixTodayPlugin.dll"),
                                   std::filesystem::copy_options::overwrite_existing);
        todayplugin_test::register_item();
        install_program();
    }

    // As the package does: the program in its installation folder, which the registry names,
    // and the notice program in the Windows folder.
    void install_program() {
        std::filesystem::path const installed = device.host_path("Program Files/Sonbrix/Sonbrix.exe");
        std::filesystem::create_directories(installed.parent_path());
        std::filesystem::create_symlink(SONBRIX_PROGRAM, installed);
        testing_support::set_installation_folder(u"\\Program Files\\Sonbrix");
        std::filesystem::create_symlink(SONBRIX_NOTICE, device.host_path("Windows/Notice.exe"));
    }

    void TearDown() override {
        end_program();
        if (host_) {
            quit_host();
            host_->wait_for_exit();
        }
        // A tap that reached no program started one; none may outlive the test.
        if (main_window()) {
            ADD_FAILURE() << "the program was started again after the test had ended it";
            end_program();
        }
    }

    std::string log_path() const { return device.folder() + "/host.log"; }
    std::string log() const { return testing_support::read_host_file(log_path()); }

    // Once the host shows its item.
    void start_host() {
        host_ = std::make_unique<ChildProcess>(SONBRIX_TODAY_HOST, std::vector<std::string>{"--log", log_path()});
        ASSERT_TRUE(eventually([&] { return log().find("entry Sonbrix") != std::string::npos; })) << log();
        ASSERT_TRUE(screen.wait_idle());
        zero_time = time_shown();
    }

    int quit_host() {
        ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
        return quit.wait_for_exit();
    }

    // The installed program started as a user would, hidden; once its window is there.
    void start_program_hidden() { start_program({"-hide"}); }

    void start_program(const std::vector<std::string>& arguments) {
        program_ = std::make_unique<ChildProcess>(device.host_path("Program Files/Sonbrix/Sonbrix.exe"), arguments);
        ASSERT_TRUE(eventually([&] { return main_window().has_value(); }));
    }

    // Closes the program's window, which ends it; its exit code when the test started it.
    std::optional<int> end_program() {
        HWND const window = FindWindowW(u"SkinnerClass_Sonbrix", nullptr);
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(eventually([&] { return !main_window(); })) << "the program ends";
        if (!program_) return std::nullopt;
        int const code = program_->wait_for_exit();
        program_.reset();
        return code;
    }

    std::optional<ScreenWindow> main_window() {
        for (auto const& window : screen.windows()) {
            if (window.class_name == "SkinnerClass_Sonbrix") return window;
        }
        return std::nullopt;
    }

    bool program_in_front() {
        auto const window = main_window();
        return window && window->visible && window->foreground;
    }

    std::vector<ScreenWindow> message_boxes() {
        std::vector<ScreenWindow> boxes;
        for (auto const& window : screen.windows()) {
            if (window.class_name == "sonbrix_message_box" && window.visible) boxes.push_back(window);
        }
        return boxes;
    }

    std::optional<ScreenWindow> host_window() {
        for (auto const& window : screen.windows()) {
            if (window.class_name == "TodayScreen") return window;
        }
        return std::nullopt;
    }

    platform::screen::ScreenRect host_rect() {
        auto const window = host_window();
        return window ? window->rect : platform::screen::ScreenRect{};
    }

    void tap(const Button& button) {
        auto const rect = host_rect();
        ASSERT_TRUE(screen.control().tap(rect.left + button.x * scale, rect.top + button.y * scale)) << button.name;
    }

    // The screenshot, with the item's running time blanked when it runs.
    ScreenPicture item_picture(bool time_runs) {
        ScreenPicture picture = screen.screenshot();
        if (time_runs) {
            auto const rect = host_rect();
            for (int y = rect.top + elapsed_time.top * scale; y < rect.top + elapsed_time.bottom * scale; ++y)
                for (int x = rect.left + elapsed_time.left * scale; x < rect.left + elapsed_time.right * scale; ++x)
                    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = 0xFF808080;
        }
        return picture;
    }

    // Empty when the item shows the expected image, else why not.
    std::string difference_now(const std::string& look, bool time_runs) {
        screen.wait_idle();
        return testing_support::compare_with_expected(item_picture(time_runs), SONBRIX_TODAYPLUGIN_EXPECTED,
                                                      "item_" + look + "_" + screen_size);
    }

    // Empty once the item shows the expected image (it refreshes twice a second).
    std::string difference_from(const std::string& look, bool time_runs) {
        std::string difference;
        eventually([&] {
            difference = difference_now(look, time_runs);
            return difference.empty();
        });
        return difference;
    }

    // The pixels of the item's running time.
    std::vector<std::uint32_t> time_shown() {
        screen.wait_idle();
        ScreenPicture const picture = screen.screenshot();
        auto const rect = host_rect();
        std::vector<std::uint32_t> pixels;
        for (int y = rect.top + elapsed_time.top * scale; y < rect.top + elapsed_time.bottom * scale; ++y)
            for (int x = rect.left + elapsed_time.left * scale; x < rect.left + elapsed_time.right * scale; ++x)
                pixels.push_back(picture.at(x, y));
        return pixels;
    }

    std::uintmax_t recorded_size() {
        std::error_code error;
        auto const size = std::filesystem::file_size(device.host_path(first_recording), error);
        return error ? 0 : size;
    }

    // How many times the program's sound device has closed after playing (each close writes
    // what it played to a file of the device folder).
    std::size_t playbacks_closed() {
        std::filesystem::path const audio = device.folder() + "/audio";
        std::error_code error;
        std::size_t closed = 0;
        for (auto const& file : std::filesystem::directory_iterator(audio, error)) {
            if (file.path().filename().string().rfind("wave-out-", 0) == 0) ++closed;
        }
        return closed;
    }
    bool played_sound() { return playbacks_closed() > 0; }

    // Records about six seconds through the item and stops.
    void record_through_the_item() {
        tap(record);
        ASSERT_TRUE(eventually([&] { return recorded_size() > 0; })) << "a file appears on the device";
        EXPECT_EQ(difference_from("program_recording", true), "");
        // Longer than one guard time of eventually() on a loaded machine.
        for (int guard = 0; guard < 3 && recorded_size() < six_seconds_of_recording; ++guard)
            eventually([&] { return recorded_size() >= six_seconds_of_recording; });
        ASSERT_GE(recorded_size(), six_seconds_of_recording);
        EXPECT_TRUE(eventually([&] { return time_shown() != zero_time; })) << "the time runs";
        tap(stop);
        EXPECT_EQ(difference_from("program_idle", false), "");
    }

    std::string screen_size;
    int scale;
    testing_support::ScopedEnvironment audio_{"SONBRIX_AUDIO", "virtual"};
    testing_support::ScopedEnvironment input_{"SONBRIX_AUDIO_INPUT", "tone:440"};
    testing_support::TestScreen screen;
    std::unique_ptr<ChildProcess> host_;
    std::unique_ptr<ChildProcess> program_;
    // The item's time before anything has run: "00:00".
    std::vector<std::uint32_t> zero_time;
};

// The same on the large screen, where the item skin is drawn at twice its size.
class ItemDrivesTheProgramOnTheLargeScreenTest : public ItemDrivesTheProgramTest {
protected:
    ItemDrivesTheProgramOnTheLargeScreenTest() : ItemDrivesTheProgramTest("480x640", 2) {}
};

TEST_F(ItemDrivesTheProgramTest, EveryButtonActsOnTheRunningProgram) {
    start_program_hidden();
    start_host();
    EXPECT_EQ(difference_from("program_idle", false), "") << log();

    record_through_the_item();
    EXPECT_FALSE(main_window()->visible) << "the item's requests leave the program hidden";

    // Play plays the recording that has just stopped; Play pauses it and plays on. (Paused
    // at once, so that most of the six seconds remain for the resumed playback to be seen.)
    tap(play);
    EXPECT_EQ(difference_from("program_playing", true), "");
    tap(play);
    EXPECT_EQ(difference_from("program_play_paused", true), "");
    tap(play);
    EXPECT_EQ(difference_from("program_playing", true), "");
    // Its time runs.
    ASSERT_TRUE(eventually([&] { return time_shown() != zero_time; }));
    // With the recording alone in the list, Next and Previous play it again from its start:
    // the playback under way ends (its device closes) and the program plays on. (The item
    // shows 00:00 only for the first second of the new playback, which a loaded machine's
    // refresh may miss.)
    for (Button const& step : {next, previous}) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(eventually([&] { return time_shown() != zero_time; }));
        std::size_t const closed_before = playbacks_closed();
        tap(step);
        EXPECT_TRUE(eventually([&] {
            return playbacks_closed() > closed_before && !difference_now("program_idle", false).empty();
        }));
    }
    tap(stop);
    EXPECT_EQ(difference_from("program_idle", false), "");
    EXPECT_TRUE(eventually([&] { return played_sound(); }));

    // Record while recording pauses the recording.
    tap(record);
    ASSERT_TRUE(eventually([&] { return testing_support::host_file_exists(device.host_path("My Documents/2.mp3")); }));
    tap(record);
    EXPECT_EQ(difference_from("program_record_paused", true), "");
    tap(stop);
    EXPECT_EQ(difference_from("program_idle", false), "");

    EXPECT_FALSE(main_window()->visible);
    tap(activate);
    EXPECT_TRUE(eventually([&] { return program_in_front(); }));
    EXPECT_EQ(end_program(), 0);
}

TEST_F(ItemDrivesTheProgramOnTheLargeScreenTest, TheItemShowsTheProgramIdleRecordingAndPlaying) {
    start_program_hidden();
    start_host();
    EXPECT_EQ(difference_from("program_idle", false), "") << log();
    record_through_the_item();
    tap(play);
    EXPECT_EQ(difference_from("program_playing", true), "");
    tap(stop);
    EXPECT_EQ(difference_from("program_idle", false), "");
    EXPECT_EQ(end_program(), 0);
}

// The program shown before the start screen came forward goes back to the front.
TEST_F(ItemDrivesTheProgramTest, ActivateBringsTheProgramBackInFrontOfTheStartScreen) {
    start_program({});
    ASSERT_TRUE(eventually([&] { return program_in_front(); }));
    start_host();
    ASSERT_TRUE(eventually([&] { return !program_in_front(); })) << "the start screen is in front";
    EXPECT_EQ(difference_from("program_idle", false), "");
    tap(activate);
    EXPECT_TRUE(eventually([&] { return program_in_front(); }));
    EXPECT_EQ(end_program(), 0);
}

// The start screen with the shell's bars: the task bar shows the title of the window in front.
class ItemAndProgramWithTheShellTest : public ItemDrivesTheProgramTest {
protected:
    ItemAndProgramWithTheShellTest() : ItemDrivesTheProgramTest("240x320", 1, true) {}
};

// Exit from the program's File menu gives the front back to the start screen, with its title
// (the task bar's), without a tap.
TEST_F(ItemAndProgramWithTheShellTest, ExitFromTheProgramsMenuBringsTheStartScreenBackToTheFront) {
    start_host();
    ASSERT_TRUE(eventually([&] { return host_window() && host_window()->foreground; }));
    std::string const title = host_window()->title;
    ASSERT_FALSE(title.empty());
    start_program({});
    ASSERT_TRUE(eventually([&] { return program_in_front(); }));
    ASSERT_TRUE(screen.wait_idle());
    // "File" at the left of the menu bar; its last item is "Exit".
    ASSERT_TRUE(screen.control().tap(16, 307));
    ASSERT_TRUE(screen.wait_idle());
    ASSERT_TRUE(screen.control().tap(27, 282));
    EXPECT_EQ(program_->wait_for_exit(), 0);
    program_.reset();
    EXPECT_TRUE(eventually([&] {
        auto const host = host_window();
        return host && host->foreground && host->title == title;
    })) << "the start screen is in front";
}

// A file name beyond ASCII crosses the channel and shows as it is.
TEST_F(ItemDrivesTheProgramTest, TheItemShowsANameBeyondAscii) {
    Settings settings;
    settings.record.prefix = u"Café Ünter ";
    ASSERT_TRUE(settings.save(u"\\Program Files\\Sonbrix\\Sonbrix.xml"));
    start_program_hidden();
    start_host();
    tap(record);
    EXPECT_TRUE(eventually([&] {
        return testing_support::host_file_exists(device.host_path("My Documents/Café Ünter 1.mp3"));
    }));
    EXPECT_EQ(difference_from("program_recording_beyond_ascii", true), "");
    tap(stop);
    // A tap that reaches no program starts it: the program ends only once the stop has reached it.
    EXPECT_EQ(difference_from("program_idle", false), "");
    EXPECT_EQ(end_program(), 0);
}

// Another user of the machine holds the names that the next few thousand processes could
// use for their window links: the device is still its user's.
TEST_F(ItemDrivesTheProgramTest, NamesHeldByAnotherUserKeepNothingFromTheDevicesUser) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    std::string const links = device.folder() + "/run/windows";
    std::filesystem::create_directories(links);
    NamesOfOtherUser const names(links, 9000);
    ASSERT_GT(names.held(), 8000);
    EXPECT_FALSE(names.made_a_name_in_the_folder());

    start_host();
    EXPECT_EQ(difference_from("not_running", false), "") << log();
    tap(record);
    ASSERT_TRUE(eventually([&] { return recorded_size() > 0; })) << "the program started from the item records";
    EXPECT_EQ(difference_from("program_recording", true), "") << "the item reaches the program";
    tap(stop);
    EXPECT_EQ(difference_from("program_idle", false), "");
    tap(activate);
    EXPECT_TRUE(eventually([&] { return program_in_front(); })) << "the program shows";
    EXPECT_EQ(end_program(), std::nullopt);
    EXPECT_EQ(quit_host(), 0);
    EXPECT_EQ(host_->wait_for_exit(), 0);
    host_.reset();
}

// A program started by the test once a process of another process-id name space sharing the
// device (as it were) answers under the name of its window link in the device's folder: the
// program's link cannot be made.
class UnreachableProgram {
public:
    UnreachableProgram(const std::string& links_folder, const std::string& program, std::vector<std::string> arguments)
        // The shell waits for a line, then becomes the program (the same process id).
        : process_("/bin/sh", shell_arguments(program, std::move(arguments))) {
        std::filesystem::create_directories(links_folder);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string const path = links_folder + "/" + std::to_string(process_.pid());
        if (path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        holder_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(holder_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(holder_, 4) != 0) {
            ::close(holder_);
            holder_ = -1;
        }
    }
    ~UnreachableProgram() {
        if (holder_ >= 0) ::close(holder_);
    }
    UnreachableProgram(const UnreachableProgram&) = delete;
    UnreachableProgram& operator=(const UnreachableProgram&) = delete;

    bool link_taken() const { return holder_ >= 0; }
    void start() { process_.write_line("go"); }
    ChildProcess& process() { return process_; }

private:
    static std::vector<std::string> shell_arguments(const std::string& program, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-c", "read go; exec \"$0\" \"$@\"", program});
        return arguments;
    }

    ChildProcess process_;
    int holder_ = -1;
};

// A program whose window link cannot be made would run unreachable: it ends at once, and the
// notice program says why on the screen until the box is answered. The start screen and the
// help viewer, which have no box of their own, end the same way.
TEST_F(ItemDrivesTheProgramTest, AProgramThatCannotBeReachedSaysSoOnTheScreenAndEnds) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
    };
    Case const cases[] = {
        {"the program", device.host_path("Program Files/Sonbrix/Sonbrix.exe"), {"-hide"}},
        {"the start screen", SONBRIX_TODAY_HOST, {}},
        {"the help viewer", SONBRIX_HELP_VIEWER, {"\\Program Files\\Sonbrix\\Help.htm"}},
    };
    for (auto const& one : cases) {
        SCOPED_TRACE(one.name);
        UnreachableProgram program(device.folder() + "/run/windows", one.program, one.arguments);
        ASSERT_TRUE(program.link_taken());
        program.start();
        ASSERT_TRUE(eventually([&] { return message_boxes().size() == 1; })) << "no message on the screen";
        EXPECT_TRUE(eventually([&] { return program.process().exit_code_if_ended().has_value(); }))
            << "the program waits for the box";
        EXPECT_EQ(program.process().exit_code_if_ended(), 1);
        auto const boxes = message_boxes();
        ASSERT_EQ(boxes.size(), 1u) << "the box is still on the screen";
        EXPECT_NE(boxes[0].pid, program.process().pid());
        EXPECT_EQ(boxes[0].title, "Sonbrix");
        std::string const said = "This program ends: the device's other programs could not reach it.";
        EXPECT_NE(command_line_of(boxes[0].pid).find(said), std::string::npos);
        // The box shows before it takes the focus, which the key goes to.
        ASSERT_TRUE(eventually([&] {
            auto const shown = message_boxes();
            return shown.size() == 1 && shown[0].foreground && shown[0].focus == shown[0].window;
        }));
        ASSERT_TRUE(screen.wait_idle());
        ASSERT_TRUE(screen.control().press(0x0D));
        EXPECT_TRUE(eventually([&] { return message_boxes().empty(); })) << "the box is answered";
        EXPECT_TRUE(eventually([&] { return has_ended(boxes[0].pid); })) << "the notice program ends once answered";
    }
    EXPECT_FALSE(main_window()) << "the program runs on";
}

// Without a notice program that starts, the program shows the box itself and ends once it is
// answered: the message is not lost.
TEST_F(ItemDrivesTheProgramTest, WithoutTheNoticeProgramTheUnreachableProgramShowsTheBoxItself) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& notice);
    };
    Case const cases[] = {
        {"missing", [](const std::string& notice) { std::filesystem::remove(notice); }},
        {"not executable",
         [](const std::string& notice) {
             std::filesystem::remove(notice);
             testing_support::write_host_file(notice, "#!/bin/sh\n");
             using std::filesystem::perms;
             std::filesystem::permissions(notice, perms::owner_read | perms::owner_write);
         }},
    };
    for (auto const& one : cases) {
        SCOPED_TRACE(one.name);
        one.spoil(device.host_path("Windows/Notice.exe"));
        UnreachableProgram program(device.folder() + "/run/windows",
                                   device.host_path("Program Files/Sonbrix/Sonbrix.exe"), {"-hide"});
        ASSERT_TRUE(program.link_taken());
        program.start();
        ASSERT_TRUE(eventually([&] { return message_boxes().size() == 1; })) << "no message on the screen";
        EXPECT_EQ(message_boxes()[0].pid, program.process().pid());
        EXPECT_EQ(message_boxes()[0].title, "Sonbrix");
        ASSERT_TRUE(screen.wait_idle());
        ASSERT_TRUE(screen.control().press(0x0D));
        EXPECT_EQ(program.process().wait_for_exit(), 1);
        EXPECT_TRUE(eventually([&] { return message_boxes().empty(); }));
    }
}

// A tap that starts a program whose window link cannot be made: the program ends at once and
// says why, and the start screen goes on while the box that says why is on the screen. The
// notice program's own link cannot be made either: it shows its box all the same, and starts
// no other notice.
TEST_F(ItemDrivesTheProgramTest, ATapOnAProgramThatCannotBeReachedDoesNotWaitForItsBox) {
    CapturedErrors errors(device.folder() + "/errors.txt");
    start_host();
    errors.restore();
    LinksThatCannotBeMade const blocked(device.folder() + "/run/windows", 10000);

    tap(record);
    ASSERT_TRUE(eventually([&] { return !message_boxes().empty(); })) << "no message on the screen\n" << errors.text();
    std::optional<pid_t> program;
    ASSERT_TRUE(eventually([&] { return (program = first_ended_process(errors.text())).has_value(); }))
        << errors.text();
    EXPECT_TRUE(eventually([&] { return has_ended(*program); })) << "the program waits for its box";
    EXPECT_FALSE(message_boxes().empty()) << "the box is still on the screen";

    HWND const start_screen = FindWindowW(u"TodayScreen", nullptr);
    ASSERT_NE(start_screen, nullptr);
    EXPECT_TRUE(eventually([&] {
        ULONG_PTR result = 0;
        return SendMessageTimeoutW(start_screen, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != FALSE;
    })) << "the start screen answers";
    EXPECT_FALSE(message_boxes().empty()) << "the box is still on the screen";
    // It stops once the tap has been done (no program can start after it then).
    EXPECT_EQ(quit_host(), 0);
    EXPECT_EQ(host_->wait_for_exit(), 0);
    host_.reset();
    // Each program that ended has its one box (the tap's steps may each have started one).
    EXPECT_TRUE(eventually([&] { return message_boxes().size() == count_of(errors.text(), " ends: "); }))
        << errors.text();
    EXPECT_NE(errors.text().find("its notice is shown all the same"), std::string::npos) << errors.text();
}

// The senders start the installed program hidden and then deliver the request.
TEST_F(ItemDrivesTheProgramTest, ATapWithoutTheProgramStartsItHiddenAndActs) {
    start_host();
    EXPECT_EQ(difference_from("not_running", false), "") << log();

    tap(record);
    ASSERT_TRUE(eventually([&] { return recorded_size() > 0; })) << log();
    ASSERT_TRUE(main_window());
    EXPECT_FALSE(main_window()->visible);
    EXPECT_EQ(difference_from("program_recording", true), "");
    tap(stop);
    EXPECT_EQ(difference_from("program_idle", false), "");

    // With nothing to play (the recording is gone), the started program comes to the front
    // instead; Activate shows it.
    for (Button const& button : {play, activate}) {
        SCOPED_TRACE(button.name);
        end_program();
        std::filesystem::remove(device.host_path(first_recording));
        EXPECT_EQ(difference_from("not_running", false), "");
        tap(button);
        EXPECT_TRUE(eventually([&] { return program_in_front(); })) << log();
    }
}

}  // namespace
