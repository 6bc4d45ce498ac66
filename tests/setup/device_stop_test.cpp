// The device stopped the two ways its user stops it: `today-host --quit` (with or without the
// start screen), and Ctrl+C where scripts/run started it (which ends the start screen with
// SIGTERM). Every program of the
// device ends with it: the program closes as on Exit (it saves its settings), the help viewer
// and the notice program's box close, and then the screen server ends; no wake-up agent runs
// on with nothing scheduled.
#include <gtest/gtest.h>

#include <linux/sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/processes.h"
#include "platform/windows.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/child_work.h"
#include "tests/support/queued_links.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using testing_support::ChildProcess;
using testing_support::eventually;

enum class Stop { quit, interrupt, quit_without_start_screen };

// What the screen server does while the device stops: it answers, it is stopped (SIGSTOP),
// or it hangs (it runs, but none of the threads that serve its links moves).
enum class Server { answering, stopped, hung };

// Starts `sleep` as another user (uid and gid 65534) with the given process id, as a stranger's
// process that took the id of one that ended and was collected; a child of this process. -1
// with errno when the id cannot be chosen: EPERM without the capability to choose ids,
// EEXIST when another process took it first.
pid_t start_strangers_process_with_id(pid_t id) {
    char program[] = "/bin/sleep";
    char duration[] = "600";
    char* arguments[] = {program, duration, nullptr};
    char* environment[] = {nullptr};
    clone_args clone{};
    clone.exit_signal = SIGCHLD;
    clone.set_tid = reinterpret_cast<std::uintptr_t>(&id);
    clone.set_tid_size = 1;
    long const child = ::syscall(SYS_clone3, &clone, sizeof clone);
    if (child != 0) return static_cast<pid_t>(child);
    // The copy of a process with threads: system calls alone, no library code that may wait
    // for a lock or for the other threads.
    long const other = testing_support::other_user_id;
    if (::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, other, other, other) == 0 &&
        ::syscall(SYS_setresuid, other, other, other) == 0)
        ::syscall(SYS_execve, program, arguments, environment);
    ::syscall(SYS_exit_group, 127);
    return -1;
}

// A child process of this test's, ended and collected when the test ends.
class OwnChild {
public:
    explicit OwnChild(pid_t pid) : pid_(pid) {}
    ~OwnChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);  // not collected yet: the id is still this child's
        ::waitpid(pid_, nullptr, 0);
    }
    OwnChild(const OwnChild&) = delete;
    OwnChild& operator=(const OwnChild&) = delete;

    // Whether it still runs, not signalled by anyone else.
    bool runs() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_;
};

// Holds every thread of a process but its first (the threads that accept and serve the screen
// server's links) in a tracer's stop, as a process whose threads wait for each other for good:
// it runs, and does not answer. The threads go on once this is destroyed, or die with the
// process when it is killed.
class HungThreads {
public:
    explicit HungThreads(pid_t process) : tracer_([this, process] { hold(process); }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_.has_value(); });
    }
    ~HungThreads() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        tracer_.join();
    }
    HungThreads(const HungThreads&) = delete;
    HungThreads& operator=(const HungThreads&) = delete;

    // Whether every thread but the first is held (false when one could not be traced).
    bool holding() const { return *holding_; }

private:
    // A tracer's threads are its own: the one that traces them waits on them and lets them go.
    void hold(pid_t process) {
        std::vector<pid_t> threads;
        bool all = true;
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
            auto const thread = static_cast<pid_t>(std::stol(entry.path().filename().string()));
            if (thread == process) continue;
            if (::ptrace(PTRACE_SEIZE, thread, 0, 0) != 0 || ::ptrace(PTRACE_INTERRUPT, thread, 0, 0) != 0) {
                all = false;
                continue;
            }
            threads.push_back(thread);
            int status = 0;
            ::waitpid(thread, &status, __WALL);
        }
        {
            std::lock_guard lock(mutex_);
            holding_ = all && !threads.empty() && !error;
        }
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return released_; })) {
            // A thread killed while held is collected here, so that its process can end.
            for (pid_t const thread : threads) ::waitpid(thread, nullptr, __WALL | WNOHANG);
        }
        for (pid_t const thread : threads) ::ptrace(PTRACE_DETACH, thread, 0, 0);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> holding_;
    bool released_ = false;
    std::thread tracer_;
};

