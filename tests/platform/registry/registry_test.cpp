/*
 * Checks the registry calls of the test device: values come back with their exact type and bytes,
 * names ignore case but keep their spelling, and key creation, deletion, enumeration and handle
 * checks behave as shown. It also checks that each root and each device has its own keys, that a
 * damaged hive file is read as far as possible and kept aside, and that depth limits hold. Several
 * tests rewrite the hive through replace_with_copy so that later reads must parse the stored file.
 * Cross-process tests start named ChildWork entries with a Gate's pipe ends, open the gate, and
 * judge each child by its exit code.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/unicode.h"
#include "tests/support/child_work.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;
using Bytes = std::vector<BYTE>;

// Encodes each UTF-16 unit low byte first, so u"Hi" gives {0x48, 0, 0x69, 0}. A terminator is
// included only when the view already holds one.
Bytes bytes_of(std::u16string_view units) {
    Bytes bytes;
    for (char16_t const unit : units) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

// Little-endian layout: 0xDEADBEEF gives {0xEF, 0xBE, 0xAD, 0xDE}, the order query_dword
// reassembles.
Bytes dword_bytes(DWORD value) { return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)}; }

// Closes the key at its end.
class Key {
public:
    Key() = default;
    // Takes ownership of an already opened handle, which the destructor will close.
    explicit Key(HKEY key) : key_(key) {}
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    // Copying is deleted so that two Keys never close the same handle twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY get() const { return key_; }
    // Out-parameter for the create/open helpers, which write the new handle straight into key_.
    HKEY* receive() { return &key_; }

private:
    HKEY key_ = nullptr;
};

// Asks for full access and passes disposition through, so callers can tell REG_CREATED_NEW_KEY
// from REG_OPENED_EXISTING_KEY.
LONG create(HKEY root, const char16_t* path, Key& key, DWORD* disposition = nullptr) {
    return RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.receive(), disposition);
}

// Opens with KEY_READ only; on failure the tests expect the Key to stay null.
LONG open(HKEY root, const char16_t* path, Key& key) { return RegOpenKeyExW(root, path, 0, KEY_READ, key.receive()); }

// Sends the whole vector as the data size, so no terminator is ever added and an empty vector
// stores a zero-length value.
LONG set(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// A value as the registry reports it: its type and its raw bytes, compared member by member in
// EXPECT_EQ.
struct Stored {
    DWORD type;
    Bytes data;
    bool operator==(const Stored&) const = default;
};

// GoogleTest finds this overload when printing a failed comparison, and prints each byte as a
// decimal number.
void PrintTo(const Stored& stored, std::ostream* out) {
    *out << "type " << stored.type << ", bytes";
    for (BYTE const byte : stored.data) *out << ' ' << int(byte);
}

// Two-step read: the first call passes no buffer to learn the size, and the second fills a buffer
// of that size. Either failure, including a missing value, gives nullopt.
std::optional<Stored> query(HKEY key, const char16_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    Bytes data(size);
    if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    // Trims the buffer to the size the second call reports, which can be smaller than the first
    // answer.
    data.resize(size);
    return Stored{type, data};
}

// Returns a value only when it is REG_DWORD with exactly 4 bytes, so a stored 8-byte "dword" reads
// as nullopt here while query still returns it.
std::optional<DWORD> query_dword(HKEY root, const char16_t* path, const char16_t* name) {
    Key key;
    if (open(root, path, key) != ERROR_SUCCESS) return std::nullopt;
    auto const stored = query(key.get(), name);
    if (!stored || stored->type != REG_DWORD || stored->data.size() != 4) return std::nullopt;
    return DWORD(stored->data[0] | stored->data[1] << 8 | stored->data[2] << 16 | stored->data[3] << 24);
}

bool set_dword(HKEY root, const char16_t* path, const char16_t* name, DWORD value) {
    Key key;
    // Because of the short-circuit, the value is written only after the key path (with every
    // missing key on it) has been created. Both steps must succeed for a true result.
    return create(root, path, key) == ERROR_SUCCESS && set(key.get(), name, REG_DWORD, dword_bytes(value)) == ERROR_SUCCESS;
}

// Collects subkey names by index until the first non-success, whether that is ERROR_NO_MORE_ITEMS
// or an error. A 256-unit buffer holds a 255-character name plus its terminator.
std::vector<std::u16string> subkeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // On success the length does not count the terminator, so exactly the name's characters
        // are kept.
        names.emplace_back(name, length);
    }
    return names;
}

// Builds "<device folder>/registry/<root name>.hive", for example
// ".../registry/HKEY_CURRENT_USER.hive".
std::string hive_file(const testing_support::TestDevice& device, const char* root) {
    return device.folder() + "/registry/" + root + ".hive";
}

// Puts the same content in a new file at the hive's path, so that the next use must parse it.
void replace_with_copy(const std::string& path) {
    // Writes the copy beside the hive and renames it over the original, so the hive's path now
    // names a different file with the same bytes. ASSERT_EQ returns from this function on failure.
    std::string const copy = path + ".copy";
    testing_support::write_host_file(copy, testing_support::read_host_file(path));
    ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
}

// Returns the child's exit code, 128 plus the signal number if a signal ended it (SIGKILL gives
// 137), or -1 if waitpid fails.
int wait_child(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Children wait at the gate until the parent opens it.
class Gate {
public:
    // fds_[0] is the read end and fds_[1] the write end. Children inherit both through the strings
    // from ends().
    Gate() { EXPECT_EQ(pipe(fds_), 0); }
    // The write end is closed here only if open() has not closed it already.
    ~Gate() {
        close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    // Closing the parent's write end is what releases the children: once no writer remains, their
    // reads see end-of-file. ends() must be called before this, since the write end then becomes
    // -1.
    void open() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // Its ends, for a child (wait_at_gate).
    std::vector<std::string> ends() const { return {std::to_string(fds_[0]), std::to_string(fds_[1])}; }

private:
    int fds_[2] = {-1, -1};
};

// In a child: waits at the gate of those ends (the first two arguments) until it opens.
void wait_at_gate(const std::vector<std::string>& arguments) {
    // The child closes its inherited copy of the write end first. Otherwise it would keep the pipe
    // open itself and never see end-of-file.
    close(std::stoi(arguments.at(1)));
    int const read_end = std::stoi(arguments.at(0));
    char ignored;
    // The parent never writes, so this loop ends when read returns 0 once the gate opens, or -1 on
    // an error.
    while (read(read_end, &ignored, 1) > 0) {
    }
}

// Other processes of the device at the registry; exit code 0 when they saw and did what they
// should. Each waits at the gate of its first two arguments but "delete-the-item".
testing_support::ChildWork const see_and_answer{"see-and-answer", [](const std::vector<std::string>& arguments) {
    // The parent changes FromParent from 1 to 2 before opening the gate, so reading 2 shows that
    // the child saw the latest write. Because && binds tighter than ?:, FromChild is written only
    // when the check passed.
    wait_at_gate(arguments);
    bool const saw = query_dword(HKEY_CURRENT_USER, u"Software\\XELO", u"FromParent") == 2u;
    return saw && set_dword(HKEY_CURRENT_USER, u"Software\\XELO", u"FromChild", 7) ? 0 : 1;
}};
// Runs without a gate. It deletes the item key with everything below it and makes the same path
// again with Enabled 0, which the parent checks through its older handle.
testing_support::ChildWork const delete_the_item{"delete-the-item", [](const std::vector<std::string>&) {
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Today\\Items\\Sonbrix") == ERROR_SUCCESS &&
                   set_dword(HKEY_LOCAL_MACHINE, u"Today\\Items\\Sonbrix", u"Enabled", 0)
               ? 0
               : 1;
}};
// <gate> <writer number> <values>: that many values in Shared and in the writer's own key.
testing_support::ChildWork const write_values{"write-values", [](const std::vector<std::string>& arguments) {
    wait_at_gate(arguments);
    // arguments[2] is the writer number and arguments[3] the count. Writer 2's sixth value is
    // named "w205", so names stay distinct while the count stays at 100 or below.
    int const w = std::stoi(arguments.at(2));
    for (int i = 0, values = std::stoi(arguments.at(3)); i < values; ++i) {
        std::u16string const name = u"w" + platform::utf8_to_utf16(std::to_string(w * 100 + i));
        std::u16string const own = u"Shared\\Writer" + platform::utf8_to_utf16(std::to_string(w));
        // The same name and number go into the shared key and into this writer's own subkey
        // Shared\WriterN. Any failed write ends the child with 1.
        if (!set_dword(HKEY_CURRENT_USER, u"Shared", name.c_str(), DWORD(i))) return 1;
        if (!set_dword(HKEY_CURRENT_USER, own.c_str(), name.c_str(), DWORD(i))) return 1;
    }
    return 0;
}};
// <gate> <reads>: reads Shared's Anchor that many times, 42 each time.
testing_support::ChildWork const read_anchor{"read-anchor", [](const std::vector<std::string>& arguments) {
    // A single read that fails or gives anything but 42 ends the child with 1, which fails the
    // parent's test.
    wait_at_gate(arguments);
    for (int i = 0, reads = std::stoi(arguments.at(2)); i < reads; ++i) {
        if (query_dword(HKEY_CURRENT_USER, u"Shared", u"Anchor") != 42u) return 1;
    }
    return 0;
}};

using Registry = DeviceTest;

// Every case is written, the hive is replaced by a copy, and each value is read back through the
// handle opened earlier. This means the bytes must survive parsing of the stored file.
TEST_F(Registry, ValuesKeepTheirExactBytesInTheStore) {
    struct Case {
        std::u16string name;
        DWORD type;
        Bytes data;
    };
    // The cases cover strings without a terminator or with an odd byte count, empty data, lone
    // surrogates, dwords of wrong length, and an unknown type 99. The empty name is the key's
    // default value.
    std::vector<Case> const cases = {
        {u"Text", REG_SZ, bytes_of(std::u16string(u"Hello\0", 6))},
        {u"", REG_SZ, bytes_of(std::u16string(u"default\0", 8))},
        {u"Unterminated", REG_SZ, bytes_of(u"Hi")},
        {u"Odd size", REG_SZ, {'a', 0, 'b'}},
        {u"No data", REG_SZ, {}},
        {u"Only terminator", REG_SZ, {0, 0}},
        {u"Specials", REG_SZ, bytes_of(std::u16string(u"q\"%0041%[]\\\n\r\t\x7f \u00e9\U0001F600\0", 20))},
        {u"Lone surrogates", REG_SZ, bytes_of(std::u16string(u"a\xD800" u"b\xDC00\0", 5))},
        {u"Expand", REG_EXPAND_SZ, bytes_of(std::u16string(u"%windows%\\a\0", 12))},
        {u"Multi", REG_MULTI_SZ, bytes_of(std::u16string(u"a\0b\0\0", 5))},
        {u"Binary", REG_BINARY, {0x00, 0xFF, '\n', '\r', '"', '%', 0x80}},
        {u"Empty binary", REG_BINARY, {}},
        {u"Dword", REG_DWORD, dword_bytes(0xDEADBEEF)},
        {u"Long dword", REG_DWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"Short dword", REG_DWORD, {1, 2}},
        {u"Unknown type", 99, {9, 8, 7}},
        {u"Name \"quoted\" %20 [x]\nline", REG_BINARY, {1}},
    };
    Key key;
    // Brackets, percent signs, a backslash and non-ASCII letters in the key path test how key
    // names are stored in the file.
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"Software\\Odd [key] %name%\\\u00e9t\u00e9", key), ERROR_SUCCESS);
    for (auto const& c : cases) ASSERT_EQ(set(key.get(), c.name.c_str(), c.type, c.data), ERROR_SUCCESS);

    replace_with_copy(hive_file(device, "HKEY_CURRENT_USER"));

    for (auto const& c : cases) {
        EXPECT_EQ(query(key.get(), c.name.c_str()), (Stored{c.type, c.data})) << platform::utf16_to_utf8(c.name);
    }
}

// "abc" plus its terminator is 4 UTF-16 units, so 8 bytes.
TEST_F(Registry, QueryReportsTypeAndSizeAndRefusesASmallBuffer) {
    Key key;
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"Software", key), ERROR_SUCCESS);
    Bytes const text = bytes_of(std::u16string(u"abc\0", 4));
    ASSERT_EQ(set(key.get(), u"Text", REG_SZ, text), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u);

    // A 1-byte buffer is too small. The call gives ERROR_MORE_DATA, reports the type and the 8
    // bytes needed, and leaves the buffer untouched, so 0x5A remains.
    BYTE probe[1] = {0x5A};
    type = 0;
    size = sizeof probe;
    EXPECT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, &type, probe, &size), ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(probe[0], 0x5A);

    // The 0xEE filler shows that only 8 bytes are written: room[8] keeps its filler. A null type
    // pointer is accepted.
    Bytes room(12, 0xEE);
    size = static_cast<DWORD>(room.size());
    EXPECT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, nullptr, room.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(Bytes(room.begin(), room.begin() + 8), text);
    EXPECT_EQ(room[8], 0xEE);

    size = 0;
    EXPECT_EQ(RegQueryValueExW(key.get(), u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegQueryValueExW(key.get(), u"Text", nullptr, &type, room.data(), nullptr), ERROR_INVALID_PARAMETER);
}

// The key is made as "XeLo" and reopened as "SOFTWARE\\xelo". Value names match in any case, and a
// write through either handle is seen through the other.
TEST_F(Registry, NamesIgnoreCaseAndKeepTheCaseTheyWereMadeWith) {
    Key made;
    DWORD disposition = 0;
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"Software\\XeLo", made, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(set(made.get(), u"Log", REG_DWORD, dword_bytes(1)), ERROR_SUCCESS);

    Key again;
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"SOFTWARE\\xelo", again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(query(again.get(), u"LOG"), (Stored{REG_DWORD, dword_bytes(1)}));
    ASSERT_EQ(set(again.get(), u"lOg", REG_DWORD, dword_bytes(2)), ERROR_SUCCESS);
    EXPECT_EQ(query(made.get(), u"Log"), (Stored{REG_DWORD, dword_bytes(2)}));

    Key software;
    ASSERT_EQ(open(HKEY_CURRENT_USER, u"software", software), ERROR_SUCCESS);
    // Enumeration gives the spelling used at creation, "XeLo", not the one of a later lookup.
    EXPECT_EQ(subkeys(software.get()), std::vector<std::u16string>{u"XeLo"});
    Key root_view;
    // A null path opens the root itself. It lists "Software" as first created, not "SOFTWARE" from
    // the later reopen.
    ASSERT_EQ(open(HKEY_CURRENT_USER, nullptr, root_view), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(root_view.get()), std::vector<std::u16string>{u"Software"});
}

TEST_F(Registry, CreateMakesEveryMissingKeyOnTheWay) {
    Key deep;
    DWORD disposition = 0;
    // One call creates A, A\B and A\B\C, as the opens below show.
    ASSERT_EQ(create(HKEY_LOCAL_MACHINE, u"A\\B\\C", deep, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // A lower-case path and a trailing backslash still resolve to the same key.
    for (auto const* path : {u"A", u"A\\B", u"A\\B\\C", u"a\\b\\c\\"}) {
        Key key;
        EXPECT_EQ(open(HKEY_LOCAL_MACHINE, path, key), ERROR_SUCCESS) << platform::utf16_to_utf8(path);
    }
    Key missing;
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, u"A\\X", missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.get(), nullptr);

    // A subkey path below an open key, and the key itself through an empty path.
    Key b;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"A\\B", b), ERROR_SUCCESS);
    Key d;
    ASSERT_EQ(create(b.get(), u"D", d, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    Key same;
    // An empty subkey path opens the same key again, so a value set through "same" is read through
    // b.
    ASSERT_EQ(open(b.get(), u"", same), ERROR_SUCCESS);
    ASSERT_EQ(set(same.get(), u"V", REG_BINARY, {7}), ERROR_SUCCESS);
    EXPECT_EQ(query(b.get(), u"V"), (Stored{REG_BINARY, {7}}));
    // C came from the earlier create and D from the one just above, and they are listed in that
    // order.
    EXPECT_EQ(subkeys(b.get()), (std::vector<std::u16string>{u"C", u"D"}));
}

// 255 characters is the largest key name accepted. At 256 the create is refused and the handle
// stays null.
TEST_F(Registry, KeyNamesAreLimitedTo255Characters) {
    std::u16string const longest(255, u'k');
    Key fits;
    EXPECT_EQ(create(HKEY_CURRENT_USER, longest.c_str(), fits), ERROR_SUCCESS);
    Key too_long;
    EXPECT_EQ(create(HKEY_CURRENT_USER, (longest + u"k").c_str(), too_long), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(too_long.get(), nullptr);
}

// The names come back in creation order (beta, Alpha, GAMMA), not sorted.
TEST_F(Registry, EnumerationFollowsCreationOrderAndReportsATooSmallBuffer) {
    Key parent;
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"Keys", parent), ERROR_SUCCESS);
    for (auto const* name : {u"beta", u"Alpha", u"GAMMA"}) {
        Key child;
        ASSERT_EQ(create(parent.get(), name, child), ERROR_SUCCESS);
    }
    EXPECT_EQ(subkeys(parent.get()), (std::vector<std::u16string>{u"beta", u"Alpha", u"GAMMA"}));

    char16_t name[8];
    char16_t key_class[4] = {u'x', u'x', u'x', u'x'};
    DWORD class_length = 4;
    FILETIME written{0, 0};
    DWORD length = 5;  // "Alpha" needs 6 with its terminator
    // On input, length counts room including the terminator. 5 is too small for "Alpha", so the
    // call gives ERROR_MORE_DATA and leaves length at 5.
    EXPECT_EQ(RegEnumKeyExW(parent.get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(length, 5u);
    length = 6;
    EXPECT_EQ(RegEnumKeyExW(parent.get(), 1, name, &length, nullptr, key_class, &class_length, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Alpha");
    // After success, length counts only the characters, 5. The class comes back empty (first unit
    // zeroed, length 0), and the write time is nonzero.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(key_class[0], u'\0');
    EXPECT_EQ(class_length, 0u);
    EXPECT_NE(written.dwHighDateTime, 0u);
    length = 8;
    // Index 3 is past the three children.
    EXPECT_EQ(RegEnumKeyExW(parent.get(), 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// Deleting "a" removes A with B, C and the value below them, in any case. The sibling A2 stays
// even though its name starts with A.
TEST_F(Registry, DeletingAKeyDeletesEverythingBelowIt) {
    Key c;
    ASSERT_EQ(create(HKEY_CLASSES_ROOT, u"A\\B\\C", c), ERROR_SUCCESS);
    ASSERT_EQ(set(c.get(), u"V", REG_BINARY, {1}), ERROR_SUCCESS);
    Key sibling;
    ASSERT_EQ(create(HKEY_CLASSES_ROOT, u"A2", sibling), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"a"), ERROR_SUCCESS);
    for (auto const* path : {u"A", u"A\\B", u"A\\B\\C"}) {
        Key gone;
        EXPECT_EQ(open(HKEY_CLASSES_ROOT, path, gone), ERROR_FILE_NOT_FOUND) << platform::utf16_to_utf8(path);
    }
    Key kept;
    EXPECT_EQ(open(HKEY_CLASSES_ROOT, u"A2", kept), ERROR_SUCCESS);
    // Deleting the gone key again, or a path under it, gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"A"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"A\\B"), ERROR_FILE_NOT_FOUND);

    // An empty subkey deletes the open key itself; a root is never deleted.
    EXPECT_EQ(RegDeleteKeyW(kept.get(), u""), ERROR_SUCCESS);
    // The empty-subkey delete through kept removed A2 itself. After that, deleting a root is
    // denied and a null subkey is refused.
    Key after;
    EXPECT_EQ(open(HKEY_CLASSES_ROOT, u"A2", after), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
}

// Value names are matched in any case on delete too. Only A goes, B stays, and a second delete of
// A finds nothing.
TEST_F(Registry, DeletingAValue) {
    Key key;
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"K", key), ERROR_SUCCESS);
    ASSERT_EQ(set(key.get(), u"A", REG_BINARY, {1}), ERROR_SUCCESS);
    ASSERT_EQ(set(key.get(), u"B", REG_BINARY, {2}), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key.get(), u"a"), ERROR_SUCCESS);
    EXPECT_EQ(query(key.get(), u"A"), std::nullopt);
    EXPECT_EQ(query(key.get(), u"B"), (Stored{REG_BINARY, {2}}));
    EXPECT_EQ(RegDeleteValueW(key.get(), u"A"), ERROR_FILE_NOT_FOUND);
}

// Every operation through a handle, by the error it gives.
std::vector<std::pair<const char*, LONG>> operations_on(HKEY key) {
    // These locals receive handles from open and create. Any that succeed are closed when the
    // function returns.
    Key opened;
    Key created;
    char16_t name[16];
    DWORD length = 16;
    DWORD size = 0;
    // Elements of a braced list are evaluated left to right. So "create" makes Sub before "delete
    // key" removes it, and "set" writes V before "delete value" removes it.
    return {
        {"open", open(key, u"", opened)},
        {"create", create(key, u"Sub", created)},
        {"query", RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size)},
        {"set", set(key, u"V", REG_BINARY, {1})},
        {"delete value", RegDeleteValueW(key, u"V")},
        {"enumerate", RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr)},
        {"delete key", RegDeleteKeyW(key, u"Sub")},
    };
}

// Deleting Items also deletes Item, and every operation through Item's old handle then reports
// ERROR_KEY_DELETED.
TEST_F(Registry, AHandleToADeletedKeyStaysDeletedEvenWhenTheKeyIsMadeAgain) {
    Key item;
    ASSERT_EQ(create(HKEY_LOCAL_MACHINE, u"Items\\Item", item), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Items"), ERROR_SUCCESS);
    for (auto const& [operation, result] : operations_on(item.get())) {
        EXPECT_EQ(result, LONG(ERROR_KEY_DELETED)) << operation;
    }

    Key remade;
    // Making the same path again does not revive the old handle. Only the new one works.
    ASSERT_EQ(create(HKEY_LOCAL_MACHINE, u"Items\\Item", remade), ERROR_SUCCESS);
    for (auto const& [operation, result] : operations_on(item.get())) {
        EXPECT_EQ(result, LONG(ERROR_KEY_DELETED)) << operation;
    }
    EXPECT_EQ(set(remade.get(), u"V", REG_BINARY, {1}), ERROR_SUCCESS);
}

// A handle closed once, a null handle and one fixed value must all be refused by every operation
// and by RegCloseKey.
TEST_F(Registry, UnknownAndClosedHandlesAreRefused) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    for (HKEY bad : {key, HKEY(nullptr), reinterpret_cast<HKEY>(std::uintptr_t{0x80000004u})}) {
        for (auto const& [operation, result] : operations_on(bad)) {
            EXPECT_EQ(result, LONG(ERROR_INVALID_HANDLE)) << operation;
        }
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    }
    // Closing a root handle still succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

// The same path under four roots holds four separate values. Root i stores and reads back i.
TEST_F(Registry, EachRootHasItsOwnKeys) {
    HKEY const roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
    for (DWORD i = 0; i < 4; ++i) ASSERT_TRUE(set_dword(roots[i], u"Same\\Path", u"Root", i));
    for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(query_dword(roots[i], u"Same\\Path", u"Root"), i);
}

// While a second TestDevice exists, path-based calls reach its empty registry. A handle opened
// earlier still reads from the first device, and after the scope ends the path reads 1 again.
TEST_F(Registry, EachDeviceHasItsOwnRegistry) {
    ASSERT_TRUE(set_dword(HKEY_CURRENT_USER, u"Software", u"Device", 1));
    Key first_device_key;
    ASSERT_EQ(open(HKEY_CURRENT_USER, u"Software", first_device_key), ERROR_SUCCESS);
    {
        testing_support::TestDevice other;
        EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Software", u"Device"), std::nullopt);
        ASSERT_TRUE(set_dword(HKEY_CURRENT_USER, u"Software", u"Device", 2));
        // A key opened before keeps to the registry it was opened in.
        EXPECT_EQ(query(first_device_key.get(), u"Device"), (Stored{REG_DWORD, dword_bytes(1)}));
    }
    EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Software", u"Device"), 1u);
}

// For each case the raw hive is overwritten. Reading gives what can be parsed, and the first
// change moves the original bytes to ".bad" when something could not be read. The hive is then
// reparsed to confirm the change was stored along with what survived.
TEST_F(Registry, ADamagedStoreReadsAsWhatCanBeReadAndIsKeptAsideByTheNextChange) {
    struct Case {
        const char* what;
        std::string content;
        std::optional<DWORD> kept;  // the DWORD "Kept" under "Software", if it survives
        bool kept_aside = true;     // something could not be read: the next change keeps a copy
    };
    std::string const header = "sonbrix registry 1\n";
    std::string const good = "[Software] 00000000000000aa\n\"Kept\" REG_DWORD dword:00000005\n";
    // An empty file and a header alone count as whole stores. A byte-order mark, a trailing blank,
    // a zero byte after the header, and CRLF line ends are all tolerated.
    std::vector<Case> const cases = {
        {"binary noise", std::string("\x00\xff\xfe[\"\n\x01", 7) + std::string(300, '\xC3'), std::nullopt},
        {"empty file", "", std::nullopt, false},
        {"no header", good, std::nullopt},
        {"header only", header, std::nullopt, false},
        {"a byte-order mark before the header", "\xEF\xBB\xBF" + header + good, 5, false},
        {"a blank after the header", "sonbrix registry 1 \n" + good, 5, false},
        {"a zero byte after the header", std::string("sonbrix registry 1\0\n", 20) + good, 5, false},
        {"good lines among broken ones",
         header + "[Software\n\"Lost\" REG_DWORD dword:00000001\n" + good + "\"Bad hex\" REG_BINARY hex:zz\n" +
             "\"Odd hex\" REG_BINARY hex:123\n\"Short\" REG_DWORD dword:12\n\"Type\" 99999999999 hex:00\n" +
             "\"No type\n\"\" REG_SZ \"unterminated\n%%%%\n[]]]\n",
         5},
        {"cut in the middle of a line", header + good + "\"Next\" REG_SZ \"abc", 5},
        {"carriage returns", "sonbrix registry 1\r\n[Software] 00000000000000aa\r\n\"Kept\" REG_DWORD dword:00000005\r\n", 5,
         false},
    };
    std::string const path = hive_file(device, "HKEY_CURRENT_USER");
    for (auto const& c : cases) {
        testing_support::write_host_file(path, c.content);
        EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Software", u"Kept"), c.kept) << c.what;
        EXPECT_EQ(query(HKEY_CURRENT_USER, u"Lost"), std::nullopt) << c.what;  // it followed a broken key line

        ASSERT_TRUE(set_dword(HKEY_CURRENT_USER, u"Software", u"After", 9)) << c.what;
        EXPECT_EQ(testing_support::host_file_exists(path + ".bad"), c.kept_aside) << c.what;
        if (c.kept_aside) {
            EXPECT_EQ(testing_support::read_host_file(path + ".bad"), c.content) << c.what;
        }
        // The ".bad" copy is removed so that the next case starts without one and the check at the
        // end of the loop means something.
        std::remove((path + ".bad").c_str());
        replace_with_copy(path);
        EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Software", u"After"), 9u) << c.what;
        EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Software", u"Kept"), c.kept) << c.what;

        // The next change finds a whole store and keeps nothing aside.
        ASSERT_TRUE(set_dword(HKEY_CURRENT_USER, u"Software", u"Later", 1)) << c.what;
        EXPECT_FALSE(testing_support::host_file_exists(path + ".bad")) << c.what;
    }
}

// ".bad" and ".bad2" to ".bad999" all exist, so the damaged content has no free name to go to. The
// change fails and the hive keeps its bytes.
TEST_F(Registry, AStoreThatCannotBeKeptAsideIsNotReplaced) {
    std::string const path = hive_file(device, "HKEY_CURRENT_USER");
    testing_support::write_host_file(path, "not a registry");
    for (int i = 1; i < 1000; ++i) {
        testing_support::write_host_file(path + ".bad" + (i == 1 ? std::string() : std::to_string(i)), "earlier");
    }
    EXPECT_FALSE(set_dword(HKEY_CURRENT_USER, u"Software", u"After", 9));
    EXPECT_EQ(testing_support::read_host_file(path), "not a registry");
}

// Builds k\k\...\k with 512 levels. Access mask 0 is accepted, and the key at that depth can be
// created.
TEST_F(Registry, KeysDeeperThan512AreRefusedAndDeepTreesAreStored) {
    std::u16string path;
    for (int depth = 1; depth <= 512; ++depth) path += (depth == 1 ? u"k" : u"\\k");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    HKEY deeper = nullptr;
    // A 513th level is refused both below the deepest handle and through the full path from the
    // root.
    EXPECT_EQ(RegCreateKeyExW(key, u"one more", 0, nullptr, 0, 0, nullptr, &deeper, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"\\x").c_str(), 0, nullptr, 0, 0, nullptr, &deeper, nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD const value = 7;
    EXPECT_EQ(RegSetValueExW(key, u"Deep", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    // The value at depth 512 must survive a reparse of the hive.
    replace_with_copy(hive_file(device, "HKEY_CURRENT_USER"));
    EXPECT_EQ(query_dword(HKEY_CURRENT_USER, path.c_str(), u"Deep"), 7u);

    // A stored key deeper than the limit (written by hand) is not read; the rest is.
    std::string line = "[k";
    // A hand-written key line with 20000 levels is skipped while reading. Software\Kept before it
    // is still read, and the next change still succeeds.
    for (int depth = 2; depth <= 20000; ++depth) line += "\\k";
    testing_support::write_host_file(hive_file(device, "HKEY_CURRENT_USER"),
                                     "sonbrix registry 1\n[Software]\n\"Kept\" REG_DWORD dword:00000005\n" + line +
                                         "]\n\"Deep\" REG_DWORD dword:00000001\n");
    EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Software", u"Kept"), 5u);
    EXPECT_TRUE(set_dword(HKEY_CURRENT_USER, u"Software", u"After", 9));
}

// FromParent is 1 when the child starts and 2 when the gate opens, so the child's check shows that
// it reads current data. The parent's open handle then sees the child's FromChild.
TEST_F(Registry, AnotherProcessSeesWhatThisOneWroteAndTheOtherWayRound) {
    Key key;
    ASSERT_EQ(create(HKEY_CURRENT_USER, u"Software\\XELO", key), ERROR_SUCCESS);
    ASSERT_EQ(set(key.get(), u"FromParent", REG_DWORD, dword_bytes(1)), ERROR_SUCCESS);

    Gate gate;
    pid_t const child = testing_support::start_child_work("see-and-answer", gate.ends());
    ASSERT_GT(child, 0);
    ASSERT_EQ(set(key.get(), u"FromParent", REG_DWORD, dword_bytes(2)), ERROR_SUCCESS);
    gate.open();
    ASSERT_EQ(wait_child(child), 0);

    EXPECT_EQ(query(key.get(), u"FromChild"), (Stored{REG_DWORD, dword_bytes(7)}));
    EXPECT_EQ(query(key.get(), u"FromParent"), (Stored{REG_DWORD, dword_bytes(2)}));
}

// The child deletes the item and makes it again. The parent's handle counts as deleted, while the
// path shows the child's Enabled 0.
TEST_F(Registry, AKeyDeletedByAnotherProcessIsDeletedForOpenHandles) {
    Key item;
    ASSERT_EQ(create(HKEY_LOCAL_MACHINE, u"Today\\Items\\Sonbrix", item), ERROR_SUCCESS);
    ASSERT_EQ(set(item.get(), u"Enabled", REG_DWORD, dword_bytes(1)), ERROR_SUCCESS);

    pid_t const child = testing_support::start_child_work("delete-the-item");
    ASSERT_GT(child, 0);
    ASSERT_EQ(wait_child(child), 0);

    for (auto const& [operation, result] : operations_on(item.get())) {
        EXPECT_EQ(result, LONG(ERROR_KEY_DELETED)) << operation;
    }
    EXPECT_EQ(query_dword(HKEY_LOCAL_MACHINE, u"Today\\Items\\Sonbrix", u"Enabled"), 0u);
}

// Six writers and one reader start together when the gate opens. The reader fails if any of its
// 300 reads finds the store without Anchor.
TEST_F(Registry, ProcessesWritingAtOnceKeepEveryValueAndReadersNeverSeeAPartialStore) {
    constexpr int writers = 6;
    constexpr int values_per_writer = 15;
    constexpr int reads = 300;
    ASSERT_TRUE(set_dword(HKEY_CURRENT_USER, u"Shared", u"Anchor", 42));

    Gate gate;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        // Each child gets the gate ends followed by its own arguments. ends() is called before
        // gate.open() so the write end is still valid.
        auto arguments = gate.ends();
        arguments.insert(arguments.end(), {std::to_string(w), std::to_string(values_per_writer)});
        children.push_back(testing_support::start_child_work("write-values", arguments));
    }
    auto arguments = gate.ends();
    arguments.push_back(std::to_string(reads));
    pid_t const reader = testing_support::start_child_work("read-anchor", arguments);
    gate.open();
    for (pid_t const child : children) EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(wait_child(reader), 0);

    // After a reparse, Shared must list exactly the six Writer subkeys and hold all 90 shared
    // values. Each writer's key must hold its own 15 values.
    replace_with_copy(hive_file(device, "HKEY_CURRENT_USER"));
    Key shared;
    ASSERT_EQ(open(HKEY_CURRENT_USER, u"Shared", shared), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(shared.get()).size(), std::size_t{writers});
    for (int w = 0; w < writers; ++w) {
        std::u16string const own = u"Shared\\Writer" + platform::utf8_to_utf16(std::to_string(w));
        for (int i = 0; i < values_per_writer; ++i) {
            std::u16string const name = u"w" + platform::utf8_to_utf16(std::to_string(w * 100 + i));
            EXPECT_EQ(query_dword(HKEY_CURRENT_USER, u"Shared", name.c_str()), DWORD(i));
            EXPECT_EQ(query_dword(HKEY_CURRENT_USER, own.c_str(), name.c_str()), DWORD(i));
        }
    }
}

}  // namespace

namespace {

// A new device's machine root has six keys, 40C1 to 40C6, each with a REG_SZ Name. The first one's
// Name is "Button 1" with its terminator.
TEST_F(Registry, ANewDeviceComesWithSixApplicationButtons) {
    std::vector<std::u16string> const buttons = {u"40C1", u"40C2", u"40C3", u"40C4", u"40C5", u"40C6"};
    // Collects, in enumeration order, the subkeys that have a string Name. It returns an empty
    // list when Keys cannot be opened, so the comparison fails instead of the test stopping.
    auto button_names = [] {
        std::vector<std::u16string> names;
        Key keys;
        if (open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Keys", keys) != ERROR_SUCCESS) return names;
        for (auto const& name : subkeys(keys.get())) {
            Key button;
            if (open(keys.get(), name.c_str(), button) != ERROR_SUCCESS) continue;
            auto const stored = query(button.get(), u"Name");
            if (stored && stored->type == REG_SZ) names.push_back(name);
        }
        return names;
    };
    EXPECT_EQ(button_names(), buttons);
    Key first;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Keys\\40C1", first), ERROR_SUCCESS);
    EXPECT_EQ(query(first.get(), u"Name"), (Stored{REG_SZ, bytes_of(std::u16string(u"Button 1") + u'\0')}));

    // The first change stores them with it, and a removed button stays removed.
    ASSERT_TRUE(set_dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", u"Value", 1));
    // After an unrelated change has written the hive, the six keys are still there.
    EXPECT_EQ(button_names(), buttons);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Keys\\40C6"), ERROR_SUCCESS);
    // After the 40C6 delete and a reparse, only the first five remain, so the deleted one is not
    // added back.
    replace_with_copy(hive_file(device, "HKEY_LOCAL_MACHINE"));
    EXPECT_EQ(button_names(), std::vector<std::u16string>(buttons.begin(), buttons.end() - 1));

    // Only the machine root has them.
    Key other;
    // The current-user root has no Keys path.
    EXPECT_EQ(open(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\Keys", other), ERROR_FILE_NOT_FOUND);
}

}  // namespace
