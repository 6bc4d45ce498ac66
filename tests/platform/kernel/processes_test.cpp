#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/processes.h"
#include "tests/support/eventually.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::read_host_file;
using testing_support::write_host_file;

// Writes its argument count, its arguments and its module path to out.txt at the device's
// root, then ends with exit code 5.
constexpr const char* recording_program =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$#\" \"$@\" \"$SONBRIX_MODULE\" > \"$SONBRIX_DEVICE/fs/out.txt\"\n"
    "exit 5\n";

class CreateProcess : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        std::string const program = device.host_path("Program Files/App/App.exe");
        write_host_file(program, recording_program);
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    }

    // Starts the program, waits for it and returns what it wrote.
    std::string run(const char16_t* application, const char16_t* command_line) {
        std::u16string line = command_line ? command_line : u"";
        PROCESS_INFORMATION information{};
        if (!CreateProcessW(application, command_line ? line.data() : nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, nullptr, &information)) {
            ADD_FAILURE() << "not started, error " << GetLastError();
            return {};
        }
        EXPECT_NE(information.dwProcessId, 0u);
        EXPECT_EQ(WaitForSingleObject(information.hProcess, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(information.hThread, 0), WAIT_OBJECT_0);
        DWORD exit_code = 0;
        EXPECT_TRUE(GetExitCodeProcess(information.hProcess, &exit_code));
        EXPECT_EQ(exit_code, 5u);
        EXPECT_TRUE(CloseHandle(information.hThread));
        EXPECT_TRUE(CloseHandle(information.hProcess));
        return read_host_file(device.host_path("out.txt"));
    }
};

TEST_F(CreateProcess, TheProgramSeesExactlyItsCommandLineAndItsDevicePath) {
    EXPECT_EQ(run(u"\\program files\\app\\APP.exe", u"-hide"), "1\n-hide\n\\Program Files\\App\\App.exe\n");
    EXPECT_EQ(run(u"\\Program Files\\App\\App.exe", u"\"\\My Documents\\a b.wav\" -x"),
              "1\n\"\\My Documents\\a b.wav\" -x\n\\Program Files\\App\\App.exe\n");
}

TEST_F(CreateProcess, AnEmptyOrMissingCommandLineGivesNoArgument) {
    EXPECT_EQ(run(u"\\Program Files\\App\\App.exe", nullptr), "0\n\\Program Files\\App\\App.exe\n");
    EXPECT_EQ(run(u"\\Program Files\\App\\App.exe", u""), "0\n\\Program Files\\App\\App.exe\n");
}

TEST_F(CreateProcess, FailsForWhatCannotBeStarted) {
    write_host_file(device.host_path("Program Files/App/notes.txt"), "plain text");
    struct Case {
        const char16_t* application;
        DWORD error;
    };
    Case const cases[] = {
        {nullptr, ERROR_INVALID_PARAMETER},
        {u"", ERROR_INVALID_PARAMETER},
        {u"\\Program Files\\App\\Other.exe", ERROR_FILE_NOT_FOUND},
        {u"\\Program Files\\Gone\\App.exe", ERROR_PATH_NOT_FOUND},
        {u"\\Program Files\\App", ERROR_ACCESS_DENIED},
        {u"\\Program Files\\App\\notes.txt", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        PROCESS_INFORMATION information{};
        EXPECT_FALSE(CreateProcessW(c.application, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                    &information));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(information.hProcess, nullptr);
    }
}

// Another user who may write the program's folder, or a folder on its way from the root,
// could swap in a program of its own, which would run as this user: such a program is not
// started, and the line that refuses the folder says which and why.
TEST_F(CreateProcess, AProgramInAFolderAnotherUserMayWriteIsNotStarted) {
    struct Case {
        const char* what;
        const char* folder;  // below the root
        mode_t mode;
    } const cases[] = {
        {"its folder, every user may write", "Program Files/App", 0777},
        {"its folder, sticky, every user may write", "Program Files/App", 01777},
        {"a folder on its way, every user may write", "Program Files", 0777},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const folder = device.host_path(c.folder);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        std::u16string line = u"-hide";
        PROCESS_INFORMATION information{};
        testing::internal::CaptureStderr();
        BOOL const started = CreateProcessW(u"\\Program Files\\App\\App.exe", line.data(), nullptr, nullptr, FALSE, 0,
                                            nullptr, nullptr, nullptr, &information);
        DWORD const error = GetLastError();
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(said.rfind("sonbrix: the device folder " + device.folder() + "/fs/" + c.folder +
                                 " may be written by every user: refused",
                             0),
                  0u)
            << said;
        EXPECT_EQ(information.hProcess, nullptr);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    EXPECT_FALSE(testing_support::host_file_exists(device.host_path("out.txt"))) << "nothing was started";
    EXPECT_EQ(run(u"\\Program Files\\App\\App.exe", u"-hide"), "1\n-hide\n\\Program Files\\App\\App.exe\n");
}

// A started program runs on by itself: a pipe of its starter's, whose reader waits for every
// holder to close it ($(...), | cat), is not held by it. Where the starter's standard output
// or error is such a pipe, the program writes to the device's log instead; no other
// descriptor of the starter's is passed on.
TEST_F(CreateProcess, AProgramThatRunsOnHoldsNoPipeOfItsStarter) {
    std::string const program = device.host_path("Program Files/App/Stays.exe");
    write_host_file(program, "#!/bin/sh\necho \"said on $1\"; echo \"said on $1\" >&2; exec sleep 600\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    struct Case {
        const char* what;
        const char16_t* command_line;
        int standard;  // the starter's descriptor that is the pipe; -1: only another one
    } const cases[] = {
        {"output", u"output", STDOUT_FILENO}, {"error", u"error", STDERR_FILENO}, {"another", u"another", -1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);  // inherited, as a descriptor a caller passed on would be
        int const saved = c.standard >= 0 ? dup(c.standard) : -1;
        if (c.standard >= 0) dup2(ends[1], c.standard);
        std::u16string line = c.command_line;
        PROCESS_INFORMATION information{};
        BOOL const started = CreateProcessW(u"\\Program Files\\App\\Stays.exe", line.data(), nullptr, nullptr, FALSE,
                                            0, nullptr, nullptr, nullptr, &information);
        if (c.standard >= 0) {
            dup2(saved, c.standard);
            close(saved);
        }
        close(ends[1]);
        ASSERT_TRUE(started);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        char byte;
        EXPECT_TRUE(testing_support::eventually([&] { return read(ends[0], &byte, 1) == 0; }))
            << "the program holds its starter's pipe";
        close(ends[0]);
        EXPECT_EQ(WaitForSingleObject(information.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it runs on";
        if (c.standard >= 0) {
            std::string const said = "said on " + std::string(c.what) + "\n";
            EXPECT_TRUE(testing_support::eventually([&] {
                return testing_support::read_host_file(device.folder() + "/run/background.log").find(said) !=
                       std::string::npos;
            }));
        }
        kill(static_cast<pid_t>(information.dwProcessId), SIGKILL);
        EXPECT_EQ(WaitForSingleObject(information.hProcess, INFINITE), WAIT_OBJECT_0);
        CloseHandle(information.hThread);
        CloseHandle(information.hProcess);
    }
}

}  // namespace