// Whether a thread of the process waits in a connect (a link to a listener whose queue is full
// waits there until it is taken).
bool waits_in_connect(int pid) {
    std::error_code error;
    for (auto const& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string const call = testing_support::read_host_file(task.path().string() + "/syscall");
        if (call.rfind(std::to_string(SYS_connect) + " ", 0) == 0) return true;
    }
    return false;
}

class DeviceStopTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        screen.emplace();
        ASSERT_TRUE(screen->connected());
        platform::host_path(u"\\");
        std::string const install = std::string(SONBRIX_INSTALL_PACKAGE) + " install " SONBRIX_PACKAGE_MANIFEST " " +
                                    SONBRIX_BUILD_DIR + " >/dev/null";
        ASSERT_EQ(std::system(install.c_str()), 0);
    }

    void TearDown() override {
        for (auto const& program : programs) CloseHandle(program.process);
    }

    std::string settings_path() const { return device.host_path("Program Files/Sonbrix/Sonbrix.xml"); }

    // The program's settings as its user left them: the volume at half, and two hardware
    // buttons bound, the first to turning the volume down, the second to a command of the file
    // list (Copy, with nothing chosen: it copies nothing).
    void keep_settings() const {
        testing_support::write_host_file(settings_path(), "<Settings><Play Volume=\"0.5\"/>"
                                                          "<Buttons Button0=\"VolumeDown\" Button1=\"Copy\"/></Settings>");
    }

    // A press of one of the program's hardware buttons (0xC1 the first), sent: done once the
    // send returns.
    static void press_button(UINT key) {
        HWND const form = FindWindowW(u"SkinnerClass_Sonbrix", nullptr);
        ASSERT_NE(form, nullptr);
        SendMessageW(form, WM_HOTKEY, key, static_cast<LPARAM>((key << 16) | MOD_WIN));
    }

    // Turns the volume down through the program, which keeps it in memory and saves it with its
    // other settings as it closes. The program lists its start folder (and saves its settings)
    // once it has painted, late on a busy host; a command of the file list lists it first, so
    // the volume turned down after it is saved by the closing alone.
    static void turn_the_volume_down() {
        press_button(0xC2);
        press_button(0xC1);
    }

    void expect_closed_as_on_exit() const {
        std::string const saved = testing_support::read_host_file(settings_path());
        EXPECT_NE(saved.find("Volume=\"0.400000\""), std::string::npos)
            << "the program did not close as on Exit: its settings hold\n" << saved;
    }

    std::optional<pid_t> screen_server() const {
        std::string const lock = testing_support::read_host_file(device.folder() + "/run/screen/server.lock");
        if (lock.empty() || lock.find_first_not_of("0123456789\n") != std::string::npos) return std::nullopt;
        return static_cast<pid_t>(std::stol(lock));
    }

    bool window_shown(const std::string& class_name, pid_t by = 0) {
        for (auto const& window : screen->windows())
            if (window.class_name == class_name && window.visible && (by == 0 || window.pid == by)) return true;
        return false;
    }

    void start(const char16_t* program, std::u16string command_line, const std::string& window_class) {
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                   &started));
        CloseHandle(started.hThread);
        programs.push_back({window_class, started.hProcess});
        ASSERT_TRUE(eventually([&] { return window_shown(window_class); })) << window_class;
    }

    // Makes the screen server silent as the row asks; the threads held stay held until the
    // hold is dropped.
    void silence_the_screen_server(Server server, std::optional<HungThreads>& hold) {
        if (server == Server::answering) return;
        auto const id = screen_server();
        ASSERT_TRUE(id.has_value());
        if (server == Server::stopped) {
            ASSERT_EQ(::kill(*id, SIGSTOP), 0);
        } else {
            hold.emplace(*id);
            ASSERT_TRUE(hold->holding()) << "the screen server's threads cannot be traced";
        }
    }

    void stop_the_device(Stop how, Server server = Server::answering) {
        std::optional<ChildProcess> host;
        if (how != Stop::quit_without_start_screen) {
            host.emplace(SONBRIX_TODAY_HOST, std::vector<std::string>{});
            ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
        }
        keep_settings();
        start(u"\\Windows\\HelpViewer.exe", u"\\Program Files\\Sonbrix\\Help.htm", "HelpViewer");
        // The box of a program that ended at once, shown by the notice program.
        ChildProcess notice(device.host_path("Windows/Notice.exe"), {"Sonbrix", "This program ends."});
        ASSERT_TRUE(eventually([&] { return window_shown("sonbrix_message_box"); }));
        // The program last, in front, as its user has just turned its volume down.
        start(u"\\Program Files\\Sonbrix\\Sonbrix.exe", u"", "SkinnerClass_Sonbrix");
        turn_the_volume_down();
        std::optional<HungThreads> hold;
        silence_the_screen_server(server, hold);

        if (how == Stop::interrupt) {
            ASSERT_EQ(::kill(host->pid(), SIGTERM), 0);
        } else {
            ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
            EXPECT_EQ(quit.wait_for_exit(), 0);
        }
        if (host) EXPECT_EQ(host->wait_for_exit(), 0);
        for (auto const& program : programs) {
            EXPECT_TRUE(eventually([&] { return WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0; }))
                << program.window_class << " runs on";
            DWORD exit_code = STILL_ACTIVE;
            EXPECT_TRUE(GetExitCodeProcess(program.process, &exit_code));
            EXPECT_EQ(exit_code, 0u) << program.window_class << ": closed, not killed";
        }
        EXPECT_TRUE(eventually([&] { return notice.exit_code_if_ended().has_value(); })) << "the notice runs on";
        EXPECT_EQ(notice.exit_code_if_ended(), 0) << "the notice: closed, not killed";
        expect_closed_as_on_exit();

        // The screen server ends once the last window and this test's own link are gone; a
        // silent one was ended by the stop.
        hold.reset();
        screen.reset();
        EXPECT_TRUE(eventually([&] { return testing_support::processes_on_device(device.folder()).empty(); }))
            << testing_support::processes_on_device(device.folder()).size() << " processes of the device run on";
    }

    struct Program {
        std::string window_class;
        HANDLE process;
    };
    std::optional<testing_support::TestScreen> screen;
    std::vector<Program> programs;
};

