#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using testing_support::write_host_file;
using tools_test::run_tool;
using tools_test::ToolRun;

// scripts/install-deps as an ordinary user on a machine without sudo: dpkg-query and id are
// stand-ins, and a package is installed unless its name says "missing".
class InstallDepsTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin);
        for (const char* tool : {"bash", "dirname", "grep"})
            std::filesystem::create_symlink(std::filesystem::path("/usr/bin") / tool, bin + "/" + tool);
        write_script("id", "echo 1000");
        // Asked once for the whole list, as "dpkg-query -W -f=FORMAT NAME...": a line per package.
        write_script("dpkg-query",
                     "shift 2; for name; do case \"$name\" in *missing*) echo \"$name unknown ok not-installed\";; "
                     "*) echo \"$name install ok installed\";; esac; done");
    }
    void write_script(const std::string& name, const std::string& body) {
        // Scripts are made runnable by their owner only, which is enough for the run below.
        write_host_file(bin + "/" + name, "#!/usr/bin/bash\n" + body + "\n");
        std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    }
    ToolRun install_deps(const std::string& packages) {
        // Each call overwrites the list from the call before.
        write_host_file(device.folder() + "/packages.txt", packages);
        return run_tool("/usr/bin/bash", {SONBRIX_SOURCE_DIR "/scripts/install-deps"},
                        {{"PATH", bin}, {"SONBRIX_PACKAGES_FILE", device.folder() + "/packages.txt"}}, device.folder());
    }

    std::string bin = device.folder() + "/bin";
};

TEST_F(InstallDepsTest, WithoutSudoPrintsTheCommandToRunAsRoot) {
    // The comment line is skipped and cmake counts as installed. Both missing names, the optional
    // one too, must appear in the printed root command in the list's order, and the run fails.
    ToolRun const run = install_deps("# comment\ncmake\nneeded-missing\nextra-missing  # optional: a skippable test\n");
    EXPECT_EQ(1, run.exit_code);
    EXPECT_NE(std::string::npos,
              run.out.find("apt-get update && apt-get install -y --no-install-recommends needed-missing extra-missing"))
        << run.out;
    EXPECT_EQ(std::string::npos, (run.out + run.err).find("sudo")) << run.out << run.err;
}

TEST_F(InstallDepsTest, AMissingOptionalPackageLetsTheRunGoOn) {
    // With only an optional package missing, the run succeeds but still names it.
    ToolRun const run = install_deps("cmake\nextra-missing  # optional: a skippable test\n");
    EXPECT_EQ(0, run.exit_code) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("optional packages missing: extra-missing")) << run.out;
}

TEST_F(InstallDepsTest, NothingMissingSaysNothing) {
    ToolRun const run = install_deps("cmake\nninja-build\n");
    EXPECT_EQ(0, run.exit_code);
    // When every package is installed, nothing is printed on either stream.
    EXPECT_EQ("", run.out + run.err);
}

}  // namespace
