// The device's write budget: a folder that holds only so many bytes, as a small card.
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;
using testing_support::host_file_exists;
using testing_support::read_host_file;
using testing_support::write_host_file;

class WriteBudget : public DeviceTest {
protected:
    void SetUp() override {
        write_host_file(device.host_path("Card/take.wav"), std::string(600, 't'));
        device.set_write_budget("\\Card", 1000);
    }

    static ULONGLONG free_bytes(const char16_t* path, ULONGLONG* total = nullptr) {
        ULARGE_INTEGER free_to_caller{};
        ULARGE_INTEGER all{};
        EXPECT_TRUE(GetDiskFreeSpaceExW(path, &free_to_caller, &all, nullptr));
        if (total) *total = all.QuadPart;
        return free_to_caller.QuadPart;
    }
};

TEST_F(WriteBudget, AWritePastTheBudgetFailsAsOnAFullCardAfterWhatFits) {
    HANDLE const file = CreateFileW(u"\\Card\\new.wav", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string const bytes(500, 'n');
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(file, bytes.data(), 500, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 400u);
    EXPECT_FALSE(WriteFile(file, bytes.data(), 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);

    // Writing over bytes the file holds takes no room; making it longer does.
    ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_TRUE(WriteFile(file, bytes.data(), 400, &written, nullptr));
    ASSERT_EQ(SetFilePointer(file, 401, nullptr, FILE_BEGIN), 401u);
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    CloseHandle(file);
    EXPECT_EQ(free_bytes(u"\\Card"), 0u);

    // Room comes back when a file goes, and folders outside the budget are not limited.
    ASSERT_TRUE(DeleteFileW(u"\\Card\\take.wav"));
    EXPECT_EQ(free_bytes(u"\\Card\\new.wav"), 600u);
    HANDLE const outside = CreateFileW(u"\\big.wav", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    std::string const big(5000, 'b');
    EXPECT_TRUE(WriteFile(outside, big.data(), 5000, &written, nullptr));
    CloseHandle(outside);
}

TEST_F(WriteBudget, FreeSpaceIsWhatTheBudgetLeaves) {
    ULONGLONG total = 0;
    EXPECT_EQ(free_bytes(u"\\card", &total), 400u);
    EXPECT_EQ(total, 1000u);
    EXPECT_GT(free_bytes(u"\\My Documents", &total), 400u);
    EXPECT_GT(total, 1000u);
}

TEST_F(WriteBudget, ACopyThatDoesNotFitLeavesTheTargetAsItWas) {
    write_host_file(device.host_path("long.wav"), std::string(500, 'l'));
    write_host_file(device.host_path("short.wav"), std::string(300, 's'));

    // The copy is made beside the old file, which holds its room until the copy is whole.
    EXPECT_FALSE(CopyFileW(u"\\long.wav", u"\\Card\\take.wav", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(read_host_file(device.host_path("Card/take.wav")), std::string(600, 't'));
    EXPECT_EQ(free_bytes(u"\\Card"), 400u);  // nothing half-written is left

    EXPECT_TRUE(CopyFileW(u"\\short.wav", u"\\Card\\take.wav", FALSE));
    EXPECT_EQ(read_host_file(device.host_path("Card/take.wav")), std::string(300, 's'));
}

TEST_F(WriteBudget, AMoveOntoTheCardNeedsTheRoomAndAMoveWithinItNone) {
    write_host_file(device.host_path("long.wav"), std::string(500, 'l'));
    EXPECT_FALSE(MoveFileW(u"\\long.wav", u"\\Card\\long.wav"));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_TRUE(host_file_exists(device.host_path("long.wav")));
    EXPECT_FALSE(host_file_exists(device.host_path("Card/long.wav")));

    // Replacing the 600 bytes of take.wav with 500 makes room.
    EXPECT_TRUE(MoveFileExW(u"\\long.wav", u"\\Card\\take.wav", MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(CreateDirectoryW(u"\\Card\\Old", nullptr));
    EXPECT_TRUE(MoveFileW(u"\\Card\\take.wav", u"\\Card\\Old\\take.wav"));
    EXPECT_EQ(free_bytes(u"\\Card"), 500u);
}

}  // namespace