TEST_F(DeviceStopTest, TodayHostQuitEndsEveryProgramOfTheDevice) { stop_the_device(Stop::quit); }

TEST_F(DeviceStopTest, InterruptingTheStartScreenEndsEveryProgramOfTheDevice) { stop_the_device(Stop::interrupt); }

// Programs started without the start screen (from a terminal, by a file's owner) are the
// device's too: `today-host --quit` stops them the same way.
TEST_F(DeviceStopTest, TodayHostQuitEndsTheProgramsWhereNoStartScreenRuns) {
    stop_the_device(Stop::quit_without_start_screen);
}

// The screen server may be silent (stopped, hung) when the device is stopped: the programs
// close as on Exit all the same, with or without the start screen.
TEST_F(DeviceStopTest, TodayHostQuitKeepsTheSettingsWhenTheScreenServerIsStopped) {
    stop_the_device(Stop::quit, Server::stopped);
}

TEST_F(DeviceStopTest, TodayHostQuitKeepsTheSettingsWhenTheScreenServerHangs) {
    stop_the_device(Stop::quit, Server::hung);
}

TEST_F(DeviceStopTest, TodayHostQuitKeepsTheSettingsWithoutStartScreenWhenTheScreenServerIsStopped) {
    stop_the_device(Stop::quit_without_start_screen, Server::stopped);
}

TEST_F(DeviceStopTest, TodayHostQuitKeepsTheSettingsWithoutStartScreenWhenTheScreenServerHangs) {
    stop_the_device(Stop::quit_without_start_screen, Server::hung);
}

TEST_F(DeviceStopTest, InterruptingTheStartScreenKeepsTheSettingsWhenTheScreenServerIsStopped) {
    stop_the_device(Stop::interrupt, Server::stopped);
}

