// scripts/run, scripts/test and scripts/fuzz in a checkout copied or moved with its build
// folder, with stand-ins for CMake and for the steps around the build: a folder set up for
// another checkout is set up anew, one set up here is only built; the build's progress is
// shown. And the scripts' own arguments: --help does nothing but tell the usage.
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
        // cache as CMake does, naming the sources and the folder. Building a folder set up for
        // other sources fails as CMake does there, with an exit code of 0 and nothing built;
        // otherwise it prints ninja's steps (first the two by which ninja checks whether to
        // configure again) and makes the fuzz target of the checkout: a
        // program that ends with the exit code its source (tests/fuzz/verdict) names.
        write_script(bin + "/cmake",
                     "echo \"$*\" >>\"$CMAKE_CALLS\"\n"
                     "if [ \"$1\" = -S ]; then mkdir -p \"$4\"; : >\"$4/build.ninja\"\n"
                     "  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\\nCMAKE_CACHEFILE_DIR:INTERNAL=%s\\n"
                     "CMAKE_CXX_COMPILER:FILEPATH=clang++\\nSONBRIX_FUZZ:BOOL=ON\\n' \"$PWD\" \"$PWD/$4\" "
                     ">\"$4/CMakeCache.txt\"\n"
                     "elif ! grep -qxF \"CMAKE_HOME_DIRECTORY:INTERNAL=$PWD\" \"$2/CMakeCache.txt\"; then\n"
                     "  echo 'CMake Error: The current CMakeCache.txt directory is different'; echo 'ninja: no work to do.'\n"
                     "else echo '[0/2] Re-checking globbed directories...'; echo '[1/2] Re-running CMake...'\n"
                     "  for i in 1 2 3; do echo \"[$i/3] Building step $i\"; done\n"
                     "  if [ -f tests/fuzz/verdict ]; then mkdir -p \"$2/tests/fuzz\"\n"
                     "    printf '#!/bin/sh\\nexit %s\\n' \"$(cat tests/fuzz/verdict)\" >\"$2/tests/fuzz/playlist_fuzz\"\n"
                     "    chmod +x \"$2/tests/fuzz/playlist_fuzz\"; fi\n"
                     "fi");
        write_script(bin + "/ctest", "exit 0");
        write_script(bin + "/clang++", "exit 0");
    }
    static void write_script(const std::string& path, const std::string& body) {
        write_host_file(path, "#!/usr/bin/env bash\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    // A checkout of the scripts, with stand-ins for the steps before and after the build (each
    // notes its run in the calls file), one fuzz target whose seed and source pass, and a
    // build folder that CMake set up there.
    void make_checkout(const std::string& top, const std::string& build) {
        fs::create_directories(top + "/scripts");
        for (const char* script : {"run", "test", "fuzz", "build-folder.sh"})
            fs::copy_file(std::string(SONBRIX_SOURCE_DIR) + "/scripts/" + script, top + "/scripts/" + script);
        for (const char* step : {"install-deps", "check-includes"})
            write_script(top + "/scripts/" + step, std::string("echo ") + step + " >>\"$CMAKE_CALLS\"");
        write_script(top + "/scripts/start-device", "echo \"device started from $1 on ${SONBRIX_DEVICE:-}\"");
        write_host_file(top + "/tests/fuzz/targets.txt", "playlist sonbrix_app\n");
        write_host_file(top + "/tests/fuzz/corpus/playlist/seed", "#EXTM3U\n");
        write_host_file(top + "/tests/fuzz/verdict", "0");
        fs::create_directories(top + "/" + build);
        write_host_file(top + "/" + build + "/build.ninja", "");
        write_host_file(top + "/" + build + "/CMakeCache.txt",
                        "CMAKE_HOME_DIRECTORY:INTERNAL=" + top + "\nCMAKE_CACHEFILE_DIR:INTERNAL=" + top + "/" + build +
                            "\nCMAKE_CXX_COMPILER:FILEPATH=clang++\nSONBRIX_FUZZ:BOOL=ON\n");
    }

    // Runs the script; scripts/test runs without the fuzzers, scripts/fuzz its one target.
    ToolRun run_script(const std::string& top, const std::string& script, std::vector<std::string> arguments = {}) {
        if (script == "fuzz" && arguments.empty()) arguments = {"playlist"};
        arguments.insert(arguments.begin(), top + "/scripts/" + script);
        return run_tool("/usr/bin/bash", arguments,
                        {{"PATH", bin + ":/usr/bin:/bin"}, {"CMAKE_CALLS", calls}, {"SONBRIX_PROGRESS_SECONDS", "0"},
                         {"SONBRIX_FUZZ_SECONDS", script == "fuzz" ? "1" : "0"}, {"SONBRIX_DEVICE", device_to_be}},
                        device.folder());
    }

    std::string const bin = device.folder() + "/bin";
    std::string const calls = device.folder() + "/cmake-calls";
    std::string const original = device.folder() + "/original";
    std::string const copy = device.folder() + "/copy";
    std::string const device_to_be = device.folder() + "/device-to-be";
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
        {"fuzz", "build/fuzz", "here", false},   {"fuzz", "build/fuzz", "copied", true},
        {"fuzz", "build/fuzz", "moved", true},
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
    EXPECT_EQ(run.out.find(" of 2 steps"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Building step"), std::string::npos) << run.out;
    EXPECT_NE(read_host_file(original + "/build/release/build.log").find("[3/3] Building step 3\n"), std::string::npos);
    EXPECT_NE(run.out.find("device started from build/release"), std::string::npos) << run.out;
}

// A device folder named relative to where scripts/run was started is that folder, not one in
// the checkout that the script works from: the device it starts is the one the tools find
// from there.
TEST_F(BuildScriptsTest, ARelativeDeviceFolderIsTheOneWhereTheRunWasStarted) {
    make_checkout(original, "build/release");
    std::string const elsewhere = device.folder() + "/elsewhere";
    fs::create_directories(elsewhere);
    ToolRun const run = run_tool("/usr/bin/bash",
                                 {"-c", "cd \"$1\" && exec \"$2\"", "bash", elsewhere, original + "/scripts/run"},
                                 {{"PATH", bin + ":/usr/bin:/bin"}, {"CMAKE_CALLS", calls},
                                  {"SONBRIX_PROGRESS_SECONDS", "0"}, {"SONBRIX_DEVICE", "rel-dev"}},
                                 device.folder());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("device started from build/release on " + fs::canonical(elsewhere).string() + "/rel-dev\n"),
              std::string::npos)
        << run.out;
}

TEST_F(BuildScriptsTest, ACMakeErrorInTheLogFailsTheRun) {
    write_script(bin + "/cmake", "echo 'CMake Error: The current CMakeCache.txt directory is different'; exit 0");
    struct Case {
        const char* script;
        const char* build;
        const char* after;  // what the script does once built, not to be seen
    } const cases[] = {{"run", "build/release", "device started"}, {"fuzz", "build/fuzz", "fuzz: playlist for"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove_all(original);
        make_checkout(original, c.build);
        ToolRun const run = run_script(original, c.script);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.out.find("CMake Error: The current CMakeCache.txt directory is different"), std::string::npos);
        EXPECT_NE(run.out.find(std::string(c.script) + ": the build failed"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(c.after), std::string::npos) << run.out;
    }
}

// A copy of a checkout whose fuzz target was made to fail on every input: the fuzzing of the
// copy builds and runs the copy's target, and fails, whatever the original's build holds.
TEST_F(BuildScriptsTest, FuzzingACopiedCheckoutRunsTheCopysTargets) {
    make_checkout(original, "build/fuzz");
    ASSERT_EQ(run_script(original, "fuzz").exit_code, 0);
    fs::copy(original, copy, fs::copy_options::recursive);
    write_host_file(copy + "/tests/fuzz/verdict", "1");
    ToolRun const run = run_script(copy, "fuzz");
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("fuzz: playlist found a fault"), std::string::npos) << run.out;
}

// --help (or -h) tells the usage and does nothing else: nothing set up, built, configured,
// checked or installed, no device made; every script of the checkout answers both. Another
// option is named as wrong.
TEST_F(BuildScriptsTest, EveryScriptTellsItsUsageForHelpAndDoesNothingElse) {
    make_checkout(original, "build/release");
    std::string const sources = SONBRIX_SOURCE_DIR "/scripts/";
    for (const char* script : {"start-device", "install-deps", "check-includes", "screenshots"})
        fs::copy_file(sources + script, original + "/scripts/" + script, fs::copy_options::overwrite_existing);
    fs::remove_all(original + "/build");
    // What the scripts would check or install with notes its call instead.
    for (const char* tool : {"dpkg-query", "apt-get", "sudo", "git"})
        write_script(bin + "/" + tool, std::string("echo ") + tool + " >>\"$CMAKE_CALLS\"");
    struct Case {
        std::string script;
        std::vector<std::string> arguments;
        int exit_code;
        std::string said;  // on standard output for --help, on standard error else
    };
    std::vector<Case> cases = {
        {"fuzz", {"playlist", "-h"}, 0, "usage: scripts/fuzz "},
        {"fuzz", {"--fast"}, 2, "fuzz: --fast is not an option\nusage: scripts/fuzz "},
        {"start-device", {}, 2, "scripts/start-device: no build folder given\nusage: scripts/start-device "},
    };
    for (auto const& entry : fs::directory_iterator(sources)) {
        std::string const script = entry.path().filename().string();
        if (script == "packages.txt") continue;
        std::string const usage = script == "build-folder.sh" ? "usage: . scripts/" : "usage: scripts/" + script;
        for (const char* option : {"--help", "-h"}) cases.push_back({script, {option}, 0, usage});
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script + (c.arguments.empty() ? "" : " " + c.arguments.back()));
        ASSERT_TRUE(fs::exists(original + "/scripts/" + c.script)) << "a script the checkout does not copy";
        fs::remove(calls);
        ToolRun const run = c.script == "screenshots"
                                ? run_tool("/usr/bin/python3", {original + "/scripts/screenshots", c.arguments.at(0)},
                                           {{"PATH", bin + ":/usr/bin:/bin"}, {"SONBRIX_DEVICE", device_to_be}},
                                           device.folder())
                                : run_script(original, c.script, c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        std::string const& said = c.exit_code == 0 ? run.out : run.err;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_FALSE(fs::exists(calls)) << read_host_file(calls);
        EXPECT_FALSE(fs::exists(original + "/build"));
        EXPECT_FALSE(fs::exists(device_to_be));
    }
}

}  // namespace
