// scripts/run and scripts/test in a checkout copied or moved with its build folder, with
// stand-ins for CMake and for the steps around the build: a folder set up for another
// checkout is set up anew, one set up here is only built; the build's progress is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using testing_support::read_host_file;
using testing_support::write_host_file;
using tools_test::run_tool;
using tools_test::ToolRun;
namespace fs = std::filesystem;

class BuildScriptsTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        fs::create_directories(bin);
        // CMake writes what it was asked to the calls file; configuring makes the folder's
        // cache as CMake does, naming the sources and the folder; building prints ninja's steps.
        write_script(bin + "/cmake",
                     "echo \"$*\" >>\"$CMAKE_CALLS\"\n"
                     "if [ \"$1\" = -S ]; then mkdir -p \"$4\"; : >\"$4/build.ninja\"\n"
                     "  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\\nCMAKE_CACHEFILE_DIR:INTERNAL=%s\\n"
                     "CMAKE_CXX_COMPILER:FILEPATH=clang++\\nSONBRIX_FUZZ:BOOL=ON\\n' \"$PWD\" \"$PWD/$4\" "
                     ">\"$4/CMakeCache.txt\"\n"
                     "else for i in 1 2 3; do echo \"[$i/3] Building step $i\"; done; fi");
        write_script(bin + "/ctest", "exit 0");
    }
    static void write_script(const std::string& path, const std::string& body) {
        write_host_file(path, "#!/usr/bin/env bash\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    // A checkout of the scripts, with stand-ins for the steps before and after the build, and
    // a build folder that CMake set up there.
    void make_checkout(const std::string& top, const std::string& build) {
        fs::create_directories(top + "/scripts");
        for (const char* script : {"run", "test", "build-folder.sh"})
            fs::copy_file(std::string(SONBRIX_SOURCE_DIR) + "/scripts/" + script, top + "/scripts/" + script);
        for (const char* step : {"install-deps", "check-includes", "fuzz"}) write_script(top + "/scripts/" + step, "exit 0");
        write_script(top + "/scripts/start-device", "echo \"device started from $1\"");
        fs::create_directories(top + "/" + build);
        write_host_file(top + "/" + build + "/build.ninja", "");
        write_host_file(top + "/" + build + "/CMakeCache.txt",
                        "CMAKE_HOME_DIRECTORY:INTERNAL=" + top + "\nCMAKE_CACHEFILE_DIR:INTERNAL=" + top + "/" + build +
                            "\nCMAKE_CXX_COMPILER:FILEPATH=clang++\nSONBRIX_FUZZ:BOOL=ON\n");
    }

    ToolRun run_script(const std::string& top, const std::string& script) {
        return run_tool("/usr/bin/bash", {top + "/scripts/" + script},
                        {{"PATH", bin + ":/usr/bin:/bin"}, {"CMAKE_CALLS", calls}, {"SONBRIX_PROGRESS_SECONDS", "0"},
                         {"SONBRIX_FUZZ_SECONDS", "0"}},
                        device.folder());
    }

    std::string const bin = device.folder() + "/bin";
    std::string const calls = device.folder() + "/cmake-calls";
    std::string const original = device.folder() + "/original";
    std::string const copy = device.folder() + "/copy";
};

TEST_F(BuildScriptsTest, ABuildFolderSetUpForAnotherCheckoutIsSetUpAnew) {
    struct Case {
        const char* script;
        const char* build;
        const char* how;  // the checkout where the script runs: "here", "copied" or "moved"
        bool set_up_anew;
    } const cases[] = {
        {"run", "build/release", "here", false}, {"run", "build/release", "copied", true},
        {"run", "build/release", "moved", true}, {"test", "build/test", "here", false},
        {"test", "build/test", "copied", true},  {"test", "build/test", "moved", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.how);
        fs::remove_all(original);
        fs::remove_all(copy);
        fs::remove(calls);
        make_checkout(original, c.build);
        std::string top = original;
        if (std::string(c.how) != "here") {
            fs::copy(original, copy, fs::copy_options::recursive);
            top = copy;
            if (std::string(c.how) == "moved") fs::remove_all(original);
        }
        ToolRun const run = run_script(top, c.script);
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        std::string const cmake_calls = read_host_file(calls);
        bool const configured = cmake_calls.find("-S . -B " + std::string(c.build)) != std::string::npos;
        EXPECT_EQ(configured, c.set_up_anew) << cmake_calls;
        EXPECT_NE(cmake_calls.find("--build " + std::string(c.build)), std::string::npos) << cmake_calls;
        EXPECT_EQ(run.out.find("set up anew for " + top) != std::string::npos, c.set_up_anew) << run.out;
        EXPECT_NE(read_host_file(top + "/" + c.build + "/CMakeCache.txt").find("CMAKE_HOME_DIRECTORY:INTERNAL=" + top + "\n"),
                  std::string::npos);
    }
}

TEST_F(BuildScriptsTest, TheBuildShowsItsProgressAndKeepsItsOutputInTheLog) {
    make_checkout(original, "build/release");
    ToolRun const run = run_script(original, "run");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("run: built 1 of 3 steps\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Building step"), std::string::npos) << run.out;
    EXPECT_NE(read_host_file(original + "/build/release/build.log").find("[3/3] Building step 3\n"), std::string::npos);
    EXPECT_NE(run.out.find("device started from build/release"), std::string::npos) << run.out;
}

TEST_F(BuildScriptsTest, ACMakeErrorInTheLogFailsTheRun) {
    make_checkout(original, "build/release");
    write_script(bin + "/cmake", "echo 'CMake Error: The current CMakeCache.txt directory is different'; exit 0");
    ToolRun const run = run_script(original, "run");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("CMake Error: The current CMakeCache.txt directory is different"), std::string::npos);
    EXPECT_NE(run.out.find("run: the build failed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("device started"), std::string::npos) << run.out;
}

}  // namespace