// The device is stopped while the program beams a file to a receiver that does not answer (it
// is stopped, and the links left in its queue fill it): the beam is given up and the program
// closes as on Exit, keeping the volume its user has just set.
TEST_F(DeviceStopTest, TodayHostQuitKeepsTheSettingsWhileABeamWaitsForAStoppedReceiver) {
    std::filesystem::create_directories(device.host_path("My Documents"));
    // A second of quiet, mono, 16 bits, 8000 Hz.
    testing_support::write_host_file(device.host_path("My Documents/take.wav"),
                                     wav_fixture::pcm_file(1, 16, 8000, std::string(16000, '\0')));
    std::string const received = device.folder() + "/received";
    std::filesystem::create_directories(received);
    ChildProcess receiver(SONBRIX_OBEX_RECEIVE, {"--name", "Desktop", "--into", received, "--id", "0b0b0b0b"});
    ASSERT_NE(receiver.read_line().find("in range"), std::string::npos);
    ASSERT_TRUE(receiver.stop());
    testing_support::QueuedLinks queued({0x0b, 0x0b, 0x0b, 0x0b});
    ASSERT_TRUE(queued.fill()) << queued.failure();
    testing_support::write_host_file(settings_path(), "<Settings><Play Volume=\"0.5\"/>"
                                                      "<Buttons Button0=\"VolumeDown\" Button1=\"Infrared\"/></Settings>");

    // Started on the file, which it chooses and plays; the volume turned down, then the file
    // beamed.
    testing_support::ScopedEnvironment const virtual_sound{"SONBRIX_AUDIO", "virtual"};
    start(u"\\Program Files\\Sonbrix\\Sonbrix.exe", u"\\My Documents\\take.wav", "SkinnerClass_Sonbrix");
    HWND const form = FindWindowW(u"SkinnerClass_Sonbrix", nullptr);
    ASSERT_NE(form, nullptr);
    press_button(0xC1);
    PostMessageW(form, WM_HOTKEY, 0xC2, static_cast<LPARAM>((0xC2 << 16) | MOD_WIN));
    std::optional<platform::screen::ScreenWindow> beam;
    ASSERT_TRUE(eventually([&] {
        for (auto const& window : screen->windows())
            if (window.class_name == "SkinnerClass_Sonbrix" && window.window != reinterpret_cast<std::uint64_t>(form) &&
                window.visible && window.foreground)
                beam = window;
        return beam.has_value();
    })) << "no beam form";
    // Beam is tapped until the receiver, found by the search, is sent to: the program then
    // waits for a link into its queue.
    constexpr int beam_button_x = 8 + 34, beam_button_y = 172 + 12;
    ASSERT_TRUE(eventually([&] {
        if (waits_in_connect(beam->pid)) return true;
        screen->control().tap(beam->rect.left + beam_button_x, beam->rect.top + beam_button_y);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return false;
    })) << "the beam did not start";

    EXPECT_EQ(ChildProcess(SONBRIX_TODAY_HOST, {"--quit"}).wait_for_exit(), 0);
    DWORD exit_code = STILL_ACTIVE;
    EXPECT_TRUE(eventually([&] { return GetExitCodeProcess(programs.back().process, &exit_code) && exit_code != STILL_ACTIVE; }));
    EXPECT_EQ(exit_code, 0u) << "closed, not killed";
    expect_closed_as_on_exit();
    EXPECT_TRUE(std::filesystem::is_empty(received));
    queued.close();
    EXPECT_TRUE(receiver.resume());
}

// A screen server that does not answer (stopped) would hold every later start of the device:
// the stop ends it with the programs.
TEST_F(DeviceStopTest, AStoppedScreenServerEndsWithTheDevice) {
    ChildProcess host(SONBRIX_TODAY_HOST, {});
    ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
    start(u"\\Program Files\\Sonbrix\\Sonbrix.exe", u"", "SkinnerClass_Sonbrix");
    auto const server = screen_server();
    ASSERT_TRUE(server.has_value());
    ASSERT_EQ(::kill(*server, SIGSTOP), 0);

    ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
    EXPECT_EQ(quit.wait_for_exit(), 0);
    host.wait_for_exit();
    screen.reset();
    EXPECT_TRUE(eventually([&] { return testing_support::processes_on_device(device.folder()).empty(); }))
        << testing_support::processes_on_device(device.folder()).size() << " processes of the device run on";
}

// Ctrl+C as soon as the start screen shows, while it still loads its items.
TEST_F(DeviceStopTest, InterruptingTheStartScreenAsItComesUpClosesIt) {
    ChildProcess host(SONBRIX_TODAY_HOST, {});
    ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
    ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
    EXPECT_EQ(host.wait_for_exit(), 0);
}

// A program that cannot close (stopped, or hung) is ended all the same, after a few seconds.
TEST_F(DeviceStopTest, AStoppedProgramEndsWithTheDevice) {
    ChildProcess host(SONBRIX_TODAY_HOST, {});
    ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
    PROCESS_INFORMATION started{};
    std::u16string command_line = u"-hide";
    ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Sonbrix\\Sonbrix.exe", command_line.data(), nullptr, nullptr, FALSE,
                               0, nullptr, nullptr, nullptr, &started));
    CloseHandle(started.hThread);
    programs.push_back({"SkinnerClass_Sonbrix", started.hProcess});
    ASSERT_TRUE(eventually([&] { return FindWindowW(u"SkinnerClass_Sonbrix", nullptr) != nullptr; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(started.dwProcessId), SIGSTOP), 0);

    ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
    EXPECT_EQ(quit.wait_for_exit(), 0);
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_TRUE(eventually([&] { return WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0; }));
}

