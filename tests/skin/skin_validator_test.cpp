/*
 * Checks that the skin validator refuses damaged compiled images, both directly and when they are
 * loaded. The fixture compiles the sample skin, loads it once to find where form Main, its control
 * btnPlay and the kind tree's root sit in the image, and keeps those offsets in Places. Each
 * damage case copies the good image and overwrites one field with the fixture's little-endian
 * put16 and put32 helpers. The validator must then fail with a problem message, and a load of the
 * same bytes must be invalid. The other tests show that an untouched image and two nodes sharing
 * one whole record array pass, while a kind tree 1100 nodes deep is refused with a message about
 * depth.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skin/file/skin_format.h"
#include "skin/file/skin_image.h"
#include "skin/file/skin_validator.h"
#include "tests/skin/skin_fixture.h"

namespace {

namespace format = skinner::format;
using format::RecordType;
using skin_test::FixedWorkArea;

// Where the damage goes: the sample's form Main, its control btnPlay and its kind tree.
struct Places {
    // Byte offsets in the compiled image, found in SetUp; zero until then.
    std::uint32_t main = 0;
    std::uint32_t play = 0;
    std::uint32_t kinds = 0;
};

class SkinValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        good = skin_test::compile_sample();
        // The work area is only needed while the sample loads in SetUp.
        FixedWorkArea area({240, 268});
        auto skin = skin_test::load(good);
        ASSERT_TRUE(skin->is_valid());
        places.main = skin->select_form(u"Main");
        places.play = skin->find_control(places.main, u"btnPlay");
        places.kinds = skin->get_image().kind_root();
    }

    // Writes the low 16 bits little-endian: 0x1234 becomes the bytes 0x34, 0x12. The two bytes
    // must lie inside the image.
    static void put16(std::vector<std::uint8_t>& image, std::uint32_t at, std::uint32_t value) {
        image[at] = static_cast<std::uint8_t>(value);
        image[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // Writes low half first, so 0x11223344 becomes the bytes 44 33 22 11.
    static void put32(std::vector<std::uint8_t>& image, std::uint32_t at, std::uint32_t value) {
        put16(image, at, value & 0xFFFF);
        put16(image, at + 2, value >> 16);
    }
    // Reads through SkinImage, so the byte order matches the loader's.
    static std::uint32_t get32(const std::vector<std::uint8_t>& image, std::uint32_t at) {
        return skinner::SkinImage(image.data(), static_cast<std::uint32_t>(image.size())).u32(at);
    }
    // The node's slot for this record type holds the offset of the array's first record.
    static std::uint32_t first_record(const std::vector<std::uint8_t>& image, std::uint32_t node, RecordType type) {
        return get32(image, node + format::array_begin(type));
    }

    std::vector<std::uint8_t> good;
    Places places;
};

TEST_F(SkinValidatorTest, EveryOffsetCountAndIndexIsCheckedAtLoad) {
    using Damage = std::function<void(std::vector<std::uint8_t>&, const Places&)>;
    struct Case {
        const char* what;
        Damage damage;
    };
    auto size_of = [](const std::vector<std::uint8_t>& i) { return static_cast<std::uint32_t>(i.size()); };
    // Each case breaks exactly one rule in its own fresh copy of the good image.
    Case const cases[] = {
        {"form tree beyond the image", [&](auto& i, auto&) { put32(i, format::form_tree_offset, size_of(i) + 4); }},
        {"kind tree cut by the image's end", [&](auto& i, auto&) { put32(i, format::kind_tree_offset, size_of(i) - 20); }},
        {"node name beyond the image", [&](auto& i, auto& p) { put32(i, p.main + format::node_name, size_of(i) + 2); }},
        {"node name unterminated", [&](auto& i, auto& p) { put32(i, p.main + format::node_name, size_of(i) - 1); }},
        {"record array ends before it begins",
         [&](auto& i, auto& p) {
             std::uint32_t begin = get32(i, p.play + format::array_begin(RecordType::integer));
             // An end 8 bytes before the begin makes the array's length negative.
             put32(i, p.play + format::array_end(RecordType::integer), begin - 8);
         }},
        {"record array beyond the image",
         [&](auto& i, auto& p) { put32(i, p.play + format::array_end(RecordType::string), size_of(i) * 4 + 4); }},
        {"record array of part records",
         [&](auto& i, auto& p) {
             std::uint32_t begin = get32(i, p.play + format::array_begin(RecordType::picture));
             // The end lies 30 bytes past the begin, leaving the array's length not a whole number
             // of records.
             put32(i, p.play + format::array_end(RecordType::picture), begin + 30);
         }},
        {"record arrays overlapping",
         [&](auto& i, auto& p) {
             // btnPlay's string array becomes [begin+4, begin+8) and Main's becomes [begin,
             // begin+8), so the ranges overlap without being equal; equal ranges are accepted in
             // the next test.
             std::uint32_t begin = get32(i, p.play + format::array_begin(RecordType::string));
             put32(i, p.play + format::array_begin(RecordType::string), begin + 4);
             put32(i, p.play + format::array_end(RecordType::string), begin + 8);
             put32(i, p.main + format::array_begin(RecordType::string), begin);
             put32(i, p.main + format::array_end(RecordType::string), begin + 8);
         }},
        {"16-bit property name beyond the image",
         [&](auto& i, auto& p) { put16(i, first_record(i, p.play, RecordType::integer), 0xFFFF); }},
        {"16-bit property name 0",
         [&](auto& i, auto& p) { put16(i, first_record(i, p.play, RecordType::integer), 0); }},
        {"string value unterminated",
         [&](auto& i, auto& p) { put16(i, first_record(i, p.play, RecordType::string) + 2, size_of(i) - 1); }},
        {"picture count beyond the name pool", [&](auto& i, auto&) { put32(i, format::picture_count_offset, 1000000); }},
        {"font count beyond the name pool", [&](auto& i, auto&) { put32(i, format::font_count_offset, 0x7FFFFFFF); }},
        {"name pool beyond the image", [&](auto& i, auto&) { put32(i, format::name_pool_offset, size_of(i)); }},
        {"picture index beyond the list",
         [&](auto& i, auto& p) { i[first_record(i, p.play, RecordType::picture) + 18] = 2; }},
        {"font index beyond the list",
         [&](auto& i, auto& p) { put32(i, first_record(i, p.play, RecordType::font) + 4, 2); }},
        {"automatic controls beyond the image",
         [&](auto& i, auto& p) { put32(i, p.main + format::node_auto_count, 0x40000000); }},
        {"automatic control kind beyond the image",
         [&](auto& i, auto& p) { put16(i, p.main + format::node_auto_pairs + 2, 0xFFFF); }},
        {"form tree with a cycle", [&](auto& i, auto&) {
             std::uint32_t root = get32(i, format::form_tree_offset);
             // The root's left child points back at the root, so walking the tree never ends.
             put32(i, root + format::node_left, root);
         }},
        {"control tree that leads back to its root",
         [&](auto& i, auto& p) { put32(i, p.play + format::node_right, get32(i, p.main + format::node_child_tree)); }},
        {"kind tree that leads back to its root", [&](auto& i, auto& p) { put32(i, p.kinds + format::node_right, p.kinds); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Copying the good image keeps one case's damage out of the next.
        std::vector<std::uint8_t> image = good;
        c.damage(image, places);
        skinner::SkinValidator validator(skinner::SkinImage(image.data(), static_cast<std::uint32_t>(image.size())));
        EXPECT_FALSE(validator.validate());
        EXPECT_FALSE(validator.get_problem().empty());
        // The loader must refuse the same bytes too, not only the validator on its own.
        EXPECT_FALSE(skin_test::load(image)->is_valid());
    }
}

TEST_F(SkinValidatorTest, ACompiledImageAndSharedWholeArraysAreAccepted) {
    skinner::SkinValidator validator(skinner::SkinImage(good.data(), static_cast<std::uint32_t>(good.size())));
    EXPECT_TRUE(validator.validate()) << validator.get_problem();
    std::vector<std::uint8_t> shared = good;
    // Main takes btnPlay's string array begin and end unchanged, so both nodes name the very same
    // array; identical ranges are allowed where partial overlap is not.
    for (std::uint32_t field : {format::array_begin(RecordType::string), format::array_end(RecordType::string)}) {
        put32(shared, places.main + field, get32(shared, places.play + field));
    }
    skinner::SkinValidator sharing(skinner::SkinImage(shared.data(), static_cast<std::uint32_t>(shared.size())));
    EXPECT_TRUE(sharing.validate()) << sharing.get_problem();
}

TEST_F(SkinValidatorTest, TreesDeeperThanTheLimitAreRefused) {
    // 1100 kinds whose tree is a chain: each node's right child is the next.
    std::string body;
    // The names run from K10000 to K11099, all five digits long, so their text order matches their
    // number order.
    for (int index = 0; index < 1100; ++index) body += "<kind name=\"K" + std::to_string(10000 + index) + "\"/>";
    std::vector<std::uint8_t> image = skin_test::compile(body);
    skinner::SkinImage view(image.data(), static_cast<std::uint32_t>(image.size()));
    std::vector<std::uint32_t> nodes;
    // Compiled kind nodes lie one after another in name order.
    std::uint32_t first = view.kind_root();
    while (view.left(first) != 0) first = view.left(first);
    // Nodes are taken at node_size steps from the first.
    for (int index = 0; index < 1100; ++index) nodes.push_back(first + index * format::node_size);
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        put32(image, nodes[index] + format::node_left, 0);
        // Every node loses its left child and points right to the next one, and the last points to
        // none, giving a chain 1100 nodes deep.
        put32(image, nodes[index] + format::node_right, index + 1 < nodes.size() ? nodes[index + 1] : 0);
    }
    // The kind tree's root is moved to the head of the chain.
    put32(image, format::kind_tree_offset, nodes[0]);
    skinner::SkinValidator validator(skinner::SkinImage(image.data(), static_cast<std::uint32_t>(image.size())));
    EXPECT_FALSE(validator.validate());
    // The problem must name depth, so the refusal is for depth and not for some other rule.
    EXPECT_NE(validator.get_problem().find("deeper"), std::string::npos) << validator.get_problem();
}

}  // namespace
