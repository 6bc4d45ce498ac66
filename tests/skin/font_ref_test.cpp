/*
 * Checks that font descriptions parse into one normal spelling, that a description at a scale
 * gives the expected logical height and weight, and that FontRef holders share fonts through
 * FontCache. The cache keeps a use count per font, drops a font with its last holder, and is gone
 * once no holder at all is left.
 */
#include "skin/gfx/font_ref.h"

#include <gtest/gtest.h>

namespace {

using skinner::FontCache;
using skinner::FontDescription;
using skinner::FontRef;

// Extra whitespace is collapsed, a second field of 7 is written as 1, and the face name is cut to
// 31 characters. A missing field, a height that is not a number, or empty text fails to parse.
TEST(FontDescriptionTest, ParsesAndNormalises) {
    struct Case {
        std::u16string text;
        bool parses;
        std::u16string normalised;
    };
    const Case cases[] = {
        {u"14 1 0 0 Tahoma", true, u"14 1 0 0 Tahoma"},
        {u"  14  7 0\t0   Tahoma  ", true, u"14 1 0 0 Tahoma"},
        {u"9 0 1 1 Courier New", true, u"9 0 1 1 Courier New"},
        {u"12 0 0 0 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", true, u"12 0 0 0 ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
        {u"14 1 0 0", false, {}},
        {u"14 1 0 Tahoma", false, {}},
        {u"14x 1 0 0 Tahoma", false, {}},
        {u"", false, {}},
    };
    for (const Case& c : cases) {
        auto description = FontDescription::parse(c.text);
        ASSERT_EQ(description.has_value(), c.parses);
        if (description) {
            EXPECT_EQ(description->normalised(), c.normalised);
        }
    }
}

TEST(FontDescriptionTest, HeightAtAFixedNinetySixDotsPerInch) {
    auto description = FontDescription::parse(u"14 1 0 0 Tahoma");
    skinner::FontRep font(*description, 2);
    // Heights come at 96 dots per inch, with the scale applied: 14 × 2 × 96 / 72 is about 37.3,
    // and 9 × 96 / 72 is 12, both given as negative heights. A second field of 1 gives weight 700.
    EXPECT_EQ(font.get_logical_height(), -37);
    EXPECT_EQ(font.get_weight(), 700);
    EXPECT_EQ(skinner::FontRep(*FontDescription::parse(u"9 0 0 0 Tahoma"), 1).get_logical_height(), -12);
}

// Two spellings of one description share one font, while scale 2 makes a second font; the first
// map entry has two users. A description that fails to parse returns false and keeps the font
// already held.
TEST(FontRefTest, SpellingsOfOneDescriptionShareOneFont) {
    FontRef a, b, c(2);
    EXPECT_TRUE(a.set_description(u"14 1 0 0 Tahoma"));
    EXPECT_TRUE(b.set_description(u"14  1 0 0 Tahoma "));
    EXPECT_TRUE(c.set_description(u"14 1 0 0 Tahoma"));
    EXPECT_EQ(a.get_font(), b.get_font());
    EXPECT_NE(a.get_font(), c.get_font());
    EXPECT_EQ(FontCache::get_map()->size(), 2u);
    EXPECT_EQ(FontCache::get_map()->begin()->second.uses, 2u);

    const skinner::FontRep* before = a.get_font();
    EXPECT_FALSE(a.set_description(u"not a font"));
    EXPECT_EQ(a.get_font(), before);
}

// The count rises with copying and assigning, including an assignment that takes a's scale of 1,
// and it is unchanged by self-assignment. It falls when an empty ref is assigned and when copies
// leave scope. A second release does nothing, and the map itself goes once the last FontRef is
// destroyed.
TEST(FontRefTest, CopiesAssignmentsAndTheLastHolder) {
    {
        FontRef empty;
        EXPECT_EQ(empty.get_font(), nullptr);
        FontRef a;
        a.set_description(u"10 0 0 0 Tahoma");
        {
            FontRef copy(a);
            FontRef assigned(3);
            assigned = a;
            EXPECT_EQ(assigned.get_scale(), 1);
            FontRef& same = assigned;
            assigned = same;
            EXPECT_EQ(FontCache::get_map()->begin()->second.uses, 3u);
            FontRef empty_copy(empty);
            copy = empty;
            EXPECT_EQ(copy.get_font(), nullptr);
            EXPECT_EQ(FontCache::get_map()->begin()->second.uses, 2u);
        }
        EXPECT_EQ(FontCache::get_map()->begin()->second.uses, 1u);
        a.release();
        a.release();
        EXPECT_TRUE(FontCache::get_map()->empty());
    }
    EXPECT_EQ(FontCache::get_map(), nullptr);
    EXPECT_EQ(FontCache::get_users(), 0u);
}

}  // namespace