// A program that ends while the start screen waits for the device's programs to end leaves
// its process id free, and the next process started may take it, another user's too: the
// stop ends the processes it found, never one that took the id of one of them.
TEST_F(DeviceStopTest, TheStopSparesAStrangersProcessThatTookTheIdOfAnEndedProgram) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "runs a process as another user: needs root";
    ChildProcess host(SONBRIX_TODAY_HOST, {});
    ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
    // A program that does not close when asked, which the stop waits for (one without windows:
    // a stopped one with windows would hold up the box's closing as well), and a box that
    // closes when asked.
    std::string const hung_program = device.host_path("Windows/hung");
    std::filesystem::copy_file("/bin/sleep", hung_program);
    ChildProcess hung(hung_program, {"600"});
    ChildProcess closing(device.host_path("Windows/Notice.exe"), {"Sonbrix", "This box closes."});
    ASSERT_TRUE(eventually([&] { return window_shown("sonbrix_message_box", closing.pid()); }));

    ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
    // The box closed when asked (the start screen had found it) and was collected; a
    // stranger's process takes its id while the start screen waits for the hung program.
    ASSERT_TRUE(eventually([&] { return closing.exit_code_if_ended().has_value(); }));
    pid_t const stranger_id = start_strangers_process_with_id(closing.pid());
    int const error = errno;
    OwnChild const stranger(stranger_id);
    if (stranger_id < 0 && error == EPERM)
        GTEST_SKIP() << "choosing a process id needs CAP_SYS_ADMIN or CAP_CHECKPOINT_RESTORE";
    ASSERT_EQ(stranger_id, closing.pid()) << "the stranger could not take the id: " << std::strerror(error);

    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_TRUE(eventually([&] { return hung.exit_code_if_ended().has_value(); })) << "the hung program stays";
    EXPECT_TRUE(stranger.runs()) << "the stop signalled the stranger's process";
}

// However the device's folder is named, it is the same device: its programs end with it.
TEST_F(DeviceStopTest, AProgramNamingTheDeviceAnotherWayEndsWithTheDevice) {
    std::filesystem::path const folder = device.folder();
    // A link of the user's to the device, in a folder of the test's own.
    struct Folder {
        std::string path = (std::filesystem::temp_directory_path() / "sonbrix-links-XXXXXX").string();
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } links_folder;
    ASSERT_NE(::mkdtemp(links_folder.path.data()), nullptr);
    std::string const links = links_folder.path;
    std::filesystem::create_directory_symlink(folder, links + "/device");
    struct Naming {
        char const* what;
        std::string device;
        std::string working_folder = "/";
    };
    std::vector<Naming> const namings = {
        {"a trailing slash", folder.string() + "/"},
        {"a double slash", folder.string() + "//"},
        {"a dot", folder.string() + "/."},
        {"a link of the user's", links + "/device"},
        {"a name relative to the program's working folder", folder.filename().string(), folder.parent_path().string()},
    };
    for (auto const& naming : namings) {
        SCOPED_TRACE(naming.what);
        ChildProcess host(SONBRIX_TODAY_HOST, {});
        ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
        ChildProcess notice("/usr/bin/env", {"-C", naming.working_folder, "SONBRIX_DEVICE=" + naming.device,
                                             device.host_path("Windows/Notice.exe"), "Sonbrix", "A box."});
        ASSERT_TRUE(eventually([&] { return window_shown("sonbrix_message_box", notice.pid()); }));

        ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
        EXPECT_EQ(quit.wait_for_exit(), 0);
        EXPECT_EQ(host.wait_for_exit(), 0);
        EXPECT_TRUE(eventually([&] { return notice.exit_code_if_ended().has_value(); })) << "the box stays";
        EXPECT_EQ(notice.exit_code_if_ended(), 0) << "the box: closed, not killed";
    }
    // The screen server ends once the last window and this test's own link are gone.
    screen.reset();
    EXPECT_TRUE(eventually([&] { return testing_support::processes_on_device(device.folder()).empty(); }));
}

}  // namespace
