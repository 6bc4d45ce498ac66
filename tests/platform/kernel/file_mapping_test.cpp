/*
 * Checks the platform's shared memory blocks, made with CreateFileMappingW on INVALID_HANDLE_VALUE
 * and viewed with MapViewOfFile. OpenBlock creates or opens a block, maps a view of all of it and
 * records from GetLastError whether the name was already taken. The tests open one name twice in
 * this process, or once here and once in ChildProcess helpers run with a "mapping" argument. Those
 * helpers answer "mapped 0 0" and then act on "close" or "die". A block lives while any handle or
 * view of it remains, keeps the size its creator gave, is never shared when unnamed, and bad
 * arguments fail with specific error codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/file_mapping.h"
#include "platform/handles.h"
#include "tests/support/child_process.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::ChildProcess;

// The one name every named test uses; the child tests pass the same text as an 8-bit string, so
// the two must stay equal.
constexpr const char16_t* block_name = u"Test-Block {1}";

// A named block of 16 bytes and a view of all of it.
struct OpenBlock {
    // The size only counts when the block is made here: opening an existing name keeps its first
    // size, and a null name makes a separate block on each call.
    explicit OpenBlock(const char16_t* name = block_name, DWORD size = 16) {
        handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
        // Read straight after the create call so that no other call stands between it and the
        // error it reports; a reused name still returns a handle, with ERROR_ALREADY_EXISTS set.
        existed = GetLastError() == ERROR_ALREADY_EXISTS;
        // Offset 0 and length 0 map from the start to the block's end, so bytes spans the whole
        // block, 16 bytes for a block this class made.
        bytes = static_cast<unsigned char*>(MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~OpenBlock() { close(); }
    // Unmaps before closing the handle and clears both fields, so a second close or the destructor
    // does nothing more.
    void close() {
        if (bytes) UnmapViewOfFile(bytes);
        if (handle) CloseHandle(handle);
        bytes = nullptr;
        handle = nullptr;
    }
    HANDLE handle = nullptr;
    bool existed = false;
    unsigned char* bytes = nullptr;
};

bool all_zero(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

using SharedMemoryTest = testing_support::DeviceTest;

TEST_F(SharedMemoryTest, ANewBlockIsZeroFilledAndASecondOpenSharesIt) {
    OpenBlock first;
    ASSERT_NE(first.handle, nullptr);
    ASSERT_NE(first.bytes, nullptr);
    EXPECT_FALSE(first.existed);
    EXPECT_TRUE(all_zero(first.bytes, 16));
    // Writes through the first view so the second open can prove it sees the same memory.
    std::memcpy(first.bytes, "shared", 6);

    OpenBlock second(block_name, 4096);  // the size of an existing block is kept
    EXPECT_TRUE(second.existed);
    ASSERT_NE(second.bytes, nullptr);
    EXPECT_EQ(std::memcmp(second.bytes, "shared", 6), 0);
    // A view starting at offset 16 lies past the kept 16-byte size, not the 4096 asked for, so it
    // fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MapViewOfFile(second.handle, FILE_MAP_READ, 0, 16, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SharedMemoryTest, TheBlockGoesAwayWithItsLastHandleButAViewKeepsItAlive) {
    {
        OpenBlock block;
        block.bytes[0] = 1;
    }
    // With the first block's handle and view both gone the name is free again, so this open makes
    // a new, zero-filled block.
    OpenBlock fresh;
    EXPECT_FALSE(fresh.existed);
    EXPECT_EQ(fresh.bytes[0], 0);

    fresh.bytes[0] = 2;
    // Closes only the handle and clears the field so the destructor does not close it twice; the
    // view in bytes stays mapped and keeps the block, and its value 2, alive for the next open.
    CloseHandle(fresh.handle);
    fresh.handle = nullptr;
    OpenBlock while_viewed;
    EXPECT_TRUE(while_viewed.existed);
    EXPECT_EQ(while_viewed.bytes[0], 2);
}

TEST_F(SharedMemoryTest, BlocksWithoutANameAreNotShared) {
    // A null name names no block, so each call creates its own; a write through one view must not
    // show in the other.
    OpenBlock first(nullptr);
    OpenBlock second(nullptr);
    ASSERT_NE(first.bytes, nullptr);
    ASSERT_NE(second.bytes, nullptr);
    EXPECT_FALSE(second.existed);
    first.bytes[0] = 9;
    EXPECT_EQ(second.bytes[0], 0);
}

TEST_F(SharedMemoryTest, RefusesWhatItCannotMap) {
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protection;
        DWORD size_high;
        DWORD size_low;
        DWORD error;
    };
    // Stands for a file behind the block; the first case expects such a request to be refused with
    // ERROR_NOT_SUPPORTED.
    HANDLE const some_file = reinterpret_cast<HANDLE>(std::intptr_t{0x1234});
    Case const cases[] = {
        {"a file behind the block", some_file, PAGE_READWRITE, 0, 16, ERROR_NOT_SUPPORTED},
        {"no size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 0, ERROR_INVALID_PARAMETER},
        {"a size beyond 4 GB", INVALID_HANDLE_VALUE, PAGE_READWRITE, 1, 0, ERROR_INVALID_PARAMETER},
        {"an unknown protection", INVALID_HANDLE_VALUE, 0x40, 0, 16, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Adds the case's text to any failure in this iteration, so the failing case can be told
        // apart.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protection, c.size_high, c.size_low, u"refused"), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }

    // A null mapping handle fails with ERROR_INVALID_HANDLE rather than ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE const read_only = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 16, nullptr);
    // A block made PAGE_READONLY cannot be viewed for writing.
    EXPECT_EQ(MapViewOfFile(read_only, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Maps 8 bytes at offset 8, the second half of the 16-byte block, giving a base address the
    // next call can miss by one.
    void* const view = MapViewOfFile(read_only, FILE_MAP_READ, 0, 8, 8);
    ASSERT_NE(view, nullptr);
    // Unmapping needs the exact address MapViewOfFile returned: base plus 1 is refused and the
    // view stays mapped, which the next call proves by unmapping it.
    EXPECT_FALSE(UnmapViewOfFile(static_cast<char*>(view) + 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The view is already gone, so unmapping the same address again fails.
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(read_only);
}

TEST_F(SharedMemoryTest, ProcessesOfTheDeviceShareABlockUntilTheLastOneCloses) {
    ChildProcess creator({"mapping", "Test-Block {1}", "77"});
    EXPECT_EQ(creator.read_line(), "mapped 0 0");
    {
        // The child made the block and wrote 77 at byte 0, so this open finds an existing block
        // holding that value.
        OpenBlock block;
        EXPECT_TRUE(block.existed);
        EXPECT_EQ(block.bytes[0], 77);
        block.bytes[0] = 78;
        // Once the creator has closed and exited, only this process's handle and view hold the
        // block, so the 78 written here must still read back.
        creator.write_line("close");
        EXPECT_EQ(creator.wait_for_exit(), 0);
        EXPECT_EQ(block.bytes[0], 78);
    }
    // All handles and views are gone by now; the new child is expected to give the same reply as
    // the first creator.
    ChildProcess next({"mapping", "Test-Block {1}", "1"});
    EXPECT_EQ(next.read_line(), "mapped 0 0");
    next.write_line("close");
    EXPECT_EQ(next.wait_for_exit(), 0);
}

TEST_F(SharedMemoryTest, ABlockLeftBehindByADeadProcessIsMadeAfresh) {
    ChildProcess creator({"mapping", "Test-Block {1}", "55"});
    EXPECT_EQ(creator.read_line(), "mapped 0 0");
    // "die" ends the child with code 3 instead of going through "close"; the block must not
    // outlive its only holder even then, so the open below creates it anew and zero-filled.
    creator.write_line("die");
    EXPECT_EQ(creator.wait_for_exit(), 3);

    OpenBlock block;
    EXPECT_FALSE(block.existed);
    EXPECT_TRUE(all_zero(block.bytes, 16));
}

}  // namespace
